// The escapes of the slot file's description and of the text store's fields: the one reader and
// writer, set differently by each format. Where the two differ (tabs, a raw '\r') is what keeps
// files already on disk reading back as they did.
#include "host/files/escaped_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using eng::LineEscapes;

constexpr LineEscapes kSlot{.own_form_only = true};
constexpr LineEscapes kStore{.tabs = true};

std::optional<std::string> Read(std::string_view line, LineEscapes rules) {
    std::string out = "left over from the line before";
    if (!eng::unescape_line(line, rules, out)) return std::nullopt;
    return out;
}

TEST(EscapedText, EachFormatWritesItsOwnEscapesAndReadsThemBack) {
    struct Case {
        std::string text, slot, store;
    };
    const Case cases[] = {
        {"", "", ""},
        {"Saved game at 12/24/26", "Saved game at 12/24/26", "Saved game at 12/24/26"},
        {"back\\slash", "back\\\\slash", "back\\\\slash"},
        {"two\nlines\r", "two\\nlines\\r", "two\\nlines\\r"},
        {"a\tb", "a\tb", "a\\tb"},  // the slot's line has no fields
        {"\\n is not a newline", "\\\\n is not a newline", "\\\\n is not a newline"},
        {"\\\t\n\r", "\\\\\t\\n\\r", "\\\\\\t\\n\\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(eng::escape_line(c.text, kSlot), c.slot);
        EXPECT_EQ(eng::escape_line(c.text, kStore), c.store);
        EXPECT_EQ(Read(c.slot, kSlot), c.text);
        EXPECT_EQ(Read(c.store, kStore), c.text);
    }
}

TEST(EscapedText, WhatEachFormatReadsOrRefuses) {
    struct Case {
        std::string line;
        std::optional<std::string> slot, store;
    };
    const Case cases[] = {
        {"a\\tb", std::nullopt, "a\tb"},  // the slot never writes "\t"
        {"a\rb", std::nullopt, "a\rb"},   // a raw '\r' would not write back the same
        {"a\tb", "a\tb", "a\tb"},
        {"cut\\", std::nullopt, std::nullopt},
        {"\\q", std::nullopt, std::nullopt},
        {"\\", std::nullopt, std::nullopt},
        {"\\\\", "\\", "\\"},
        {"\\\\n", "\\n", "\\n"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.line));
        EXPECT_EQ(Read(c.line, kSlot), c.slot);
        EXPECT_EQ(Read(c.line, kStore), c.store);
    }
}

}  // namespace
