#include "host/files/data_dir.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cassert>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "engine/log.h"

namespace eng {
namespace fs = std::filesystem;

namespace {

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
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir)
        return std::string(found->pw_dir);
    return std::nullopt;
}

struct choice {
    fs::path dir;
    std::string source;
};

choice choose(const DataDirSpec& spec, const std::optional<std::string>& cli_override) {
    // An empty name stays empty (refused below): read as "none given" it would be the player's
    // own folder, where a script with an unset variable must not write.
    if (cli_override) return {*cli_override, "--data-dir"};
    if (const char* dir = std::getenv(spec.env_var.c_str())) return {dir, spec.env_var};
    // Relative values are to be ignored, as the XDG base directory rules say.
    if (auto xdg = env("XDG_DATA_HOME"); xdg && fs::path(*xdg).is_absolute())
        return {fs::path(*xdg) / spec.app_folder, "XDG_DATA_HOME"};
    if (auto home = home_dir()) return {fs::path(*home) / ".local/share" / spec.app_folder, "HOME"};
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    log_warning("data folder: no home folder known; using the temporary folder");
    return {(ec ? fs::path("/tmp") : temp) / spec.app_folder, "temporary folder"};
}

}  // namespace

std::optional<std::string> named_data_dir_error(const DataDirSpec& spec,
                                                const std::optional<std::string>& cli_override) {
    if (cli_override)
        return cli_override->empty() ? std::optional<std::string>(
                                           "--data-dir is empty; name a folder, or leave it out")
                                     : std::nullopt;
    const char* env_dir = std::getenv(spec.env_var.c_str());
    if (env_dir && !*env_dir) return spec.env_var + " is set but empty; name a folder, or unset it";
    return std::nullopt;
}

fs::path resolve_data_dir(const DataDirSpec& spec, std::optional<std::string> cli_override) {
    assert(!spec.app_folder.empty() && fs::path(spec.app_folder).filename() == spec.app_folder &&
           !spec.env_var.empty() && "a data folder is named by a plain folder and a variable");
    choice chosen = choose(spec, cli_override);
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
    const bool plain = !name.empty() && name != "." &&
                       name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
                       name.find("..") == std::string_view::npos;
    if (!plain) {
        log_warning("data folder: refusing file name '" + std::string(name) + "'");
        return {};
    }
    return dir / name;
}

DataDirLock::DataDirLock(const fs::path& dir, std::string_view file_name) {
    const fs::path file = dir / file_name;
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        log_info("data folder: no lock file (" + file.string() + ": " + std::strerror(errno) + ")");
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        // The holder's process id, only for the message a second copy shows.
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(fd_, 0) == 0) {
            [[maybe_unused]] const ssize_t written = ::pwrite(fd_, pid.data(), pid.size(), 0);
        }
        return;
    }
    const int error = errno;
    if (error != EWOULDBLOCK) {
        log_warning("data folder: cannot lock " + file.string() + " (" + std::strerror(error) +
                    "); another copy of the game could use it at the same time");
        return;
    }
    char text[32] = {};
    const ssize_t n = ::pread(fd_, text, sizeof text - 1, 0);
    std::string holder;
    for (ssize_t i = 0; i < n && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        holder += text[i];
    ::close(fd_);
    fd_ = -1;
    taken_ = true;
    why_ = "another copy of the game" + (holder.empty() ? "" : " (process " + holder + ")") +
           " is using the data folder " + dir.string() +
           "; close it first, or give this one a folder of its own with --data-dir";
}

DataDirLock::~DataDirLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace eng
