#include "platform/data_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/log.h"

namespace eng {
namespace fs = std::filesystem;

namespace {

// Set but empty counts as unset here, which suits HOME and XDG_DATA_HOME but not spec.env_var;
// choose() reads that one with getenv() itself.
std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

// $HOME is missing under some service managers; the password database still knows.
std::optional<std::string> home_dir() {
    if (auto home = env("HOME")) return home;
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // found stays null with a result of 0 when the user has no entry, so both are tested. The
    // strings lie in buffer, hence the copy.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir)
        return std::string(found->pw_dir);
    return std::nullopt;
}

struct choice {
    fs::path dir;
    const char* source;
};

choice choose(const std::optional<std::string>& cli_override) {
    // An empty name stays empty (refused below): read as "none given" it would be the player's
    // own folder, where a script with an unset variable must not write.
    if (cli_override) return {*cli_override, "--data-dir"};
    if (const char* dir = std::getenv("TESSAROO_DATA_DIR")) return {dir, "TESSAROO_DATA_DIR"};
    // Relative values are to be ignored, as the XDG base directory rules say.
    if (auto xdg = env("XDG_DATA_HOME"); xdg && fs::path(*xdg).is_absolute())
        return {fs::path(*xdg) / "tessaroo", "XDG_DATA_HOME"};
    if (auto home = home_dir()) return {fs::path(*home) / ".local/share/tessaroo", "HOME"};
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    log_warning("data folder: no home folder known; using the temporary folder");
    return {(ec ? fs::path("/tmp") : temp) / "tessaroo", "temporary folder"};
}

}  // namespace

std::optional<std::string> named_data_dir_error(const std::optional<std::string>& cli_override) {
    if (cli_override)
        return cli_override->empty() ? std::optional<std::string>(
                                           "--data-dir is empty; name a folder, or leave it out")
                                     : std::nullopt;
    const char* env_dir = std::getenv("TESSAROO_DATA_DIR");
    if (env_dir && !*env_dir)
        return "TESSAROO_DATA_DIR is set but empty; name a folder, or unset it";
    return std::nullopt;
}

fs::path resolve_data_dir(std::optional<std::string> cli_override) {
    choice chosen = choose(cli_override);
    if (chosen.dir.empty()) {
        log_warning(std::string("data folder: refusing an empty ") + chosen.source +
                    "; nothing will be kept");
        return {};
    }
    // Pinned now so a later change of working folder cannot move it.
    std::error_code ec;
    if (fs::path absolute = fs::absolute(chosen.dir, ec); !ec) chosen.dir = absolute;

    fs::create_directories(chosen.dir, ec);
    std::error_code status_ec;
    if (ec || !fs::is_directory(chosen.dir, status_ec)) {
        log_warning("data folder: cannot create " + chosen.dir.string() + " (" +
                    (ec ? ec.message() : "not a folder") + ")");
    } else {
        log_info("data folder: " + chosen.dir.string() + " (from " + chosen.source + ")");
    }
    return chosen.dir;
}

fs::path data_file(const fs::path& dir, std::string_view name) {
    if (dir.empty()) return {};  // no folder (refused already): never the working folder
    // "save.json" passes; "a/b" and even "a..b" are refused. The explicit length 3 keeps the zero
    // byte in the set of forbidden characters.
    const bool plain = !name.empty() && name != "." &&
                       name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
                       name.find("..") == std::string_view::npos;
    if (!plain) {
        log_warning("data folder: refusing file name '" + std::string(name) + "'");
        return {};
    }
    return dir / name;
}

}  // namespace eng
