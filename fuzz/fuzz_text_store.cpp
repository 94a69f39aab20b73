// The browser's preference and profile files holding anything: damaged lines, escapes cut in
// half, numbers out of range, no header or another one. Opening answers every getter (the value
// or the default) with no crash, sanitizer report or leak; a change made afterwards reads back
// after reopening, and nothing the file held is lost (a damaged file is kept aside whole).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "engine/log.h"
#include "host/files/text_store.h"

namespace {
namespace fs = std::filesystem;

fs::path g_dir;

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `file` still holds exactly `bytes` (nothing was written), or a copy set aside beside it does.
bool kept_aside(const fs::path& file, const std::string& bytes) {
    if (read_file(file) == bytes) return true;
    const std::string prefix = file.filename().string() + ".broken-";
    for (const auto& e : fs::directory_iterator(g_dir))
        if (e.path().filename().string().starts_with(prefix) && read_file(e.path()) == bytes)
            return true;
    return false;
}

bool starts_with_line(const std::string& bytes, std::string_view header) {
    return bytes.size() > header.size() && bytes.compare(0, header.size(), header) == 0 &&
           bytes[header.size()] == '\n';
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    g_dir = base / ("tess-fuzz-text-store-" + std::to_string(getpid()));
    fs::create_directories(g_dir);
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(g_dir, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::error_code ec;
    const std::string text(reinterpret_cast<const char*>(data), size);
    eng::LogCapture quiet;
    // The same bytes under either header, and under none, so the lines reach both readers.
    for (const char* header : {"tessaroo-prefs 1\n", "tessaroo-profile 1\n", ""}) {
        for (const auto& entry : fs::directory_iterator(g_dir, ec))
            fs::remove_all(entry.path(), ec);
        const std::string bytes = header + text;
        const fs::path prefs = g_dir / "prefs.txt", profile = g_dir / "profile.txt";
        std::ofstream(prefs, std::ios::binary | std::ios::trunc) << bytes;
        std::ofstream(profile, std::ios::binary | std::ios::trunc) << bytes;
        bool prefs_damaged = false, profile_damaged = false;
        {
            auto s = eng::TextPrefStore::open(prefs);
            for (std::string_view key : {"latest", "GameData", "bestscore_classic", "a\tb"}) {
                (void)s->get_int(key);
                (void)s->get_string(key);
            }
            prefs_damaged = s->lines_passed_over() > 0;
            s->set_string("GameData", text);
            s->set_int("latest", static_cast<int>(size));
            auto p = eng::TextPlayerProfile::open(profile);
            (void)p->best_scores("classic", 10);
            (void)p->unlocked();
            (void)p->statistics();
            profile_damaged = p->lines_passed_over() > 0;
            p->add_score("classic", {.score = 7, .when = 1000});
        }
        auto again = eng::TextPrefStore::open(prefs);
        if (again->get_string("GameData") != text ||
            again->get_int("latest") != static_cast<int>(size) || again->lines_passed_over() != 0)
            std::abort();
        auto p = eng::TextPlayerProfile::open(profile);
        bool seven = false;
        for (const auto& score : p->best_scores("classic", 1 << 20))
            seven = seven || (score.score == 7 && score.when == 1000);
        if (!seven || p->lines_passed_over() != 0) std::abort();
        // Nothing lost: what the reader passed over, or a file of another kind, is kept whole.
        if (!bytes.empty()) {
            if ((prefs_damaged || !starts_with_line(bytes, "tessaroo-prefs 1")) &&
                !kept_aside(prefs, bytes))
                std::abort();
            if ((profile_damaged || !starts_with_line(bytes, "tessaroo-profile 1")) &&
                !kept_aside(profile, bytes))
                std::abort();
        }
    }
    return 0;
}
