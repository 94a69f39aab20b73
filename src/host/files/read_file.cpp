/*
 * Opens a path once, checks what the open descriptor refers to, and then either reads it whole or
 * stops before the first byte. Both public functions run the same path through open_checked and
 * differ only in its last argument. Every refusal is built by failed, so a caller sees a problem
 * kind with matching texts and no partial bytes.
 */
#include "host/files/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/files/owned_fd.h"

namespace eng {
namespace fs = std::filesystem;

namespace {

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a plain file";
}

FileRead failed(const fs::path& path, FileRead::Problem problem, std::string reason) {
    FileRead r;
    r.problem = problem;
    // Joined before the move on the next line, which leaves `reason` unspecified.
    r.error = path.string() + " " + reason;
    r.reason = std::move(reason);
    return r;
}

FileRead open_checked(const fs::path& path, const ReadLimits& limits, bool read) {
    // O_NONBLOCK: opening a FIFO for reading waits for a writer without it. It changes nothing
    // for the regular file that is all we go on to read.
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (!limits.follow_links) flags |= O_NOFOLLOW;
    const OwnedFd fd(::open(path.c_str(), flags));
    if (fd.get() < 0) {
        // Kept at once, since building the message may call something that changes errno.
        const int err = errno;
        if (err == ENOENT) return failed(path, FileRead::Problem::missing, "is missing");
        // When links are followed, ELOOP means a chain that loops or is too long, so it is
        // reported below with the system's text.
        if (err == ELOOP && !limits.follow_links)
            return failed(path, FileRead::Problem::not_regular, "is a symbolic link, not a file");
        return failed(path, FileRead::Problem::unreadable,
                      std::string("cannot be read (") + std::strerror(err) + ")");
    }
    struct stat st {};
    // Asked of the descriptor, not the path, so the file checked is the one read even if the name
    // is replaced meanwhile.
    if (::fstat(fd.get(), &st) != 0) {
        const int err = errno;
        return failed(path, FileRead::Problem::unreadable,
                      std::string("cannot be read (") + std::strerror(err) + ")");
    }
    if (!S_ISREG(st.st_mode))
        return failed(path, FileRead::Problem::not_regular,
                      std::string("is ") + kind_of(st.st_mode) + ", not a file");
    const auto too_large = [&] {
        return failed(
            path, FileRead::Problem::too_large,
            "is larger than the " + std::to_string(limits.max_bytes) + " bytes it may be");
    };
    if (static_cast<std::uintmax_t>(st.st_size) > limits.max_bytes) return too_large();
    FileRead r;
    if (!read) return r;
    // Up to one byte past the bound, so a file that grew since fstat is still caught.
    r.bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t have = 0;
    for (;;) {
        // A 10-byte file gets an 11-byte buffer, so the read returning 0 ends the loop. If it has
        // grown to fill all 11, a limit of 10 refuses it, while a limit of 100 enlarges the buffer
        // to min(101, 4118) = 101.
        if (have == r.bytes.size()) {
            if (have > limits.max_bytes) return too_large();
            r.bytes.resize(std::min<std::uintmax_t>(limits.max_bytes + 1, have * 2 + 4096));
        }
        const ssize_t n = ::read(fd.get(), r.bytes.data() + have, r.bytes.size() - have);
        if (n < 0) {
            const int err = errno;
            if (err == EINTR) continue;
            return failed(path, FileRead::Problem::unreadable,
                          std::string("cannot be read (") + std::strerror(err) + ")");
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    if (have > limits.max_bytes) return too_large();
    // Drops the spare room, and also covers a file that shrank after fstat.
    r.bytes.resize(have);
    return r;
}

}  // namespace

FileRead read_regular_file(const fs::path& path, const ReadLimits& limits) {
    return open_checked(path, limits, true);
}

FileRead check_regular_file(const fs::path& path, const ReadLimits& limits) {
    return open_checked(path, limits, false);
}

}  // namespace eng
