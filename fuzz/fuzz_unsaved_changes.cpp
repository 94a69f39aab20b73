// The list of preference changes kept from the last run, as any bytes on disk may hold it: reading
// never crashes, and whatever reads well is written out and read back to the very same changes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/sqlite/unsaved_changes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const eng::unsaved::reading first = eng::unsaved::read(text);
    if (first.why.empty() != (first.bad == 0) && !first.why.starts_with("it is not")) std::abort();
    const std::string again = eng::unsaved::text_of(first.kept);
    const eng::unsaved::reading second = eng::unsaved::read(again);
    if (!second.why.empty() || second.bad != 0 || second.kept != first.kept) std::abort();
    if (eng::unsaved::text_of(second.kept) != again) std::abort();
    return 0;
}
