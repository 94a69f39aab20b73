#include "host/files/data_dir.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "engine/log.h"
#include "host/files/owned_fd.h"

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
    bool refused = false;  // the only folder there was is not safe to use; said so already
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
    fs::path dir = private_temp_dir(ec ? fs::path("/tmp") : temp, spec.app_folder);
    const bool refused = dir.empty();
    return {std::move(dir), "temporary folder", refused};
}

}  // namespace

fs::path private_temp_dir(const fs::path& temp, std::string_view app_folder) {
    const uid_t uid = ::geteuid();
    const fs::path dir = temp / (std::string(app_folder) + "-" + std::to_string(uid));
    auto refuse = [&](const std::string& why) {
        log_warning("data folder: refusing " + dir.string() + " (" + why +
                    "); nothing will be kept. Name a folder of your own with --data-dir");
        return fs::path();
    };
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        const int err = errno;
        return refuse(std::string("cannot create it: ") + std::strerror(err));
    }
    // Checked on the folder itself, so what is checked is what gets tightened.
    // The folder as its descriptor, opened without following a link.
    const OwnedFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        const int err = errno;
        struct stat st {};
        if (::lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            return refuse("it is a symbolic link, not a folder");
        return refuse(err == ENOTDIR ? std::string("it is not a folder") : std::strerror(err));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return refuse(std::strerror(errno));
    if (st.st_uid != uid)
        return refuse("it belongs to user " + std::to_string(st.st_uid) + ", not to user " +
                      std::to_string(uid));
    if ((st.st_mode & 077) != 0) {
        if (::fchmod(fd.get(), 0700) != 0) {
            const int err = errno;
            return refuse(std::string("others may use it and it cannot be closed to them: ") +
                          std::strerror(err));
        }
        log_warning("data folder: " + dir.string() + " was open to others; closed to them");
    }
    return dir;
}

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
    if (chosen.refused) return {};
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
        // With the links in its path resolved once, here: the stores open their files refusing
        // any link on the way, so that nothing planted in the folder is written through.
        if (fs::path real = fs::canonical(chosen.dir, ec); !ec) chosen.dir = std::move(real);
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
    if (dir.empty()) return;  // no folder, so nothing to share
    const fs::path file = dir / file_name;
    // Whatever is at the name may have been put there by someone else: never through a link,
    // never emptied on opening, never waiting on a FIFO.
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
    if (fd_ < 0 && errno != ELOOP) fd_ = ::open(file.c_str(), O_RDONLY | kFlags);
    if (fd_ < 0) {
        const int error = errno;
        if (error == ELOOP)
            log_warning("data folder: no lock file (" + file.string() + " is a symbolic link)");
        else
            log_info("data folder: no lock file (" + file.string() + ": " + std::strerror(error) +
                     ")");
        return;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        log_warning("data folder: no lock file (" + file.string() + " is not a file)");
        ::close(fd_);
        fd_ = -1;
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        // The holder's process id, only for the message a second copy shows, and only in a file
        // of our own that nothing else shares.
        if (st.st_uid == ::geteuid() && st.st_nlink == 1) {
            const std::string pid = std::to_string(::getpid()) + "\n";
            if (::ftruncate(fd_, 0) == 0) {
                [[maybe_unused]] const ssize_t written = ::pwrite(fd_, pid.data(), pid.size(), 0);
            }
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
