// The command line: the input is argv, its words separated by NUL bytes. A parse either fails
// with a reason or gives options that keep the documented rules, and the same options written
// out again parse to the same thing.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/options.h"

namespace {
// Takes the words by value because argv needs writable strings. The pointers are collected only
// after the program name is inserted, since the insert can move the strings. The closing null is
// not counted in argc.
std::optional<tess::Options> parse(std::vector<std::string> words, std::string& error) {
    words.insert(words.begin(), "tessaroo");
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);  // as the system hands it over
    return tess::ParseOptions(static_cast<int>(words.size()), argv.data(), error);
}

// Turns parsed options back into words, leaving out those not set: headless with frames = 30
// becomes --headless --frames 30. help is not written, as the caller returns before this when it
// is set.
std::vector<std::string> written_out(const tess::Options& o) {
    std::vector<std::string> w;
    auto add = [&](const char* name, const auto& value) {
        if (!value) return;
        w.push_back(name);
        // Has to be decided at compile time, since std::to_string does not accept a std::string.
        if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, std::string>)
            w.push_back(*value);
        else
            w.push_back(std::to_string(*value));
    };
    if (o.headless) w.push_back("--headless");
    if (o.hold) w.push_back("--hold");
    if (o.first_frame_exit) w.push_back("--first-frame-exit");
    add("--frames", o.frames);
    add("--autoplay", o.autoplay);
    add("--autoplay-moves", o.autoplay_moves);
    add("--idle-bench", o.idle_bench);
    add("--seed", o.seed);
    add("--data-dir", o.data_dir);
    add("--screenshot", o.screenshot);
    return w;
}

// The picture is always PNG, and its name says so in any case of letters.
bool names_png(const std::string& file) {
    if (file.size() < 4) return false;
    std::string end = file.substr(file.size() - 4);
    for (char& c : end)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".png";
}

bool same(const tess::Options& a, const tess::Options& b) {
    return a.headless == b.headless && a.hold == b.hold &&
           a.first_frame_exit == b.first_frame_exit && a.frames == b.frames &&
           a.autoplay == b.autoplay && a.autoplay_moves == b.autoplay_moves &&
           a.idle_bench == b.idle_bench && a.seed == b.seed && a.data_dir == b.data_dir &&
           a.screenshot == b.screenshot;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words(1);
    for (std::size_t i = 0; i < size && words.size() <= 64; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += static_cast<char>(data[i]);
    }
    if (size == 0) words.clear();

    std::string error;
    const std::optional<tess::Options> o = parse(words, error);
    if (!o) {
        if (error.empty()) std::abort();  // every refusal says why
        return 0;
    }
    if (o->help || o->version) return 0;  // answered whatever else was asked
    const bool window = !o->headless && !o->screenshot;
    const bool broken = (o->headless && o->screenshot) || (o->frames && o->autoplay) ||
                        (o->autoplay && !o->headless) || (o->frames && window) ||
                        ((o->autoplay_moves || o->hold) && !o->screenshot) ||
                        ((o->idle_bench || o->first_frame_exit) && !window) ||
                        (o->idle_bench && o->first_frame_exit) || (o->data_dir && o->screenshot) ||
                        (o->data_dir && o->data_dir->empty()) ||
                        (o->screenshot && !names_png(*o->screenshot));
    for (const auto& n : {o->frames, o->autoplay, o->autoplay_moves, o->idle_bench})
        if (n && *n < 0) std::abort();
    if (broken) std::abort();

    std::string again_error;
    const std::optional<tess::Options> again = parse(written_out(*o), again_error);
    if (!again || !same(*o, *again)) std::abort();
    return 0;
}
