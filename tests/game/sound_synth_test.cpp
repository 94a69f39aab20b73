/*
 * Judges the synthesized sounds by their samples: names, length, loudness, quiet edges,
 * repeatability and sample rate. The tests share one reference set, built by clips() on first use
 * at the default rate, and compare newly made sets with it. kClips lists the expected names with
 * their length ranges and has to match the set in both directions, so adding or renaming a clip
 * means changing that table too.
 */
#include "game/audio/sound_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/log.h"
#include "game/play/sounds.h"

namespace {

// Both limits are in seconds and are themselves allowed.
struct Expected {
    const char* name;
    double min_s;
    double max_s;
};

// Durations are loose on purpose: they catch a clip that lost its tail or never stops.
constexpr Expected kClips[] = {
    {"audio_clip_button", 0.04, 0.12},
    {"audio_clip_block_appear", 0.2, 0.4},
    {"audio_clip_block_lay", 0.1, 0.22},
    {"audio_clip_block_remove1", 0.25, 0.45},
    {"audio_clip_block_remove_effect1", 0.35, 0.6},
    {"audio_clip_block_remove_effect2", 0.4, 0.8},
    {"audio_clip_block_remove_effect3", 0.5, 0.95},
    {"audio_clip_block_remove_effect4", 0.6, 1.1},
    {"audio_clip_block_remove_effect5", 0.8, 1.3},
    {"audio_clip_score", 0.01, 0.04},
    {"audio_clip_game_over", 0.9, 1.4},
    {"audio_clip_new_record", 0.9, 1.4},
    {"audio_clip_new_mark1", 0.3, 0.7},
    {"audio_clip_new_mark2", 0.3, 0.7},
    {"audio_clip_popup_small", 0.06, 0.16},
    {"audio_clip_wood1", 0.35, 0.7},
    {"audio_clip_wood2", 0.12, 0.28},
    {"audio_clip_leather", 0.15, 0.32},
};

// The static is filled once per process and stays alive, so pointers that find() takes from it
// remain valid across tests.
const std::vector<tess::NamedClip>& clips() {
    static const std::vector<tess::NamedClip> all = tess::synthesize_sounds(tess::Sounds());
    return all;
}

// Gives null for an unknown name, so callers assert before using it. The pointer is good only as
// long as the set passed in.
const tess::NamedClip* find(const std::vector<tess::NamedClip>& set, const std::string& name) {
    for (const auto& c : set)
        if (c.name == name) return &c;
    return nullptr;
}

// Looks at samples from up to but not including to, and stops at the end of the data. Widening to
// int first lets -32768 become 32768.
int peak(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    int p = 0;
    for (std::size_t i = from; i < to && i < s.size(); ++i)
        p = std::max(p, std::abs(int{s[i]}));
    return p;
}

// Full scale, 32767, is 0 dB. The limits of -1 and -12 dB used below are peaks of about 29204 and
// 8231. Silence gives minus infinity and so fails as too quiet.
double dbfs(int level) {
    return 20.0 * std::log10(level / 32767.0);
}

TEST(SoundSynth, EveryClipIsPresentExactlyOnce) {
    const auto& all = clips();
    for (const Expected& e : kClips) {
        const auto n = std::count_if(all.begin(), all.end(),
                                     [&](const tess::NamedClip& c) { return c.name == e.name; });
        EXPECT_EQ(n, 1) << e.name;
    }
    // With each listed name found exactly once, equal sizes leave no room for an unlisted clip.
    EXPECT_EQ(all.size(), std::size(kClips)) << "a clip nobody plays";
}

TEST(SoundSynth, ClipsHaveSaneLengthAndLevel) {
    for (const Expected& e : kClips) {
        SCOPED_TRACE(e.name);
        const tess::NamedClip* c = find(clips(), e.name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->clip.sample_rate, 44100);
        EXPECT_GE(c->clip.seconds(), e.min_s);
        EXPECT_LE(c->clip.seconds(), e.max_s);
        const int p = peak(c->clip.samples, 0, c->clip.samples.size());
        EXPECT_LT(dbfs(p), -1.0) << "too close to clipping";
        EXPECT_GT(dbfs(p), -12.0) << "too quiet";
    }
}

TEST(SoundSynth, ClipsStartAndEndWithoutAClick) {
    for (const auto& c : clips()) {
        SCOPED_TRACE(c.name);
        const auto& s = c.clip.samples;
        ASSERT_FALSE(s.empty());
        const int p = peak(s, 0, s.size());
        // Whole-number division: 44100 / 4000 gives 11 samples.
        const std::size_t edge = static_cast<std::size_t>(c.clip.sample_rate / 4000);  // 0.25 ms
        // The limits scale with the clip's own peak: at a peak of 20000 the end samples may reach
        // 200 and the edges 2000.
        EXPECT_LE(std::abs(int{s.front()}), p / 100);
        EXPECT_LE(std::abs(int{s.back()}), p / 100);
        EXPECT_LE(peak(s, 0, edge), p / 10);
        EXPECT_LE(peak(s, s.size() - edge, s.size()), p / 10);
    }
}

TEST(SoundSynth, LineClearRewardsGrowLongerWithTheLevel) {
    double previous = 0.0;
    for (int level = 1; level <= 5; ++level) {
        const auto* c = find(clips(), "audio_clip_block_remove_effect" + std::to_string(level));
        ASSERT_NE(c, nullptr);
        // The length ranges in kClips overlap, so they alone would not prove this order.
        EXPECT_GT(c->clip.seconds(), previous) << "level " << level;
        previous = c->clip.seconds();
    }
}

TEST(SoundSynth, EveryRunProducesTheSameSamples) {
    const auto again = tess::synthesize_sounds(tess::Sounds());
    ASSERT_EQ(again.size(), clips().size());
    for (std::size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again[i].name, clips()[i].name);
        EXPECT_TRUE(again[i].clip.samples == clips()[i].clip.samples) << again[i].name;
    }
}

TEST(SoundSynth, OtherSampleRatesKeepTheSameTiming) {
    // Half the rate must give half the samples: a clip of 0.5 seconds has 22050 samples at 44100
    // but 11025 here.
    const auto low = tess::synthesize_sounds(tess::Sounds(), 22050);
    for (const auto& c : low) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.clip.sample_rate, 22050);
        const tess::NamedClip* ref = find(clips(), c.name);
        ASSERT_NE(ref, nullptr);
        EXPECT_NEAR(c.clip.seconds(), ref->clip.seconds(), 0.05);
        EXPECT_GT(dbfs(peak(c.clip.samples, 0, c.clip.samples.size())), -12.0);
    }
}

TEST(SoundSynth, UnusableSampleRateFallsBackWithAWarning) {
    for (int rate : {0, -44100, 1000000}) {
        // A new capture per rate, so each bad rate has to log its own warning.
        eng::LogCapture log;
        const auto set = tess::synthesize_sounds(tess::Sounds(), rate);
        EXPECT_TRUE(log.has_warning("sample rate")) << rate;
        ASSERT_EQ(set.size(), clips().size());
        for (const auto& c : set)
            EXPECT_EQ(c.clip.sample_rate, 44100) << rate;
    }
}

}  // namespace
