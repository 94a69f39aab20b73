/*
 * Turns a map of pending preference changes into lines of text and back. Writing and reading share
 * one header and one set of escape rules, so a change to either must suit both directions. Reading
 * checks the header first, then splits each line at its tabs and files it under its key. A bad
 * line is counted and passed over, so the lines around it still count.
 */
#include "host/sqlite/unsaved_changes.h"

#include <charconv>
#include <vector>

#include "host/files/escaped_text.h"

namespace eng::unsaved {

namespace {
constexpr std::string_view header = "prefs unsaved 1";
// Reading takes only what writing gives, so a file read back writes out to the same bytes.
constexpr LineEscapes escapes{.tabs = true, .own_form_only = true};

// Empty fields are kept: a line ending in a tab yields an empty last field, and an empty line
// yields one empty field, so callers can rely on f[0].
std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> out;
    for (std::size_t from = 0;;) {
        const std::size_t tab = line.find('\t', from);
        out.push_back(line.substr(from, tab == std::string_view::npos ? tab : tab - from));
        if (tab == std::string_view::npos) return out;
        from = tab + 1;
    }
}

// One line into `kept`; false when it is not a line this file holds.
bool take_line(std::string_view line, changes& kept) {
    const auto f = fields_of(line);
    std::string key;
    // Splitting comes before unescaping, so a tab escaped inside a key cannot shift the fields.
    if (f.size() < 2 || f[0].size() != 1 || f[1].empty() || !unescape_line(f[1], escapes, key))
        return false;
    switch (f[0][0]) {
        case 'i': {
            if (f.size() != 3 || f[2].empty()) return false;
            int value = 0;
            const char* last = f[2].data() + f[2].size();
            const auto [end, ec] = std::from_chars(f[2].data(), last, value);
            // The number must fill the field: "12x" stops early at x, and a value too big for int
            // sets ec.
            if (ec != std::errc{} || end != last) return false;
            // A later line for the same key replaces the earlier one, whatever its kind.
            kept.insert_or_assign(std::move(key), value);
            return true;
        }
        case 's': {
            std::string value;
            if (f.size() != 3 || !unescape_line(f[2], escapes, value)) return false;
            kept.insert_or_assign(std::move(key), std::move(value));
            return true;
        }
        case 'd':
            if (f.size() != 2) return false;
            kept.insert_or_assign(std::move(key), std::monostate{});
            return true;
        default:
            return false;
    }
}
}  // namespace

std::string text_of(const changes& kept) {
    std::string out(header);
    out += '\n';
    for (const auto& [key, to] : kept) {
        const char kind = std::holds_alternative<int>(to)           ? 'i'
                          : std::holds_alternative<std::string>(to) ? 's'
                                                                    : 'd';
        out += kind;
        out += '\t';
        out += escape_line(key, escapes);
        if (const int* i = std::get_if<int>(&to)) out += '\t' + std::to_string(*i);
        if (const auto* s = std::get_if<std::string>(&to)) out += '\t' + escape_line(*s, escapes);
        out += '\n';
    }
    return out;
}

reading read(std::string_view text) {
    reading r;
    const std::size_t first = text.find('\n');
    if (first == std::string_view::npos || text.substr(0, first) != header) {
        // Here bad stays 0, so only why tells a refused file from an empty list.
        r.why = "it is not a list of kept changes";
        return r;
    }
    int number = 1;
    for (std::size_t from = first + 1; from < text.size(); ++number) {
        const std::size_t end = text.find('\n', from);
        // The writer ends every line; one without its end was cut short.
        const bool whole = end != std::string_view::npos;
        const std::string_view line = text.substr(from, whole ? end - from : text.size() - from);
        from = whole ? end + 1 : text.size();
        // An unended line is refused even if it parses, since a final 12 may be the start of 120.
        if (whole && take_line(line, r.kept)) continue;
        // Only the first problem sets why; number starts at 1 after the header, hence the + 1.
        if (r.bad++ == 0)
            r.why = "line " + std::to_string(number + 1) +
                    (whole ? " cannot be read" : " is cut short");
    }
    return r;
}

}  // namespace eng::unsaved
