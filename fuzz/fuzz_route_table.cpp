// The routing-table readers on any text: they never fail, and what they name is an interface
// that could carry a default route (a name without spaces, never loopback, each once).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/desktop/reachability.h"

namespace {
void Check(const std::vector<std::string>& ifaces, int malformed) {
    if (malformed < 0) std::abort();
    for (std::size_t i = 0; i < ifaces.size(); ++i) {
        const std::string& name = ifaces[i];
        if (name.empty() || name == "lo") std::abort();
        if (name.find_first_of(" \t\n") != std::string::npos) std::abort();
        if (std::find(ifaces.begin() + static_cast<std::ptrdiff_t>(i) + 1, ifaces.end(), name) !=
            ifaces.end())
            std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view table(reinterpret_cast<const char*>(data), size);
    int malformed = -1;
    Check(eng::default_route_interfaces_v4(table, &malformed), malformed);
    malformed = -1;
    Check(eng::default_route_interfaces_v6(table, &malformed), malformed);
    return 0;
}
