/*
 * Turns the command line into an Options value, or into a single sentence saying why it is
 * refused, and holds the help and version text. ParseOptions reads the arguments left to right: a
 * name must stand in kNames, may not repeat (help aside), and then takes its value through small
 * parsers that write their result only on success. Once the last argument is read, Conflict judges
 * the combination as a whole, so the order in which options are typed does not matter to it. The
 * help is built separately from the kHelp table, so a new option needs an entry in kNames, a
 * branch in ParseOptions, a row in kHelp and, where modes matter, a rule in Conflict.
 */
#include "app/options.h"

#include <algorithm>
#include <array>
#include <limits>
#include <set>
#include <string>
#include <string_view>

namespace tess {

namespace {
// Digits only: no sign, no spaces, nothing after. "-0" is no count, as it is no seed.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
    // Without this an empty text would skip the loop and come out as a valid 0.
    if (text.empty()) return false;
    T value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const T digit = static_cast<T>(c - '0');
        // Tests for overflow before multiplying, since a signed overflow would be undefined. For
        // int, whose maximum is 2147483647, a value of 214748364 followed by 7 gives the bound
        // (2147483647 - 7) / 10 = 214748364 and passes; followed by 8 the bound is 214748363 and
        // the number is refused.
        if (value > (std::numeric_limits<T>::max() - digit) / 10) return false;
        value = static_cast<T>(value * 10 + digit);
    }
    // Written only here, so a refused text leaves the caller's variable as it was.
    out = value;
    return true;
}

// "WxH" in digits, each side from 1 to kMaxSide.
constexpr int kMaxSide = 8192;
bool ParseSize(std::string_view text, WindowSize& out) {
    // Splits at the first x of either case: "720x1280" gives 720 and 1280. A second x ends up in
    // the height part, where ParseNumber refuses it, and so does a side left empty, as in "x1280".
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return false;
    WindowSize s;
    if (!ParseNumber(text.substr(0, x), s.width) || !ParseNumber(text.substr(x + 1), s.height))
        return false;
    // ParseNumber accepts 0, so the lower bound has to be checked here as well as the upper one.
    if (s.width < 1 || s.height < 1 || s.width > kMaxSide || s.height > kMaxSide) return false;
    out = s;
    return true;
}

// The picture is always PNG; a name promising anything else would mislead whoever opens it.
bool NamesPng(std::string_view file) {
    constexpr std::string_view kPng = ".png";
    // Must come before the subtraction below, which is unsigned and would wrap round for a name
    // shorter than the ending.
    if (file.size() < kPng.size()) return false;
    const std::string_view end = file.substr(file.size() - kPng.size());
    return std::equal(end.begin(), end.end(), kPng.begin(), [](char a, char b) {
        // Folds only the letters A to Z, independent of the locale, so "shot.PNG" is accepted too.
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

// The full spellings ParseOptions accepts; "-h" is absent because it is rewritten to "--help"
// before the lookup. Keep the array size equal to the number of names: a slot left over would hold
// an empty name, and an empty argument would then count as a known option.
constexpr std::array<std::string_view, 25> kNames = {
    "--help",       "--version",    "--headless",
    "--frames",     "--autoplay",   "--autoplay-moves",
    "--idle-bench", "--hold",       "--first-frame-exit",
    "--seed",       "--data-dir",   "--screenshot",
    "--continue",   "--scene",      "--cloud-dir",
    "--cloud-save", "--cloud-load", "--offline",
    "--no-ads",     "--theme",      "--cross-server",
    "--ca-file",    "--resume",     "--lang",
    "--size"};

// What the options asked for, checked together: each mode takes only the options it uses.
std::string Conflict(const Options& o) {
    // Null stands for the game window. The rules below use it both as a test and as the name to
    // print in their message.
    const char* mode = o.screenshot ? "--screenshot" : o.headless ? "--headless" : nullptr;
    if (o.headless && o.screenshot)
        return "--headless and --screenshot do not go together (--screenshot renders offscreen "
               "on its own)";
    // The optionals are tested for being given, not for their value, so "--frames 0" counts as a
    // request here. The first broken rule supplies the message, and the later ones are not looked
    // at.
    if (o.frames && o.autoplay)
        return "--frames and --autoplay do not go together (the bot's games end by themselves)";
    if (o.autoplay && !o.headless) return "--autoplay needs --headless";
    if (o.continue_answer && !o.autoplay) return "--continue needs --autoplay";
    if (o.frames && !mode) return "--frames needs --headless or --screenshot";
    if (o.autoplay_moves && !o.screenshot) return "--autoplay-moves needs --screenshot";
    if (o.hold && !o.screenshot) return "--hold needs --screenshot";
    if (o.scene && !o.screenshot) return "--scene needs --screenshot";
    if (o.theme && !o.screenshot) return "--theme needs --screenshot";
    if (o.size && !o.screenshot) return "--size needs --screenshot";
    // Without --scene the screen is play, so only a scene that was named and is not play clashes
    // with the bot's moves or the held piece.
    if (o.scene && *o.scene != "play" && (o.autoplay_moves || o.hold))
        return "--autoplay-moves and --hold go with --scene play only";
    // The null test also guards the text below, as adding a null pointer to a string is undefined.
    if (o.idle_bench && mode)
        return std::string("--idle-bench is for the game window, not ") + mode;
    if (o.first_frame_exit && mode)
        return std::string("--first-frame-exit is for the game window, not ") + mode;
    if (o.offline && o.screenshot)
        return "--offline does not go with --screenshot (a screenshot fetches nothing)";
    if (o.no_ads && o.screenshot)
        return "--no-ads does not go with --screenshot (a screenshot shows its scene's own ads)";
    if (o.idle_bench && o.first_frame_exit)
        return "--idle-bench and --first-frame-exit do not go together";
    if (o.data_dir && o.screenshot)
        return "--data-dir does not go with --screenshot (a screenshot keeps no preferences)";
    if (o.cloud_dir && o.screenshot)
        return "--cloud-dir does not go with --screenshot (a screenshot keeps no saved games)";
    if (o.cross_server && o.screenshot)
        return "--cross-server does not go with --screenshot (a screenshot fetches nothing)";
    if (o.ca_file && o.screenshot)
        return "--ca-file does not go with --screenshot (a screenshot fetches nothing)";
    if (o.cloud_save && o.cloud_load) return "--cloud-save and --cloud-load do not go together";
    if (o.resume && !o.headless) return "--resume needs --headless";
    // Looks at the option alone: a folder named through TESSAROO_DATA_DIR does not satisfy this
    // rule.
    if (o.resume && !o.data_dir)
        return "--resume needs --data-dir (a headless run keeps no game without one)";
    // RunHeadless picks one job and returns, testing the cloud options first, then --resume, then
    // --autoplay, so a second job would be dropped without a word. --frames stays allowed, because
    // RunResume runs that many steps after the resume control.
    if (o.resume && (o.autoplay || o.cloud_save || o.cloud_load))
        return "--resume does not go with --autoplay, --cloud-save or --cloud-load";
    if ((o.cloud_save || o.cloud_load) && !o.headless)
        return std::string(o.cloud_save ? "--cloud-save" : "--cloud-load") + " needs --headless";
    // RunCloud steps a fixed number of frames and then waits for the answer, so a frame count or a
    // number of games would have no effect there.
    if ((o.cloud_save || o.cloud_load) && (o.frames || o.autoplay))
        return std::string(o.cloud_save ? "--cloud-save" : "--cloud-load") +
               " does not go with --frames or --autoplay";
    // An empty string means the options agree; ParseOptions tests for exactly that.
    return {};
}
}  // namespace

// Returns the reason an address is refused, or an empty string when it passes. It stands outside
// the unnamed namespace, so code beyond this file can hold an address from elsewhere to the same
// rules. The checks are purely textual: nothing is looked up or contacted.
std::string CrossServerProblem(std::string_view url) {
    constexpr std::string_view kScheme = "https://";
    if (url.empty()) return "the address is empty";
    if (url.size() > 2000) return "the address is too long";
    std::string lower;
    for (char c : url.substr(0, kScheme.size()))
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != kScheme) return "'" + std::string(url) + "' is not an https address";
    for (char c : url) {
        // The cast matters where char is signed: a byte from 0x80 up would be negative there and
        // be taken for a control character. With it, such bytes pass, and only blanks, control
        // characters and 0x7f are refused.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return "the address has a blank or unprintable character";
        if (c == '?' || c == '#') return "the address may not have a query or a fragment";
    }
    const std::string_view rest = url.substr(kScheme.size());
    if (rest.empty() || rest.front() == '/' || rest.front() == ':')
        return "'" + std::string(url) + "' names no host";
    return {};
}

namespace {
// Decides under which of the two headings of the help text a row is printed.
enum class Audience { players, tests };

// One row per option, in the order the help lists them; a row's text may run over several lines.
struct OptionHelp {
    Audience audience;
    std::string_view name;  // with its value's placeholder
    std::string_view text;
};

// Rows carry no indentation of their own; AppendGroup sets continued lines under the first. A
// default in brackets is plain text and has to follow the code that applies it, as the 60 of
// --frames follows the value_or(60) in RunHeadless.
constexpr OptionHelp kHelp[] = {
    {Audience::players, "--offline",
     "play without the network, as if there were none (also\n"
     "TESSAROO_OFFLINE=1): nothing is fetched; not with\n"
     "--screenshot"},
    {Audience::players, "--no-ads",
     "play without advertisements: every ad fails to load, as\n"
     "if offline; not with --screenshot"},
    {Audience::players, "--data-dir DIR",
     "keep preferences in DIR (default $TESSAROO_DATA_DIR, else\n"
     "$XDG_DATA_HOME/tessaroo); not with --screenshot"},
    {Audience::players, "--cloud-dir DIR",
     "keep cloud saves in DIR, e.g. a folder a sync tool carries\n"
     "(default $TESSAROO_CLOUD_DIR, else <data folder>/cloud);\n"
     "not with --screenshot"},
    {Audience::players, "--cross-server URL",
     "the promotion server the sister-game catalogue and its\n"
     "pictures come from, an https address (default\n"
     "$TESSAROO_CROSS_SERVER; none: nothing is fetched); not\n"
     "with --screenshot"},
    {Audience::players, "--ca-file FILE",
     "also trust the certificates in this PEM file, for a\n"
     "private server (default $TESSAROO_CA_FILE); not with\n"
     "--screenshot"},
    {Audience::players, "--lang LANG",
     "the game's language, en or ko (default: the system's,\n"
     "from LC_ALL, LC_MESSAGES or LANG)"},
    {Audience::players, "--version", "show the version"},
    {Audience::players, "--help", "show this text"},
    {Audience::tests, "--headless", "run without a window (simulated time)"},
    {Audience::tests, "--frames N",
     "with --headless: run N frame steps and exit (60);\n"
     "with --screenshot: frames to run before the picture (1)"},
    {Audience::tests, "--autoplay N",
     "with --headless, instead of --frames: the bot plays N games"},
    {Audience::tests, "--continue ANSWER",
     "with --autoplay: what the bot answers a continue offer,\n"
     "accept or decline (decline)"},
    {Audience::tests, "--seed S", "seed the game's random generator"},
    {Audience::tests, "--screenshot FILE.png", "render offscreen and write a PNG of the game"},
    {Audience::tests, "--size WxH",
     "with --screenshot: the window the frame is rendered in,\n"
     "letterbox included, in pixels (720x1280)"},
    {Audience::tests, "--autoplay-moves M", "with --screenshot: moves the bot plays first"},
    {Audience::tests, "--hold", "with --screenshot: end holding the next piece over the board"},
    {Audience::tests, "--scene NAME",
     "with --screenshot: the screen to show once it has settled:\n"
     "home, play, pause, continue, end, newbest, rateus, quit,\n"
     "save, saving (the save under way), leaderboard,\n"
     "achievements, toast, stats, a house ad: interstitial,\n"
     "rewarded or appopen, the keyboard: keys (a piece\n"
     "picked and moved by key), focus, cross, the\n"
     "sister-game popup, resume (a game left for home\n"
     "waiting in the start button's place), newgame (its new\n"
     "game asking first) or first (a first run's home) (play)"},
    {Audience::tests, "--theme WOOD",
     "with --screenshot: light or dark, the wood the pause\n"
     "screen's switch sets, switched as the game starts (light)"},
    {Audience::tests, "--cloud-save",
     "with --headless: save the best score to the cloud folder\n"
     "as the cloud-save popup's button does, then exit"},
    {Audience::tests, "--cloud-load", "with --headless: load it back the same way"},
    {Audience::tests, "--resume",
     "with --headless and --data-dir: press the home screen's\n"
     "resume control when a stored game waits there, run the\n"
     "frames and report the board as it came back"},
    {Audience::tests, "--idle-bench N", "window only: measure N seconds of an idle game screen"},
    {Audience::tests, "--first-frame-exit", "window only: quit once the first frame is on screen"},
};

// Width of the name column, with the two leading spaces counted in. The longest name here,
// "--screenshot FILE.png", takes 2 + 21 = 23 of the 27.
constexpr std::size_t kTextColumn = 27;

// Appends the heading and then the rows of one audience in table order, passing over the others.
void AppendGroup(std::string& out, Audience audience, std::string_view heading) {
    out += heading;
    out += '\n';
    for (const OptionHelp& h : kHelp) {
        if (h.audience != audience) continue;
        std::string line = "  " + std::string(h.name);
        // Pads "  --offline" from 11 characters to 27. The second operand covers a name that
        // reaches the column or passes it: resize would otherwise cut it short or leave no space
        // before the text.
        line.resize(std::max(kTextColumn, line.size() + 1), ' ');
        std::string_view rest = h.text;
        // Takes one line of the text per round. The name is printed together with the first line,
        // so a row with an empty text would not appear at all.
        for (bool first = true; !rest.empty(); first = false) {
            const std::size_t cut = rest.find('\n');
            if (!first) line.assign(kTextColumn, ' ');
            // On the last line cut is npos, and substr then takes all that remains.
            line += rest.substr(0, cut);
            out += line + '\n';
            rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        }
    }
}
}  // namespace

// TESS_VERSION has to be a macro that expands to a string literal, as the compiler joins it with
// its neighbours.
const char* VersionText() {
    return "tessaroo " TESS_VERSION "\n";
}

const char* UsageText() {
    // Built on the first call and kept for the rest of the run, which is what keeps the returned
    // pointer valid; a local string would be gone on return.
    static const std::string text = [] {
        std::string out =
            "Usage: tessaroo [options]\n"
            "\n"
            "Without options, opens the game window.\n"
            "\n";
        AppendGroup(out, Audience::players, "For players:");
        out += '\n';
        AppendGroup(out, Audience::tests, "For tests and benchmarks:");
        out +=
            "\n"
            "Each option may be given once. N, M and S are written in digits only.\n"
            "Headless runs keep preferences in memory unless --data-dir names a folder; an empty\n"
            "--data-dir or TESSAROO_DATA_DIR is refused, never read as the default folder. They\n"
            "keep cloud saves in memory unless --cloud-dir or --data-dir names a folder; an empty\n"
            "--cloud-dir or TESSAROO_CLOUD_DIR is refused the same way. An empty\n"
            "TESSAROO_CROSS_SERVER counts as none set; downloaded sister-game pictures are kept\n"
            "in the data folder (headless runs: only with --data-dir).\n";
        return out;
    }();
    return text.c_str();
}

// Returns the options, or nothing with the reason in error; on success error is left untouched.
// The first fault from the left ends the parse, and the half-filled Options is thrown away with
// it.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
    Options o;
    // Holds views, not copies. They point into argv or at the literal "--help", and both outlive
    // the set.
    std::set<std::string_view> seen;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Takes the following argument and moves i past it, so the loop does not read it as an
        // option. It is taken whatever it looks like: after --seed, "--hold" is a bad number and
        // not a second option.
        auto value = [&](std::string_view name) -> std::optional<std::string_view> {
            if (i + 1 >= argc) {
                error = std::string(name) + " needs a value";
                return std::nullopt;
            }
            return std::string_view(argv[++i]);
        };
        auto count = [&](std::string_view name, std::optional<int>& slot) {
            auto v = value(name);
            if (!v) return false;
            int n = 0;
            if (!ParseNumber(*v, n)) {
                error = std::string(name) + " needs a whole number, not '" + std::string(*v) + "'";
                return false;
            }
            slot = n;
            return true;
        };
        auto text = [&](std::string_view name, std::optional<std::string>& slot) {
            auto v = value(name);
            if (!v) return false;
            // An unset shell variable in quotes arrives as an empty argument, so this catches a
            // folder or file that was meant to be named but was not.
            if (v->empty()) {
                error = std::string(name) + " is empty; name a " +
                        (name == "--screenshot" || name == "--ca-file" ? "file" : "folder") +
                        ", or leave the option out";
                return false;
            }
            slot = std::string(*v);
            return true;
        };
        // Comes before the lookup and the repeat check, so both spellings count as the same
        // option.
        if (arg == "-h") arg = "--help";
        // The chain of branches below has no final else and relies on this check. A name listed in
        // kNames without a branch of its own would be accepted and do nothing.
        if (std::find(kNames.begin(), kNames.end(), arg) == kNames.end()) {
            error = "unknown option '" + std::string(arg) + "'";
            return std::nullopt;
        }
        // insert reports false in second when the name was already there. Help is exempt, so "-h
        // --help" still shows the text.
        if (!seen.insert(arg).second && arg != "--help") {
            error = std::string(arg) + " is given twice";
            return std::nullopt;
        }
        if (arg == "--help") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--frames") {
            if (!count(arg, o.frames)) return std::nullopt;
        } else if (arg == "--autoplay") {
            if (!count(arg, o.autoplay)) return std::nullopt;
        } else if (arg == "--autoplay-moves") {
            if (!count(arg, o.autoplay_moves)) return std::nullopt;
        } else if (arg == "--idle-bench") {
            if (!count(arg, o.idle_bench)) return std::nullopt;
        } else if (arg == "--hold") {
            o.hold = true;
        } else if (arg == "--offline") {
            o.offline = true;
        } else if (arg == "--no-ads") {
            o.no_ads = true;
        } else if (arg == "--first-frame-exit") {
            o.first_frame_exit = true;
        } else if (arg == "--seed") {
            auto v = value(arg);
            if (!v) return std::nullopt;
            // The seed has 64 bits, which the int-based count above cannot hold, so it calls
            // ParseNumber itself and accepts up to 18446744073709551615.
            std::uint64_t s = 0;
            if (!ParseNumber(*v, s)) {
                error = "--seed needs a whole number, not '" + std::string(*v) + "'";
                return std::nullopt;
            }
            o.seed = s;
        } else if (arg == "--data-dir") {
            if (!text(arg, o.data_dir)) return std::nullopt;
        } else if (arg == "--cloud-dir") {
            if (!text(arg, o.cloud_dir)) return std::nullopt;
        } else if (arg == "--cross-server") {
            auto v = value(arg);
            if (!v) return std::nullopt;
            if (std::string problem = CrossServerProblem(*v); !problem.empty()) {
                error = "--cross-server: " + problem;
                return std::nullopt;
            }
            o.cross_server = std::string(*v);
        } else if (arg == "--ca-file") {
            if (!text(arg, o.ca_file)) return std::nullopt;
        } else if (arg == "--cloud-save") {
            o.cloud_save = true;
        } else if (arg == "--cloud-load") {
            o.cloud_load = true;
        } else if (arg == "--resume") {
            o.resume = true;
        } else if (arg == "--screenshot") {
            if (!text(arg, o.screenshot)) return std::nullopt;
            // The slot is already filled at this point, which does no harm, since a refusal
            // discards the whole of o.
            if (!NamesPng(*o.screenshot)) {
                error = "--screenshot writes PNG only: name a file ending in .png, not '" +
                        *o.screenshot + "'";
                return std::nullopt;
            }
        } else if (arg == "--scene") {
            auto v = value(arg);
            if (!v) return std::nullopt;
            // The accepted names come from kScreenshotScenes, while the message below and the
            // --scene row in kHelp spell them out by hand; a new scene has to be added in all
            // three.
            if (std::find(kScreenshotScenes.begin(), kScreenshotScenes.end(), *v) ==
                kScreenshotScenes.end()) {
                error =
                    "--scene takes home, play, pause, continue, end, newbest, rateus, quit, "
                    "save, saving, leaderboard, achievements, toast, stats, interstitial, "
                    "rewarded, appopen, keys, focus, cross, resume, newgame or first, not '" +
                    std::string(*v) + "'";
                return std::nullopt;
            }
            o.scene = std::string(*v);
        } else if (arg == "--theme") {
            auto v = value(arg);
            if (!v) return std::nullopt;
            if (*v == "light") {
                o.theme = Theme::light;
            } else if (*v == "dark") {
                o.theme = Theme::dark;
            } else {
                error = "--theme takes light or dark, not '" + std::string(*v) + "'";
                return std::nullopt;
            }
        } else if (arg == "--lang") {
            auto v = value(arg);
            if (!v) return std::nullopt;
            o.lang = ParseLanguage(*v);
            // Tests the parsed language, not the text, so ParseLanguage alone decides which
            // spellings are accepted.
            if (!o.lang) {
                error = "--lang takes en or ko, not '" + std::string(*v) + "'";
                return std::nullopt;
            }
        } else if (arg == "--size") {
            auto v = value(arg);
            if (!v) return std::nullopt;
            WindowSize size;
            if (!ParseSize(*v, size)) {
                error = "--size takes WIDTHxHEIGHT in pixels, each from 1 to " +
                        std::to_string(kMaxSide) + ", not '" + std::string(*v) + "'";
                return std::nullopt;
            }
            o.size = size;
        } else if (arg == "--continue") {
            auto v = value(arg);
            if (!v) return std::nullopt;
            if (*v == "decline") {
                o.continue_answer = ContinueAnswer::decline;
            } else if (*v == "accept") {
                o.continue_answer = ContinueAnswer::accept;
            } else {
                error = "--continue takes accept or decline, not '" + std::string(*v) + "'";
                return std::nullopt;
            }
        }
    }
    // Leaves before Conflict, so "--help --resume" shows the help although --resume lacks its
    // companions. Faults found in the loop still win: "--help --frames abc" is refused. With both
    // flags set, main prints the help.
    if (o.help || o.version) return o;  // the help text or version, whatever else was asked
    if (std::string conflict = Conflict(o); !conflict.empty()) {
        error = std::move(conflict);
        return std::nullopt;
    }
    return o;
}

}  // namespace tess
