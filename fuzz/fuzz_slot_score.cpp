// A cloud slot's text as a best score against its rule: decimal digits only, and a value an int
// holds; anything else is no score.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/services/cloud_save.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    bool digits = !text.empty();
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            digits = false;
            break;
        }
        if (value <= INT_MAX) value = value * 10 + (c - '0');
    }
    const bool fits = digits && value <= INT_MAX;
    const auto got = tess::CGoogleplayGameServiceManager::ParseBestScore(text);
    if (got.has_value() != fits) std::abort();
    if (got && *got != value) std::abort();
    return 0;
}
