// Clips from engine.audio() through the SDL mixer, on SDL's dummy audio driver.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "host/sdl/desktop.h"
#include "host/sdl/sdl_internal.h"
#include "scoped_env.h"

namespace {

// The dummy driver plays in real time: clips counted as playing must outlast any stall of the
// test thread (sanitizers, a busy machine).
constexpr double kLong = 8.0;

// The sine is computed in double, so dividing by the integer rate loses nothing. The sample count
// is rate times seconds: 11025 Hz for 8 seconds gives 88200 samples. A peak of 8000 leaves room in
// 16 bits for four clips at once, 32000 against a limit of 32767.
eng::SoundClip tone(int rate, double seconds, double hz) {
    eng::SoundClip c;
    c.sample_rate = rate;
    c.samples.resize(static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < c.samples.size(); ++i)
        c.samples[i] = static_cast<std::int16_t>(8000 * std::sin(2 * 3.14159265 * hz * i / rate));
    return c;
}

// Member order matters here: members are destroyed in reverse, so the desktop goes before the
// engine it was created on, and the driver setting, made before SetUp runs, goes last.
class Mixer : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::DesktopOptions opt;
        opt.offscreen = true;
        std::string error;
        desktop = eng::Desktop::create(engine, opt, error);
        ASSERT_TRUE(desktop) << error;
        EXPECT_FALSE(desktop->audio_open()) << "the device opens with the sounds";
        desktop->load_sounds();
        ASSERT_TRUE(desktop->audio_open()) << "the dummy audio driver should always open";
    }

    ScopedEnv driver{"SDL_AUDIODRIVER", "dummy"};
    eng::Engine engine;
    std::unique_ptr<eng::Desktop> desktop;
};

TEST_F(Mixer, ClipsAtAnyRatePlayAndOverlap) {
    eng::ClipId place = engine.audio().add("place", tone(44100, kLong, 440));
    eng::ClipId clear = engine.audio().add("clear", tone(22050, kLong, 660));
    eng::ClipId odd = engine.audio().add("odd", tone(11025, kLong, 330));
    // Capturing starts before the load, so a warning raised while the three rates are prepared
    // would also fail the empty-log check below.
    eng::LogCapture log;
    desktop->load_sounds();
    ASSERT_NE(engine.audio().output(), nullptr);

    engine.audio().play(place);
    engine.audio().play(clear);
    engine.audio().play(odd);
    engine.audio().play(place);  // the same clip again overlaps itself
    EXPECT_EQ(desktop->sounds_playing(), 4);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(Mixer, ABusyMixerStealsTheOldestChannel) {
    eng::ClipId id = engine.audio().add("tap", tone(44100, kLong, 500));
    desktop->load_sounds();
    eng::LogCapture log;
    // Eight plays more than the 32 channels: each of them has to take over a channel still in use,
    // since 8-second clips have not ended by then. The count therefore stays at 32 and nothing is
    // logged.
    for (int i = 0; i < 40; ++i)
        engine.audio().play(id);
    EXPECT_EQ(desktop->sounds_playing(), 32);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(Mixer, ClipsAddedOrReplacedLaterStillPlay) {
    // Loading runs while this clip does not exist yet, so the clip has to be prepared when it is
    // first played.
    desktop->load_sounds();
    eng::ClipId late = engine.audio().add("late", tone(48000, kLong, 300));
    engine.audio().play(late);
    EXPECT_EQ(desktop->sounds_playing(), 1);
    engine.audio().add("late", tone(16000, kLong, 200));  // new samples under the same id
    engine.audio().play(late);
    // Both clips last 8 seconds, so a count of 2 here would mean the replaced samples were still
    // sounding.
    EXPECT_EQ(desktop->sounds_playing(), 1);  // the old chunk went quietly
}

TEST_F(Mixer, UnusableClipsWarnOnceAndStaySilent) {
    eng::ClipId empty = engine.audio().add("empty");  // a name with no samples
    eng::SoundClip bad = tone(44100, 0.1, 300);
    bad.sample_rate = 0;
    eng::ClipId broken = engine.audio().add("broken", bad);
    eng::LogCapture log;
    // The load and the three plays give each clip four chances to warn, yet one line per clip is
    // expected.
    desktop->load_sounds();
    for (int i = 0; i < 3; ++i) {
        engine.audio().play(empty);
        engine.audio().play(broken);
    }
    EXPECT_EQ(desktop->sounds_playing(), 0);
    EXPECT_EQ(log.count("sound 'empty'"), 1);
    EXPECT_EQ(log.count("sound 'broken'"), 1);
}

TEST_F(Mixer, ClosingTheDesktopUnhooksTheEngine) {
    desktop->load_sounds();
    ASSERT_NE(engine.audio().output(), nullptr);
    // The engine outlives the desktop here. An output pointer left behind would dangle, and the
    // play below would go through it.
    desktop.reset();
    EXPECT_EQ(engine.audio().output(), nullptr);
    engine.audio().play(engine.audio().add("after", tone(44100, 0.1, 300)));  // no crash
}

TEST(MixerOff, NoAudioDeviceLeavesTheGameSilent) {
    eng::Engine engine;
    eng::DesktopOptions opt;
    opt.offscreen = true;
    opt.audio = false;
    std::string error;
    auto desktop = eng::Desktop::create(engine, opt, error);
    ASSERT_TRUE(desktop) << error;
    EXPECT_FALSE(desktop->audio_open());
    desktop->load_sounds();
    EXPECT_EQ(engine.audio().output(), nullptr);
}

// SDL's converter once failed for a whole run ("No conversion from source format to float
// available"). Whatever the cause, a clip that cannot be prepared is reported once, not once per
// clip, and tried again each time it plays.
TEST(MixerRetry, ClipsThatCannotBePreparedAreReportedOnceAndTriedAgainAsTheyPlay) {
    ScopedEnv driver{"SDL_AUDIODRIVER", "dummy"};
    bool available = false;
    int attempts = 0;
    // The mixer takes its converter as a callable, which lets the test decide when conversion
    // works. The lambda holds references to the flag and the counter, so both are declared before
    // the mixer and outlive it.
    eng::MixerOut mixer([&](const eng::SoundClip& clip, SDL_AudioFormat format, int channels,
                            int frequency, std::vector<std::uint8_t>& pcm, std::string& why) {
        ++attempts;
        if (!available) {
            why = "no conversion available";
            return false;
        }
        return eng::sdl_convert_clip(clip, format, channels, frequency, pcm, why);
    });
    std::string error;
    ASSERT_TRUE(mixer.open(error)) << error;
    eng::Audio audio;
    eng::ClipId place = audio.add("place", tone(44100, kLong, 440));
    eng::ClipId clear = audio.add("clear", tone(22050, kLong, 660));
    eng::ClipId tap = audio.add("tap", tone(44100, kLong, 500));
    audio.set_output(&mixer);

    eng::LogCapture log;
    mixer.load(audio);
    audio.play(place);
    audio.play(clear);
    EXPECT_EQ(mixer.playing(), 0);
    // Failures are not remembered as final: 3 attempts at load plus 1 for each of the 2 plays
    // makes 5, while the log still holds a single line.
    EXPECT_EQ(attempts, 5) << "three at load, each play once more";
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.count("cannot be prepared for the audio device (no conversion available)"), 1);

    // From here the real conversion runs. The first plays of place and tap bring the attempts from
    // 5 to 7, and the second play of place reuses its prepared samples. Two clips recover, but
    // only one line says so, which makes two lines in the whole log.
    available = true;
    audio.play(place);
    audio.play(tap);
    EXPECT_EQ(mixer.playing(), 2);
    EXPECT_EQ(log.count("ready after a retry"), 1);
    audio.play(place);
    EXPECT_EQ(mixer.playing(), 3);
    EXPECT_EQ(attempts, 7) << "a prepared clip is kept";
    EXPECT_EQ(log.lines().size(), 2u);
}

}  // namespace
