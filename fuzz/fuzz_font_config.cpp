// The font list beside the art, as any text: the table that comes out has the program's faces
// with their ids, every file an absolute path without control characters, and the program's own
// files still in each list.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/sdl/font_config.h"

namespace {
const eng::FontTable kDefaults = {{.id = 0, .label = "display", .files = {"/a.otf", "/b.ttf"}},
                                  {.id = 3, .label = "Korean", .files = {"/k.ttf"}}};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const eng::FontTable t = eng::apply_font_config(kDefaults, text, "fonts.conf");
    if (t.size() != kDefaults.size()) std::abort();
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].id != kDefaults[i].id || t[i].label != kDefaults[i].label) std::abort();
        for (const std::string& f : t[i].files)
            if (f.empty() || f.front() != '/' || std::any_of(f.begin(), f.end(), [](char c) {
                    return static_cast<unsigned char>(c) < 0x20;
                }))
                std::abort();
        for (const std::string& f : kDefaults[i].files)
            if (std::find(t[i].files.begin(), t[i].files.end(), f) == t[i].files.end())
                std::abort();
    }
    return 0;
}
