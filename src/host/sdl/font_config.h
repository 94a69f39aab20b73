#pragma once
// Where the faces behind the font ids live, as a small text file beside the art, so a system
// whose fonts sit elsewhere can point the game at them without a rebuild:
//
//   # comment
//   display = /usr/share/fonts/opentype/roboto/slab/RobotoSlab-Bold.otf
//   display = /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
//   Korean = /usr/share/fonts/truetype/nanum/NanumGothicBold.ttf
//
// Each line gives one file for the face of that label (any case); a face's files are tried in the
// order given, then the program's own list for it. A line that names no known face, gives no
// absolute path or cannot be read is logged and passed over; a face the file does not mention
// keeps the program's list.
#include <filesystem>
#include <string_view>

#include "host/sdl/desktop.h"

namespace eng {

// `source` names the text in log lines ("fonts.conf").
FontTable apply_font_config(const FontTable& defaults, std::string_view text,
                            std::string_view source);

// The file's table, or `defaults` when there is no such file (quietly) or it cannot be read or
// is far larger than any font list (with a log line).
FontTable load_font_config(const FontTable& defaults, const std::filesystem::path& file);
inline constexpr std::size_t kMaxFontConfigBytes = 64 * 1024;

}  // namespace eng
