/*
 * Maps plain names onto files in one folder. Replacing and removing first turn the name into a
 * path, and an empty path ends the call with an error before the disk is touched.
 */
#include "host/files/folder_files.h"

#include <system_error>

#include "host/files/data_dir.h"
#include "host/files/replace_file.h"

namespace eng {

std::filesystem::path FolderDataFiles::path(std::string_view name) const {
    if (folder_.empty()) return {};
    return data_file(folder_, name);
}

bool FolderDataFiles::replace(std::string_view name, std::span<const std::uint8_t> bytes,
                              std::string& error) {
    const std::filesystem::path target = path(name);
    if (target.empty()) {
        error = "no place for " + std::string(name) + " in the data folder";
        return false;
    }
    auto file = ReplaceFile::begin(target, error);
    // A null file stops here, so commit runs only on a replacement that has begun.
    return file && file->commit(bytes, error);
}

// Listing and removing: only plain files, seen without following links, so neither ever acts on
// anything a link or a folder in the data folder leads to.

std::vector<std::string> FolderDataFiles::names() const {
    std::vector<std::string> out;
    if (folder_.empty()) return out;
    std::error_code ec;
    // Errors end the loop instead of throwing: an unreadable folder gives an empty list.
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // data_file refuses such names, "a..b" included, so a listed one could not be opened.
        if (name.find('\\') != std::string::npos || name.find("..") != std::string::npos) continue;
        // Kept apart from ec, so one entry's failed status does not end the listing.
        std::error_code kind;
        if (it->symlink_status(kind).type() == std::filesystem::file_type::regular)
            out.push_back(name);
    }
    return out;
}

bool FolderDataFiles::remove(std::string_view name, std::string& error) {
    const std::filesystem::path target = path(name);
    if (target.empty()) {
        error = "no place for " + std::string(name) + " in the data folder";
        return false;
    }
    std::error_code ec;
    // A missing file also stops here, as its type is not_found.
    if (std::filesystem::symlink_status(target, ec).type() != std::filesystem::file_type::regular) {
        error = std::string(name) + " is not a plain file";
        return false;
    }
    if (!std::filesystem::remove(target, ec)) {
        error = ec ? ec.message() : std::string(name) + " is gone already";
        return false;
    }
    return true;
}

}  // namespace eng
