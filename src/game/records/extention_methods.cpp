/*
 * Reads a decimal int from text without throwing: it trims, takes one sign, then gathers digits in
 * 64 bits, and every failure returns the caller's default.
 */
#include "game/records/extention_methods.h"

#include <cstdint>
#include <limits>

namespace tess {

namespace {
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
}  // namespace

int ExtentionMethods::TryParseInt(std::optional<std::string_view> text, int defaultValue) {
    if (!text) return defaultValue;
    std::string_view s = *text;
    while (!s.empty() && is_space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_space(s.back()))
        s.remove_suffix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Blank text or a lone sign ends here; the digit loop would make it 0.
    if (s.empty()) return defaultValue;
    std::int64_t value = 0;
    // 2147483648, one past the int maximum, because it is valid after a minus sign; without one,
    // the range check below rejects it.
    constexpr std::int64_t limit = static_cast<std::int64_t>(std::numeric_limits<int>::max()) + 1;
    for (char c : s) {
        if (c < '0' || c > '9') return defaultValue;
        value = value * 10 + (c - '0');
        if (value > limit) return defaultValue;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return defaultValue;
    return static_cast<int>(value);
}

}  // namespace tess
