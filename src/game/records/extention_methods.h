#pragma once
#include <optional>
#include <string_view>

namespace tess {

struct ExtentionMethods {
    // The integer the text holds (surrounding white space and one leading sign allowed), or
    // defaultValue when the text is absent or holds no valid 32-bit integer.
    static int TryParseInt(std::optional<std::string_view> text, int defaultValue);
};

}  // namespace tess
