#include "app/options.h"

#include <charconv>
#include <string_view>

namespace tess {

namespace {
template <class T>
bool ParseNumber(std::string_view text, T& out) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size();
}
}  // namespace

const char* UsageText() {
    return "Usage: tessaroo [options]\n"
           "\n"
           "Without options, opens the game window.\n"
           "\n"
           "  --headless               run without a window (simulated time)\n"
           "  --frames N               with --headless: run N frame steps and exit;\n"
           "                           with --screenshot: frames to run before the picture\n"
           "  --autoplay N             with --headless: let the bot play N games\n"
           "  --seed S                 seed the game's random generator\n"
           "  --screenshot FILE.png    render offscreen and write a 720x1280 PNG of the game\n"
           "  --autoplay-moves M       with --screenshot: moves the bot plays first\n"
           "  --hold                   with --screenshot: end holding the next piece over the "
           "board\n"
           "  --data-dir DIR           keep preferences in DIR (default $XDG_DATA_HOME/tessaroo)\n"
           "  --idle-bench N           (benchmarks) measure N seconds of an idle game screen\n"
           "  --first-frame-exit       (benchmarks) quit once the first frame is on screen\n"
           "  --help                   show this text\n";
}

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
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
            if (!ParseNumber(*v, n) || n < 0) {
                error = std::string(name) + " needs a whole number, not '" + std::string(*v) + "'";
                return false;
            }
            slot = n;
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            o.help = true;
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
        } else if (arg == "--first-frame-exit") {
            o.first_frame_exit = true;
        } else if (arg == "--seed") {
            auto v = value(arg);
            if (!v) return std::nullopt;
            std::uint64_t s = 0;
            if (!ParseNumber(*v, s)) {
                error = "--seed needs a whole number, not '" + std::string(*v) + "'";
                return std::nullopt;
            }
            o.seed = s;
        } else if (arg == "--data-dir") {
            auto v = value(arg);
            if (!v) return std::nullopt;
            o.data_dir = std::string(*v);
        } else if (arg == "--screenshot") {
            auto v = value(arg);
            if (!v) return std::nullopt;
            o.screenshot = std::string(*v);
        } else {
            error = "unknown option '" + std::string(arg) + "'";
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace tess
