// TryParseInt against the rule it states: surrounding white space and one sign allowed, then
// digits that fit in 32 bits; anything else is the caller's default.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/records/extention_methods.h"

namespace {
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// nullopt-like: false when the text holds no valid int.
bool expected_value(std::string_view s, int& out) {
    while (!s.empty() && is_space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_space(s.back()))
        s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-') return false;
    }
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && ptr == s.data() + s.size();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    int want = 0;
    const bool valid = expected_value(text, want);
    // Two defaults tell "the text said -1" from "fell back to -1".
    for (int fallback : {-1, 12345}) {
        const int got = tess::ExtentionMethods::TryParseInt(text, fallback);
        if (got != (valid ? want : fallback)) std::abort();
    }
    if (tess::ExtentionMethods::TryParseInt(std::nullopt, 7) != 7) std::abort();
    return 0;
}
