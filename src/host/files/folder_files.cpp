#include "host/files/folder_files.h"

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
    return file && file->commit(bytes, error);
}

}  // namespace eng
