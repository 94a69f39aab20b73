#pragma once
// A file replaced whole or not at all. The bytes go to a temporary file beside the target, are
// flushed to disk, and only then renamed over it: a full disk or a crash leaves the old file (or
// none) and never a cut-off one. Errors carry the system's reason.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace eng {

class ReplaceFile {
  public:
    // Makes the temporary file now, so a path that cannot be written fails before any work is
    // done. Null with `error` set ("cannot write <target>: <reason>") on failure.
    static std::unique_ptr<ReplaceFile> begin(const std::filesystem::path& target,
                                              std::string& error);
    ~ReplaceFile();  // removes the temporary file unless commit succeeded
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    // Writes `bytes` to the temporary file, flushes it and renames it over the target. Once only.
    bool commit(std::span<const std::uint8_t> bytes, std::string& error);
    const std::filesystem::path& target() const { return target_; }

  private:
    ReplaceFile(std::filesystem::path target, std::filesystem::path temp, int fd)
        : target_(std::move(target)), temp_(std::move(temp)), fd_(fd) {}
    void discard();

    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
};

}  // namespace eng
