#pragma once
// Text kept inside one line of a line-based file: the backslash, and the characters that would
// end the line or its field, are written as a backslash and a letter ("\\", "\n", "\r", and "\t"
// where fields are split by tabs). Each format says which it escapes and how strict its reading
// is; both directions read the one table, so the two cannot drift apart.
#include <string>
#include <string_view>

namespace eng {

struct LineEscapes {
    bool tabs = false;  // '\t' as "\t" too
    // Reading takes only what writing gives: an escapable character found raw (a '\r') is
    // refused, so whatever reads back is written out to the very same bytes.
    bool own_form_only = false;
};

std::string escape_line(std::string_view text, LineEscapes rules);
// `text` as it was before escape_line; false for an escape cut short, one `rules` does not write,
// or (own_form_only) a character that it would have escaped.
bool unescape_line(std::string_view text, LineEscapes rules, std::string& out);

}  // namespace eng
