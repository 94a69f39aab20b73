#pragma once
// Seam to the files the game keeps in its data folder (the sister games' pictures): where a
// plainly named file lives there, a file replaced whole, the files there and one removed. A run
// without a data folder keeps nothing: every name has no place and every write fails.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class DataFiles {
  public:
    virtual ~DataFiles() = default;
    // folder/name for a plain name; empty when there is no folder, or the name could reach
    // outside it (that is logged).
    virtual std::filesystem::path path(std::string_view name) const = 0;
    // The file written whole, or left as it was with `error` saying why.
    virtual bool replace(std::string_view name, std::span<const std::uint8_t> bytes,
                         std::string& error) = 0;
    // The names of the plain files in the folder, in no order: no folders, no links, nothing
    // whose name path() would not take.
    virtual std::vector<std::string> names() const = 0;
    // The plain file of that name removed; false with `error` saying why (a folder or a link of
    // that name is left alone).
    virtual bool remove(std::string_view name, std::string& error) = 0;
};

// No data folder.
class NoDataFiles final : public DataFiles {
  public:
    std::filesystem::path path(std::string_view) const override { return {}; }
    bool replace(std::string_view, std::span<const std::uint8_t>, std::string& error) override {
        error = "no data folder";
        return false;
    }
    std::vector<std::string> names() const override { return {}; }
    bool remove(std::string_view, std::string& error) override {
        error = "no data folder";
        return false;
    }
};

}  // namespace eng
