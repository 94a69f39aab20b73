// ParseCellName against its rule: split at every '_', read the second and third parts as
// numbers; no cell unless both hold a number other than -1.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "game/records/extention_methods.h"
#include "game/rules/block.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t cut = name.find('_', start);
        parts.push_back(name.substr(start, cut == std::string_view::npos ? cut : cut - start));
        if (cut == std::string_view::npos) break;
        start = cut + 1;
    }
    std::optional<std::pair<int, int>> want;
    if (parts.size() >= 3) {
        const int row = tess::ExtentionMethods::TryParseInt(parts[1], -1);
        const int column = tess::ExtentionMethods::TryParseInt(parts[2], -1);
        if (row != -1 && column != -1) want = std::make_pair(row, column);
    }
    if (tess::ParseCellName(name) != want) std::abort();
    return 0;
}
