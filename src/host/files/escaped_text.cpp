/*
 * Escapes and unescapes text one byte at a time against a single table, of which the caller's
 * rules pick the first three or four entries. Text written with tabs escaped is therefore refused
 * when read without them.
 */
#include "host/files/escaped_text.h"

#include <span>

namespace eng {

namespace {

struct Escape {
    char raw;
    char letter;
};
// The tab last: formats without it take the first three.
constexpr Escape kEscapes[] = {{'\\', '\\'}, {'\n', 'n'}, {'\r', 'r'}, {'\t', 't'}};

std::span<const Escape> EscapesOf(LineEscapes rules) {
    return std::span(kEscapes).first(rules.tabs ? 4 : 3);
}

}  // namespace

std::string escape_line(std::string_view text, LineEscapes rules) {
    const auto escapes = EscapesOf(rules);
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const Escape* e = nullptr;
        for (const Escape& x : escapes)
            if (x.raw == c) e = &x;
        if (e) {
            out += '\\';
            out += e->letter;
        } else {
            out += c;
        }
    }
    return out;
}

// On false, out keeps what was read before the bad spot: "ab\q" leaves "ab".
bool unescape_line(std::string_view text, LineEscapes rules, std::string& out) {
    const auto escapes = EscapesOf(rules);
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\') {
            if (rules.own_form_only)
                for (const Escape& x : escapes)
                    if (x.raw == c) return false;  // written escaped
            out += c;
            continue;
        }
        // Steps onto the letter after the backslash; a backslash that ends the text has none.
        if (++i == text.size()) return false;
        const Escape* e = nullptr;
        for (const Escape& x : escapes)
            if (x.letter == text[i]) e = &x;
        if (!e) return false;
        out += e->raw;
    }
    return true;
}

}  // namespace eng
