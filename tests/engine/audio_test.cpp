// The recorder that stands in for speakers in headless runs and tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets.h"

namespace {

TEST(RecordingAudioOut, CountsEveryClipButKeepsOnlyTheLastFewNames) {
    eng::Audio audio;
    eng::RecordingAudioOut out;
    audio.set_output(&out);
    const eng::ClipId tap = audio.add("tap"), clear = audio.add("clear");
    EXPECT_TRUE(out.recent().empty());

    for (int i = 0; i < 1000; ++i)
        audio.play(i % 4 == 3 ? clear : tap);
    audio.play(clear);
    audio.play(tap);
    EXPECT_EQ(out.total(), 1002);
    // In the loop every fourth play is "clear", giving 250 of those and 750 taps; the two plays
    // after it add one to each.
    EXPECT_EQ(out.count("tap"), 751);
    EXPECT_EQ(out.count("clear"), 251);
    EXPECT_EQ(out.count("never"), 0);
    std::vector<std::string> recent = out.recent();
    // Far more than kRecent clips were played, so the list must be exactly full. The checks below
    // also index back from its end.
    ASSERT_EQ(recent.size(), eng::RecordingAudioOut::kRecent);
    EXPECT_EQ(recent.back(), "tap");
    EXPECT_EQ(recent[recent.size() - 2], "clear");
    EXPECT_EQ(recent[recent.size() - 3], "clear");  // i == 999
    EXPECT_EQ(recent[recent.size() - 4], "tap");

    // Clearing resets the counts and the names, but the output stays connected and the clip ids
    // keep working.
    out.clear();
    audio.play(clear);
    EXPECT_EQ(out.total(), 1);
    EXPECT_EQ(out.count("tap"), 0);
    EXPECT_EQ(out.recent(), std::vector<std::string>{"clear"});
}

}  // namespace
