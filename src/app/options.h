#pragma once
// The command line.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/text/texts.h"

namespace tess {

// The screens a screenshot can show, each reached through the game's own handlers.
inline constexpr std::array<std::string_view, 23> kScreenshotScenes = {
    "home",   "play",  "pause",        "continue", "end",         "newbest",
    "rateus", "quit",  "save",         "saving",   "leaderboard", "achievements",
    "toast",  "stats", "interstitial", "rewarded", "appopen",     "keys",
    "focus",  "cross", "resume",       "first",    "newgame"};

// What the bot answers when a game over offers the continue.
enum class ContinueAnswer { decline, accept };
enum class Theme { light, dark };

// A window size in pixels, as --size WxH gives it.
struct WindowSize {
    int width = 720, height = 1280;
};

struct Options {
    bool headless = false;
    bool help = false;
    bool version = false;
    std::optional<int> frames;
    std::optional<int> autoplay;  // games
    std::optional<ContinueAnswer> continue_answer;
    std::optional<int> autoplay_moves;  // moves before a screenshot
    std::optional<std::uint64_t> seed;
    std::optional<std::string> data_dir;
    std::optional<std::string> cloud_dir;
    // Test aids, headless only: press the cloud-save popup's save or load button and report.
    bool cloud_save = false;
    bool cloud_load = false;
    // Headless: press the home screen's resume control when a stored game waits there.
    bool resume = false;
    std::optional<std::string> screenshot;
    std::optional<std::string> scene;  // screenshot: one of kScreenshotScenes (play)
    std::optional<Theme> theme;        // screenshot: the wood, as the pause screen's switch sets it
    std::optional<Language> lang;      // every run: the game's language; none: the system's
    std::optional<WindowSize> size;    // screenshot: the window, letterbox included (720x1280)
    // Benchmark aids: measure an idle game screen for N seconds; quit after the first frame.
    std::optional<int> idle_bench;
    bool first_frame_exit = false;
    bool offline = false;  // window, headless: the network counts as unreachable
    bool no_ads = false;   // window, headless: every ad load fails, as if offline
    bool hold = false;     // screenshot: end with the next piece held over the board
    std::optional<std::string> cross_server;  // the promotion server, "https://host[/folder]"
    std::optional<std::string> ca_file;       // certificates trusted besides the system's
};

// Why `url` cannot be the promotion server, or empty when it can: an https address with a host,
// nothing unprintable or blank in it, no query or fragment (the catalogue's path is added to it).
std::string CrossServerProblem(std::string_view url);

// Parses argv; on a bad command line returns nullopt and sets `error`.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);
const char* UsageText();
const char* VersionText();  // "tessaroo 0.1"

}  // namespace tess
