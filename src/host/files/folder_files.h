#pragma once
// The data-files seam on a folder of this machine: safe names inside it, written whole.
#include <filesystem>

#include "seams/data_files.h"

namespace eng {

class FolderDataFiles final : public DataFiles {
  public:
    // An empty folder keeps nothing, as NoDataFiles.
    explicit FolderDataFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}
    std::filesystem::path path(std::string_view name) const override;
    bool replace(std::string_view name, std::span<const std::uint8_t> bytes,
                 std::string& error) override;
    std::vector<std::string> names() const override;
    bool remove(std::string_view name, std::string& error) override;

  private:
    std::filesystem::path folder_;
};

}  // namespace eng
