#include "host/files/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace eng {
namespace fs = std::filesystem;

namespace {
std::string reason(const fs::path& path, int err) {
    return "cannot write " + path.string() + ": " + std::strerror(err);
}
}  // namespace

std::unique_ptr<ReplaceFile> ReplaceFile::begin(const fs::path& target, std::string& error) {
    if (target.empty()) {
        error = "cannot write a file with no name";
        return nullptr;
    }
    // A folder by that name, or a name ending in '/', cannot be replaced by a file.
    struct stat st {};
    if (!target.has_filename() || (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
        error = reason(target, EISDIR);
        return nullptr;
    }
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // Hidden and unique; O_EXCL makes sure it is ours.
    std::random_device rd;
    // Appended, not summed: g++ 12 at -O3 sees an overlap that is not there in `"." + name`.
    std::string stem = ".";
    stem += target.filename().string();
    stem += ".tmp-";
    stem += std::to_string(::getpid());
    stem += '-';
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string name = stem;
        name += std::to_string(rd());
        const fs::path temp = dir / name;
        // O_NOFOLLOW besides O_EXCL: no link planted at the name is ever written through.
        const int fd =
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return std::unique_ptr<ReplaceFile>(new ReplaceFile(target, temp, fd));
        if (errno != EEXIST) {
            error = reason(target, errno);
            return nullptr;
        }
    }
    error = reason(target, EEXIST);
    return nullptr;
}

ReplaceFile::~ReplaceFile() {
    discard();
}

void ReplaceFile::discard() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(temp_.c_str());
}

bool ReplaceFile::commit(std::span<const std::uint8_t> bytes, std::string& error) {
    if (fd_ < 0) {
        error = "cannot write " + target_.string() + ": already written or abandoned";
        return false;
    }
    auto fail = [&](int err) {
        error = reason(target_, err);
        discard();
        return false;
    };
    const std::uint8_t* at = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, at, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        at += n;
        left -= static_cast<std::size_t>(n);
    }
    // On disk before the name points at it; close reports what delayed writes could not do.
    if (::fsync(fd_) != 0) return fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp_.c_str());
        error = reason(target_, err);
        return false;
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp_.c_str());
        error = reason(target_, err);
        return false;
    }
    return true;
}

}  // namespace eng
