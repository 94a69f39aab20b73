#pragma once
// A file read by a name that came from outside (an option, a variable, a list of fonts): only a
// regular file of a bounded size, and found out without blocking, so a FIFO, a device or a
// folder named by mistake gets a clear line instead of a start that hangs.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace eng {

struct ReadLimits {
    std::uintmax_t max_bytes = 0;
    // Off for files in the game's own folder, where nothing of ours is a link.
    bool follow_links = true;
};

struct FileRead {
    enum class Problem { none, missing, not_regular, too_large, unreadable };
    Problem problem = Problem::none;
    std::string reason;  // "is a FIFO, not a file" and the like; empty when read
    std::string error;   // the path, then the reason
    std::string bytes;   // the whole file when read; empty when only checked

    explicit operator bool() const { return problem == Problem::none; }
    std::span<const std::uint8_t> data() const {
        return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    }
};

// The whole file, or why not.
FileRead read_regular_file(const std::filesystem::path& path, const ReadLimits& limits);

// The same checks with no byte read, for a library that opens the file by its name itself.
FileRead check_regular_file(const std::filesystem::path& path, const ReadLimits& limits);

}  // namespace eng
