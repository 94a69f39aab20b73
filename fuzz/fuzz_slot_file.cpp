// A slot file from the cloud folder, as a sync tool or a hand may have left it: read whole or
// refused, never a crash; and whatever reads back writes out to the very same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "host/desktop/slot_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto slot = eng::parse_slot_file(std::span(data, size), error);
    if (!slot) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (slot->payload.size() > eng::kSlotPayloadLimit ||
        slot->description.size() > eng::kSlotDescriptionLimit || !eng::valid_slot_name(slot->name))
        std::abort();
    const auto again = eng::format_slot_file(*slot);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
    return 0;
}
