#pragma once
// The preference changes a store could not write before exit, as the small text file kept beside
// it ("<store>.unsaved") until the next start takes them in. One line per key, the latest change:
//
//   prefs unsaved 1
//   i<TAB>key<TAB>-12        an integer
//   s<TAB>key<TAB>text       a text (key and text escaped as escaped_text.h does, tabs too)
//   d<TAB>key                deleted
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace eng::unsaved {

using change = std::variant<std::monostate, int, std::string>;  // monostate: deleted
using changes = std::map<std::string, change, std::less<>>;

std::string text_of(const changes& kept);

struct reading {
    changes kept;     // every line that reads well
    int bad = 0;      // lines that do not (a line cut short counts)
    std::string why;  // the first problem, for the log; empty when the file is sound
};
// Never fails: a file that is not of this kind, or of a later version, gives nothing and a why.
reading read(std::string_view text);

}  // namespace eng::unsaved
