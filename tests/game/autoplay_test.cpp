// End to end: the real program's headless runs and its command line, and the bot playing whole
// games through the pointer handlers in-process.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "bot/autoplay.h"
#include "game_fixture.h"
#include "program_run.h"

namespace tess {
namespace {

using ::test::ProgramRun;

// Runs the program with `args`; stdout is captured, stderr too when `with_stderr`.
ProgramRun Tessaroo(const std::string& args, bool with_stderr = false) {
    // The arguments are pasted into the command unquoted, so a value with spaces would split. By
    // default stderr is dropped, which keeps log lines out of the exact comparisons of stdout.
    return ::test::RunCommand(::test::TessarooPath() + " " + args +
                              (with_stderr ? " 2>&1" : " 2>/dev/null"));
}

// The arguments must match the format's conversions in number and type, as for printf; the
// template does not check them.
template <class... Args>
std::string Format(const char* format, Args... args) {
    char buf[256];
    // Text past 255 characters is cut off without an error, which is enough for the one-line
    // summaries built here.
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the newline and yields no extra entry after a final one, so three game lines
    // and a summary count as four.
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

TEST(HeadlessAutoplay, ThreeSeededGamesReplayExactlyAndSumUp) {
    ProgramRun a = Tessaroo("--headless --autoplay 3 --seed 7");
    ProgramRun b = Tessaroo("--headless --autoplay 3 --seed 7");
    ASSERT_EQ(a.exit_code, 0) << a.out;
    ASSERT_EQ(b.exit_code, 0);
    // Compares the whole output of two separate processes, so state that differs from run to run,
    // such as the clock or an address, must not reach the games.
    EXPECT_EQ(a.out, b.out) << "a seed replays the same games";

    std::vector<std::string> lines = Lines(a.out);
    ASSERT_EQ(lines.size(), 4u) << a.out;
    long total_score = 0, total_moves = 0, max_score = 0;
    for (int g = 0; g < 3; ++g) {
        const std::string& line = lines[static_cast<std::size_t>(g)];
        int number = 0;
        long score = -1, moves = -1, cleared = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "game=%d score=%ld moves=%ld lines=%ld", &number,
                              &score, &moves, &cleared),
                  4)
            << line;
        // sscanf tolerates other spacing and ignores whatever follows the last number. Printing
        // the parsed values again and comparing the whole line catches both.
        EXPECT_EQ(line,
                  Format("game=%d score=%ld moves=%ld lines=%ld", number, score, moves, cleared));
        EXPECT_EQ(number, g + 1);
        EXPECT_GT(moves, 0);
        // Every move scores at least one block; each cleared line at least its bonus share.
        EXPECT_GE(score, moves);
        EXPECT_GE(score, cleared * 10);
        total_score += score;
        total_moves += moves;
        max_score = std::max(max_score, score);
    }
    // The summary is worked out again from the printed games. Dividing by 3.0 keeps the fraction
    // that integer division would drop before rounding to one decimal.
    EXPECT_EQ(lines[3], Format("games=3 mean_score=%.1f max_score=%ld mean_moves=%.1f continues=0",
                               total_score / 3.0, max_score, total_moves / 3.0));

    ProgramRun other = Tessaroo("--headless --autoplay 3 --seed 8");
    EXPECT_EQ(other.exit_code, 0);
    EXPECT_NE(other.out, a.out) << "another seed, other games";
}

// Changes of structure, layout or look leave the games alone: these are the twenty games seed 7
// plays through the screens (start, play, decline the offer, the end screen). A change that
// alters them changes how the game plays.
TEST(HeadlessAutoplay, SeedSevenPlaysTheGamesItAlwaysHas) {
    ProgramRun r = Tessaroo("--headless --autoplay 20 --seed 7");
    ASSERT_EQ(r.exit_code, 0);
    // The last line follows from the twenty above it: the scores add up to 6626, so the mean is
    // 331.3, and the moves to 1072, so 53.6. When the games change on purpose, replace the whole
    // block with one run's output.
    EXPECT_EQ(r.out,
              "game=1 score=676 moves=107 lines=45\n"
              "game=2 score=86 moves=14 lines=4\n"
              "game=3 score=184 moves=35 lines=10\n"
              "game=4 score=305 moves=50 lines=17\n"
              "game=5 score=279 moves=41 lines=14\n"
              "game=6 score=276 moves=41 lines=18\n"
              "game=7 score=491 moves=73 lines=28\n"
              "game=8 score=340 moves=55 lines=22\n"
              "game=9 score=360 moves=65 lines=22\n"
              "game=10 score=237 moves=44 lines=14\n"
              "game=11 score=211 moves=35 lines=12\n"
              "game=12 score=359 moves=62 lines=21\n"
              "game=13 score=511 moves=77 lines=31\n"
              "game=14 score=70 moves=14 lines=3\n"
              "game=15 score=268 moves=41 lines=16\n"
              "game=16 score=303 moves=49 lines=19\n"
              "game=17 score=500 moves=77 lines=31\n"
              "game=18 score=167 moves=31 lines=9\n"
              "game=19 score=623 moves=91 lines=38\n"
              "game=20 score=380 moves=70 lines=23\n"
              "games=20 mean_score=331.3 max_score=676 mean_moves=53.6 continues=0\n");
}

// Accepting, the bot watches the rewarded ad through at every offer: each game after the first
// ends against a stored best, so each is offered, and takes, one continue.
TEST(HeadlessAutoplay, AcceptingPlaysThroughTheRewardedContinue) {
    // Both runs share the seed, so they can differ only through the answer to the offer.
    ProgramRun decline = Tessaroo("--headless --autoplay 4 --seed 7 --continue decline");
    ProgramRun accept = Tessaroo("--headless --autoplay 4 --seed 7 --continue accept");
    ASSERT_EQ(decline.exit_code, 0);
    ASSERT_EQ(accept.exit_code, 0) << accept.out;
    std::vector<std::string> declined = Lines(decline.out), accepted = Lines(accept.out);
    // Four games and the summary; the loop and the checks below index up to entry 4.
    ASSERT_EQ(accepted.size(), 5u) << accept.out;
    EXPECT_EQ(accepted[0], declined[0]) << "no best is stored yet: no offer in the first game";
    long total_score = 0, total_moves = 0, max_score = 0;
    for (std::size_t g = 0; g < 4; ++g) {
        int number = 0;
        long score = -1, moves = -1, cleared = -1;
        ASSERT_EQ(std::sscanf(accepted[g].c_str(), "game=%d score=%ld moves=%ld lines=%ld", &number,
                              &score, &moves, &cleared),
                  4);
        EXPECT_EQ(accepted[g],
                  Format("game=%d score=%ld moves=%ld lines=%ld", number, score, moves, cleared));
        total_score += score;
        total_moves += moves;
        max_score = std::max(max_score, score);
    }
    // Three continues for four games, as the first game gets no offer.
    EXPECT_EQ(accepted[4],
              Format("games=4 mean_score=%.1f max_score=%ld mean_moves=%.1f continues=3",
                     total_score / 4.0, max_score, total_moves / 4.0));
    // The first game is the same in both runs, so the second is the earliest that can differ.
    EXPECT_NE(accepted[1], declined[1]) << "the continued game went on past its first end";
    // Takes the text from the last space on, so the whole last field is compared and a count such
    // as 10 would not pass for 0.
    EXPECT_EQ(declined[4].substr(declined[4].rfind(' ')), " continues=0");
}

// No ad can be had: every load fails (--no-ads), or there is no network (--offline,
// TESSAROO_OFFLINE=1). The bot presses the continue button at each offer while its countdown
// runs, nothing comes of the presses, and every game still comes to its end: the same games a
// bot that declines plays. `timeout` keeps a continue offer that never ends from holding the
// suite; it is a failure like any other.
TEST(HeadlessAutoplay, WithNoAdToShowTheContinueComesToNothingAndEveryGameEnds) {
    const std::string games = "--headless --autoplay 5 --seed 3";
    const ProgramRun declined = Tessaroo(games + " --continue decline");
    ASSERT_EQ(declined.exit_code, 0) << declined.out;
    const std::vector<std::string> expected = Lines(declined.out);
    ASSERT_EQ(expected.size(), 6u) << declined.out;
    ASSERT_EQ(expected[5].rfind("games=5 ", 0), 0u) << declined.out;
    const ProgramRun taken = Tessaroo(games + " --continue accept");
    ASSERT_EQ(taken.exit_code, 0);
    ASSERT_NE(taken.out, declined.out)
        << "with ads, these games are offered continues and take them";

    const struct {
        const char* env;
        const char* option;
    } ways[] = {{"", "--no-ads"}, {"", "--offline"}, {"TESSAROO_OFFLINE=1", ""}};
    for (const auto& way : ways) {
        SCOPED_TRACE(std::string(way.env) + way.option);
        const ProgramRun r =
            ::test::RunCommand("env -u TESSAROO_OFFLINE " + std::string(way.env) + " timeout 300 " +
                               ::test::TessarooPath() + " " + games + " --continue accept " +
                               way.option + " 2>/dev/null");
        EXPECT_NE(r.exit_code, 124) << "the run did not end: " << r.out;
        EXPECT_EQ(r.exit_code, 0) << r.out;
        EXPECT_EQ(Lines(r.out), expected);
    }
}

TEST(HeadlessFrames, OneSummaryLine) {
    ProgramRun r = Tessaroo("--headless --frames 120");
    ASSERT_EQ(r.exit_code, 0);
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    int nodes = 0;
    // The literal text has to match before the number is read, so a result of 1 also confirms 120
    // frames in 2.000 seconds, a step of 1/60 second.
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "frames=120 time=2.000s nodes=%d", &nodes), 1)
        << lines[0];
    // The node count is read rather than fixed, so scene changes do not break the test; it must
    // exceed 64 because the cells alone are that many nodes.
    EXPECT_GT(nodes, 64);
    EXPECT_EQ(
        lines[0],
        Format("frames=120 time=2.000s nodes=%d cells=64 filled=0 tray=0 score=0 sounds=0", nodes))
        << "the home screen waits for its start button";
}

TEST(CommandLine, HelpAndUnknownOption) {
    ProgramRun help = Tessaroo("--help");
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("Usage: tessaroo"), std::string::npos);
    EXPECT_NE(help.out.find("--autoplay"), std::string::npos);

    ProgramRun bad = Tessaroo("--no-such-option", true);
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_NE(bad.out.find("--no-such-option"), std::string::npos) << bad.out;
    EXPECT_NE(bad.out.find("tessaroo --help"), std::string::npos) << bad.out;
}

// The bot in-process: what it reports is what the game counted.
TEST(Autoplayer, ItsResultsAreTheGamesOwnCountsGameAfterGame) {
    test::GameScene game({.before_build = [](eng::Engine& e) { e.random().seed(3); }});
    eng::LogCapture quiet;
    Autoplayer bot(game.engine, game.h);
    game.Step(6);
    for (int g = 1; g <= 2; ++g) {
        SCOPED_TRACE("game " + std::to_string(g));
        GameResult r = bot.PlayGame();
        GamePlay& gp = *game.h.gamePlay;
        EXPECT_EQ(gp.gameOver.GameOverCount, g);
        EXPECT_EQ(r.moves, gp.scoring.TotalMoves);
        EXPECT_EQ(r.score, gp.scoring.Score);
        EXPECT_GT(r.moves, 3);
        EXPECT_FALSE(bot.Choose().has_value()) << "it stopped because nothing fits";
        EXPECT_EQ(game.prefs().get_int(PrefKeys::latest), r.score);
    }
}

}  // namespace
}  // namespace tess
