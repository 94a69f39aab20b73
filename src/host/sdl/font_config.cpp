/*
 * Turns a text list of "face = path" lines into a font table, laid over a table of defaults. The
 * file is read whole, then split line by line; each accepted path is collected under the index of
 * its face in the defaults, and the collected lists are merged in at the end. A bad line costs one
 * warning and nothing else, so the result has the same faces, ids and order as the defaults.
 */
#include "host/sdl/font_config.h"

#include <algorithm>
#include <string>

#include "engine/log.h"
#include "host/files/read_file.h"

namespace eng {

namespace {
std::string_view trim(std::string_view s) {
    // '\r' counts as blank so that lines ending in "\r\n" leave no stray byte on the path.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool same_label(std::string_view a, std::string_view b) {
    // The sizes must be compared first: this form of std::equal reads as many characters from b as
    // a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

// What is wrong with a file name, or empty when it will do.
std::string path_problem(std::string_view path) {
    if (path.empty()) return "no file named";
    if (path.front() != '/') return "not an absolute path";
    if (path.size() > 4096) return "a path longer than any file's";
    // Without the cast, bytes of UTF-8 names would be negative where char is signed and be refused
    // as control characters.
    if (std::any_of(path.begin(), path.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return "control characters in the path";
    return {};
}
}  // namespace

FontTable apply_font_config(const FontTable& defaults, std::string_view text,
                            std::string_view source) {
    std::vector<std::vector<std::string>> given(defaults.size());
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        // The last line may lack a newline; clearing the text then ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++number;
        const std::string_view line = trim(raw);
        if (line.empty() || line.front() == '#') continue;
        const auto pass_over = [&](const std::string& why) {
            log_warning(std::string(source) + " line " + std::to_string(number) + ": " + why +
                        "; passed over");
        };
        // The first '=' splits the line, so "Title = /f/a=b.ttf" gives the path "/f/a=b.ttf".
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            pass_over("no '=' between a face and its file");
            continue;
        }
        const std::string_view label = trim(line.substr(0, eq));
        const std::string_view path = trim(line.substr(eq + 1));
        const auto face = std::find_if(defaults.begin(), defaults.end(), [&](const FontFace& f) {
            return same_label(f.label, label);
        });
        if (face == defaults.end()) {
            std::string known;
            for (const FontFace& f : defaults)
                known += (known.empty() ? "" : ", ") + f.label;
            pass_over("no face is called '" + std::string(label.substr(0, 40)) + "' (there are " +
                      known + ")");
            continue;
        }
        if (std::string why = path_problem(path); !why.empty()) {
            pass_over(why);
            continue;
        }
        // Several lines for one face add up, tried in the order written.
        given[static_cast<std::size_t>(face - defaults.begin())].emplace_back(path);
    }
    FontTable table = defaults;
    // Given /a and /b over defaults /b and /c, a face ends with /a, /b, /c. Faces without a given
    // path keep their defaults.
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (given[i].empty()) continue;
        // The program's own files stay behind the given ones, so a wrong path still shows text.
        for (const std::string& file : defaults[i].files)
            if (std::find(given[i].begin(), given[i].end(), file) == given[i].end())
                given[i].push_back(file);
        table[i].files = std::move(given[i]);
    }
    return table;
}

FontTable load_font_config(const FontTable& defaults, const std::filesystem::path& file) {
    const FileRead read = read_regular_file(file, {.max_bytes = kMaxFontConfigBytes});
    // Having no list is normal, so it passes without a warning.
    if (read.problem == FileRead::Problem::missing) return defaults;
    if (!read) {
        log_warning("Font list: " + read.error + "; the built-in fonts are used");
        return defaults;
    }
    return apply_font_config(defaults, read.bytes, file.filename().string());
}

}  // namespace eng
