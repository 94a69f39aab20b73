// The command line in-process: what every mode accepts, and what is refused with a reason.
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tess {
namespace {

// The outcome of one command line: `options` is empty when it was refused, and `error` then holds
// the reason.
struct Parsed {
    std::optional<Options> options;
    std::string error;
};

// Runs ParseOptions on `args` as a program would receive them, with the program's name at index 0.
// The strings are a private copy because argv needs writable characters, and they stay put once
// the pointers to them are taken.
Parsed Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "tessaroo");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    Parsed p;
    // The count is passed without a closing null pointer in argv, so the parser must go by the
    // count. The error text is written straight into the result that is returned.
    p.options = ParseOptions(static_cast<int>(argv.size()), argv.data(), p.error);
    return p;
}

// First each row only has to parse; then chosen rows are parsed again and their values checked.
// Some rows pin down exceptions to the rules tested further on: --help followed by -h is no
// repeat, and --help or --version beside both --headless and --screenshot is no conflict.
TEST(Options, EveryDocumentedUseIsAccepted) {
    // The checks below pick rows by index, counted from 0: 5 is the long --screenshot row, 17 is
    // --offline with --data-dir, 31 is the last row with --offline. The two --size rows are found
    // from the end. A new row therefore fits between row 31 and the --size rows without moving any
    // of the others; anywhere else the indexes need another look.
    const std::vector<std::vector<std::string>> uses = {
        {},
        {"--help"},
        {"-h"},
        {"--headless", "--frames", "600"},
        {"--headless", "--autoplay", "20", "--seed", "7"},
        {"--screenshot", "shot.png", "--autoplay-moves", "33", "--frames", "1", "--seed", "8",
         "--hold"},
        {"--first-frame-exit"},
        {"--idle-bench", "10", "--seed", "3", "--data-dir", "/tmp/d"},
        {"--headless", "--data-dir", "/tmp/d", "--frames", "0"},
        {"--seed", "18446744073709551615"},
        {"--headless", "--autoplay", "007"},
        {"--help", "--headless", "--screenshot", "x.png"},  // help wins over any conflict
        {"--help", "-h"},
        {"--screenshot", "x.png", "--scene", "newbest", "--seed", "3", "--frames", "2"},
        {"--screenshot", "x.png", "--scene", "play", "--autoplay-moves", "3", "--hold"},
        {"--headless", "--data-dir", "/tmp/d", "--cloud-dir", "/tmp/c", "--cloud-save"},
        {"--cloud-dir", "/tmp/c"},
        {"--offline", "--data-dir", "/tmp/d"},
        {"--screenshot", "x.png", "--scene", "leaderboard"},
        {"--headless", "--autoplay", "3", "--continue", "accept"},
        {"--headless", "--autoplay", "3", "--continue", "decline"},
        {"--no-ads", "--offline"},
        {"--screenshot", "x.png", "--scene", "pause", "--theme", "dark"},
        {"--screenshot", "x.png", "--theme", "light"},
        {"--headless", "--frames", "60", "--data-dir", "/tmp/d", "--cross-server",
         "https://promo.example:8443/games", "--ca-file", "/tmp/ca.pem"},
        {"--cross-server", "HTTPS://promo.example/"},
        {"--screenshot", "x.png", "--scene", "cross"},
        {"--headless", "--data-dir", "/tmp/d", "--resume", "--frames", "30"},
        {"--screenshot", "x.png", "--scene", "resume"},
        {"--version", "--headless", "--screenshot", "x.png"},  // so does the version
        {"--headless", "--autoplay", "5", "--seed", "3", "--continue", "accept", "--no-ads"},
        {"--headless", "--frames", "30", "--offline", "--cross-server", "https://promo.example"},
        {"--screenshot", "x.png", "--scene", "pause", "--size", "1080x2340"},
        {"--screenshot", "x.png", "--size", "1X1"},
    };
    for (const auto& use : uses) {
        std::string line;
        for (const auto& a : use)
            line += a + " ";
        // Names the failing command line, since the check itself would only report that a value
        // was false.
        SCOPED_TRACE(line);
        Parsed p = Parse(use);
        EXPECT_TRUE(p.options) << p.error;
    }

    // Row 5 sets many options at once and also serves as the contrast for flags it does not give:
    // offline, no_ads, theme, version and size must all be unset in it.
    Parsed shot = Parse(uses[5]);
    // Stops the test here on a refusal, because the lines below read through the optional.
    ASSERT_TRUE(shot.options);
    EXPECT_EQ(*shot.options->screenshot, "shot.png");
    EXPECT_EQ(*shot.options->autoplay_moves, 33);
    EXPECT_EQ(*shot.options->frames, 1);
    EXPECT_EQ(*shot.options->seed, 8u);
    EXPECT_TRUE(shot.options->hold);
    EXPECT_FALSE(shot.options->headless);
    // This is 2^64 - 1, the largest value 64 unsigned bits can hold. The next number up is among
    // the refused seeds in the next test.
    EXPECT_EQ(*Parse(uses[9]).options->seed, 18446744073709551615u);
    // Leading zeros are allowed: "007" is 7.
    EXPECT_EQ(*Parse(uses[10]).options->autoplay, 7);
    EXPECT_TRUE(Parse(uses[17]).options->offline);
    EXPECT_FALSE(shot.options->offline);
    EXPECT_EQ(Parse(uses[19]).options->continue_answer, ContinueAnswer::accept);
    EXPECT_EQ(Parse(uses[20]).options->continue_answer, ContinueAnswer::decline);
    EXPECT_TRUE(Parse(uses[21]).options->no_ads);
    EXPECT_FALSE(shot.options->no_ads);
    EXPECT_EQ(Parse(uses[22]).options->theme, Theme::dark);
    EXPECT_EQ(Parse(uses[23]).options->theme, Theme::light);
    EXPECT_FALSE(shot.options->theme);
    // The version flag survives even though the same row names two modes that conflict.
    EXPECT_TRUE(Parse(uses[29]).options->version);
    EXPECT_FALSE(shot.options->version);
    // Rows 30 and 31 are a pair: one has --no-ads without --offline, the other --offline without
    // --no-ads. Together they show that neither flag switches the other on.
    EXPECT_TRUE(Parse(uses[30]).options->no_ads);
    EXPECT_TRUE(Parse(uses[30]).options->headless);
    EXPECT_FALSE(Parse(uses[30]).options->offline);
    EXPECT_TRUE(Parse(uses[31]).options->offline);
    EXPECT_FALSE(Parse(uses[31]).options->no_ads);
    // Kept as a value of its own, because the parse result it comes from is gone at the end of the
    // statement.
    const Options sized = *Parse(uses[uses.size() - 2]).options;
    ASSERT_TRUE(sized.size);
    EXPECT_EQ(sized.size->width, 1080);
    EXPECT_EQ(sized.size->height, 2340);
    // The last row is "1X1": a capital X separates the sides too, and 1 is the smallest side
    // accepted.
    EXPECT_EQ(Parse(uses.back()).options->size->height, 1);
    EXPECT_FALSE(shot.options->size);
}

// Each row must be refused and must say why. The reason matters as much as the refusal, since a
// row could otherwise pass because some other rule turned it down.
TEST(Options, ConflictsRepeatsAndBadValuesAreRefusedWithTheReason) {
    struct Case {
        std::vector<std::string> args;
        // A part of the expected message, not all of it. "--scene takes home, play, pause" leaves
        // the rest of the list free to grow without a change here.
        const char* error;
    };
    // Several rows sit just past a limit: 2147483648 is one more than a signed 32-bit integer
    // holds, 18446744073709551616 is 2^64, and 8193 is one over the largest side of a picture.
    // Numbers are digits only, so "-0", "+3" and " 3" are refused although a lenient reader would
    // take them. An unknown option given twice is reported as unknown, not as a repeat.
    const Case cases[] = {
        {{"--headless", "--screenshot", "x.png"}, "--headless and --screenshot do not go"},
        {{"--headless", "--frames", "5", "--autoplay", "2"}, "--frames and --autoplay do not go"},
        {{"--autoplay", "2"}, "--autoplay needs --headless"},
        {{"--screenshot", "x.png", "--autoplay", "2"}, "--autoplay needs --headless"},
        {{"--frames", "5"}, "--frames needs --headless or --screenshot"},
        {{"--headless", "--hold"}, "--hold needs --screenshot"},
        {{"--hold"}, "--hold needs --screenshot"},
        {{"--headless", "--autoplay-moves", "3"}, "--autoplay-moves needs --screenshot"},
        {{"--headless", "--idle-bench", "3"},
         "--idle-bench is for the game window, not --headless"},
        {{"--headless", "--first-frame-exit"}, "--first-frame-exit is for the game window"},
        {{"--screenshot", "x.png", "--offline"}, "--offline does not go with --screenshot"},
        {{"--screenshot", "x.png", "--scene", "toast", "--no-ads"},
         "--no-ads does not go with --screenshot"},
        {{"--screenshot", "x.png", "--first-frame-exit"}, "not --screenshot"},
        {{"--idle-bench", "3", "--first-frame-exit"}, "do not go together"},
        {{"--screenshot", "x.png", "--data-dir", "/tmp/d"}, "--data-dir does not go with"},
        {{"--screenshot", "x.png", "--cloud-dir", "/tmp/c"}, "--cloud-dir does not go with"},
        {{"--cloud-save"}, "--cloud-save needs --headless"},
        {{"--headless", "--cloud-save", "--cloud-load"}, "do not go together"},
        {{"--headless", "--cloud-load", "--frames", "3"}, "does not go with --frames"},
        {{"--resume", "--data-dir", "/tmp/d"}, "--resume needs --headless"},
        {{"--headless", "--resume"}, "--resume needs --data-dir"},
        {{"--headless", "--data-dir", "/tmp/d", "--resume", "--autoplay", "2"},
         "--resume does not go with --autoplay"},
        {{"--headless", "--cloud-dir", ""}, "--cloud-dir is empty"},
        {{"--headless", "--headless"}, "--headless is given twice"},
        {{"--seed", "1", "--seed", "2"}, "--seed is given twice"},
        {{"--headless", "--frames", "1", "--frames", "2"}, "--frames is given twice"},
        {{"--headless", "--frames", "-0"}, "--frames needs a whole number, not '-0'"},
        {{"--headless", "--frames", "+3"}, "not '+3'"},
        {{"--headless", "--frames", " 3"}, "not ' 3'"},
        {{"--headless", "--frames", "3x"}, "not '3x'"},
        {{"--headless", "--frames", "2147483648"}, "not '2147483648'"},
        {{"--headless", "--autoplay", ""}, "--autoplay needs a whole number, not ''"},
        {{"--seed", "-0"}, "--seed needs a whole number, not '-0'"},
        {{"--seed", "18446744073709551616"}, "--seed needs a whole number"},
        {{"--headless", "--data-dir", ""}, "--data-dir is empty"},
        {{"--screenshot", ""}, "--screenshot is empty"},
        {{"--screenshot", "shot.jpg"}, "--screenshot writes PNG only: name a file ending in .png"},
        {{"--screenshot", "shot.png/"}, "not 'shot.png/'"},
        {{"--screenshot", "png"}, "not 'png'"},
        {{"--headless", "--frames"}, "--frames needs a value"},
        {{"--headless", "--autoplay", "3", "--continue", "yes"},
         "--continue takes accept or decline, not 'yes'"},
        {{"--headless", "--continue", "accept"}, "--continue needs --autoplay"},
        {{"--no-such-option"}, "unknown option '--no-such-option'"},
        {{"--no-such-option", "--no-such-option"}, "unknown option"},
        {{"headless"}, "unknown option 'headless'"},
        {{"--scene", "home"}, "--scene needs --screenshot"},
        {{"--headless", "--scene", "home"}, "--scene needs --screenshot"},
        {{"--screenshot", "x.png", "--scene", "menu"}, "--scene takes home, play, pause"},
        {{"--cross-server", "http://promo.example"}, "is not an https address"},
        {{"--cross-server", "promo.example"}, "is not an https address"},
        {{"--cross-server", "https://"}, "names no host"},
        {{"--cross-server", "https:///cross"}, "names no host"},
        {{"--cross-server", "https://promo.example/?a=1"}, "may not have a query or a fragment"},
        {{"--cross-server", "https://promo .example"}, "blank or unprintable"},
        {{"--cross-server", ""}, "the address is empty"},
        {{"--ca-file", ""}, "--ca-file is empty; name a file"},
        {{"--screenshot", "x.png", "--cross-server", "https://promo.example"},
         "--cross-server does not go with --screenshot"},
        {{"--screenshot", "x.png", "--ca-file", "/tmp/ca.pem"},
         "--ca-file does not go with --screenshot"},
        {{"--screenshot", "x.png", "--scene", "Home"}, "not 'Home'"},
        {{"--screenshot", "x.png", "--scene", ""}, "not ''"},
        {{"--screenshot", "x.png", "--scene"}, "--scene needs a value"},
        {{"--headless", "--theme", "dark"}, "--theme needs --screenshot"},
        {{"--theme", "light"}, "--theme needs --screenshot"},
        {{"--screenshot", "x.png", "--theme", "Dark"}, "--theme takes light or dark, not 'Dark'"},
        {{"--screenshot", "x.png", "--theme"}, "--theme needs a value"},
        {{"--size", "1080x2340"}, "--size needs --screenshot"},
        {{"--headless", "--size", "1080x2340"}, "--size needs --screenshot"},
        {{"--screenshot", "x.png", "--size"}, "--size needs a value"},
        {{"--screenshot", "x.png", "--size", "1080"}, "--size takes WIDTHxHEIGHT in pixels"},
        {{"--screenshot", "x.png", "--size", "1080x"}, "not '1080x'"},
        {{"--screenshot", "x.png", "--size", "x2340"}, "not 'x2340'"},
        {{"--screenshot", "x.png", "--size", "0x2340"}, "not '0x2340'"},
        {{"--screenshot", "x.png", "--size", "-1x2340"}, "not '-1x2340'"},
        {{"--screenshot", "x.png", "--size", "1080x2340x2"}, "not '1080x2340x2'"},
        {{"--screenshot", "x.png", "--size", "1080 x 2340"}, "not '1080 x 2340'"},
        {{"--screenshot", "x.png", "--size", "8193x100"}, "each from 1 to 8192"},
        {{"--screenshot", "x.png", "--size", "1x1", "--size", "2x2"}, "--size is given twice"},
        {{"--screenshot", "x.png", "--scene", "pause", "--hold"}, "with --scene play only"},
        {{"--screenshot", "x.png", "--scene", "end", "--autoplay-moves", "4"},
         "with --scene play only"},
    };
    for (const auto& c : cases) {
        std::string line;
        // The brackets make empty arguments and stray blanks visible: --frames with " 3" shows as
        // [--frames] [ 3], and an empty value as [].
        for (const auto& a : c.args)
            line += "[" + a + "] ";
        SCOPED_TRACE(line);
        Parsed p = Parse(c.args);
        // A refusal must hand back no options at all, besides giving its reason.
        EXPECT_FALSE(p.options);
        EXPECT_NE(p.error.find(c.error), std::string::npos) << p.error;
    }
}

// Looks for short phrases only, so the sentences around them can be reworded freely.
TEST(Options, TheHelpSaysWhatGoesWithWhat) {
    const std::string help = UsageText();
    for (const char* part : {"with --headless", "with --screenshot", "window only", "given once",
                             "digits only", "--data-dir or TESSAROO_DATA_DIR"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
}

// Players read the first group; what the tests and benchmarks use comes after its heading.
TEST(Options, TheHelpListsThePlayersOptionsBeforeThoseForTests) {
    const std::string help = UsageText();
    // The line breaks on both sides make this match a heading on a line of its own, not the same
    // words inside a sentence. Its position is the border that both loops below compare against.
    const std::size_t tests = help.find("\nFor tests and benchmarks:\n");
    // Has to hold before the comparisons: a failed find gives npos, the largest size_t, and every
    // option found would then count as coming before the border.
    ASSERT_NE(tests, std::string::npos) << help;
    // A missing players' heading fails here too, since npos is not below the border.
    ASSERT_LT(help.find("\nFor players:\n"), tests) << help;
    for (const char* option :
         {"--offline", "--no-ads", "--data-dir DIR", "--cloud-dir DIR", "--cross-server URL",
          "--ca-file FILE", "--lang LANG", "--version", "--help"}) {
        SCOPED_TRACE(option);
        // The line break and two blanks in front match only where an option begins its line, and
        // the blank behind ends the name, so a mention inside another option's text does not
        // count. An option that is missing gives npos and fails this check as well.
        EXPECT_LT(help.find(std::string("\n  ") + option + " "), tests);
    }
    for (const char* option :
         {"--headless", "--frames N", "--autoplay N", "--continue ANSWER", "--seed S",
          "--screenshot FILE.png", "--autoplay-moves M", "--hold", "--scene NAME", "--theme WOOD",
          "--cloud-save", "--cloud-load", "--idle-bench N", "--first-frame-exit"}) {
        SCOPED_TRACE(option);
        const std::size_t at = help.find(std::string("\n  ") + option + " ");
        // Needed on its own here, unlike in the loop above: npos is greater than any border, so a
        // missing option would pass the next check.
        EXPECT_NE(at, std::string::npos);
        EXPECT_GT(at, tests);
    }
    // Continued lines stay under the text column, so nothing reads as an option of its own.
    for (std::size_t at = help.find("\n   "); at != std::string::npos;
         at = help.find("\n   ", at + 1))
        EXPECT_EQ(help.compare(at + 1, 27, std::string(27, ' ')), 0) << help.substr(at, 60);
}

}  // namespace
}  // namespace tess
