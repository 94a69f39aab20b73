// The slot file: what it keeps, the damage it catches, and which files count as a slot's versions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/desktop/slot_file.h"
#include "host/files/replace_file.h"
#include "sqlite/test_dir.h"

namespace eng {
namespace {

// The description holds a newline, a backslash and a carriage return, and the payload a newline
// and a zero byte, so a format that breaks lines without escaping or stops at zero loses something
// the test can see. The two times differ by one millisecond, so swapping them or rounding to
// seconds shows too.
SlotFile Sample() {
    return {.name = "TessarooBestScore",
            .description = "Saved game at 12/24/26 05:30:00\nback\\slash\r",
            .played = std::chrono::milliseconds(1798089954509),
            .modified = std::chrono::milliseconds(1798089954510),
            .payload = {'1', '2', '3', '4', '\n', 0}};
}

TEST(SlotFile, KeepsPayloadAndMetadataExactly) {
    const auto bytes = format_slot_file(Sample());
    std::string error;
    auto back = parse_slot_file(bytes, error);
    // Stops the test here on failure, because the lines below read through the result.
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->name, Sample().name);
    EXPECT_EQ(back->description, Sample().description);
    EXPECT_EQ(back->played, Sample().played);
    EXPECT_EQ(back->modified, Sample().modified);
    EXPECT_EQ(back->payload, Sample().payload);
}

TEST(SlotFile, EveryCutAndEveryChangedByteIsCaught) {
    const auto bytes = format_slot_file(Sample());
    std::string error;
    // Tries every prefix from the empty file up to one byte short; the full length is left out
    // because that file is valid.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::span<const std::uint8_t> cut(bytes.data(), n);
        EXPECT_FALSE(parse_slot_file(cut, error)) << "cut to " << n << " bytes";
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto edited = bytes;
        // Flipping the lowest bit always changes the byte, and often into one just as plausible:
        // the digit 4 becomes 5. Checking the syntax alone would let such an edit through. Each
        // round starts from a fresh copy, so exactly one byte is wrong.
        edited[i] ^= 0x01;
        EXPECT_FALSE(parse_slot_file(edited, error)) << "byte " << i << " changed";
    }
    auto longer = bytes;
    longer.push_back('x');
    EXPECT_FALSE(parse_slot_file(longer, error));
}

TEST(SlotFile, VersionsAreTheOwnFileAndSyncToolsConflictCopies) {
    struct Case {
        const char* file;
        bool version;
    };
    const Case cases[] = {
        {"TessarooBestScore.slot", true},
        {"TessarooBestScore (conflicted copy 2026-12-24).slot", true},
        {"TessarooBestScore.sync-conflict-20261224-101010-ABCDEFG.slot", true},
        {"TessarooBestScore (1).slot", true},
        {"TessarooBestScore_conflict.slot", true},
        {"TessarooBestScore-2.slot", true},  // its name line decides
        {"TessarooBestScoreX.slot", false},
        {"TessarooBestScore.slot.bak", false},
        {"TessarooBestScore", false},
        {".TessarooBestScore.slot.tmp-1a2b", false},  // a write in progress
        {"Other.slot", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_slot_version_name(c.file, "TessarooBestScore"), c.version) << c.file;
}

TEST(SlotFile, TemporariesAreKnownByTheNameASaveGivesThemOnly) {
    struct Case {
        const char* file;
        std::optional<long> process;
    };
    // The process is read after the last ".slot.tmp-", so the third name gives 3 and not 1. The
    // second number must be present but is not returned. What stands before the marker must itself
    // be a valid slot name, which rules out the empty one and "a b", and a process number with a
    // leading zero is refused.
    const Case cases[] = {
        {".TessarooBestScore.slot.tmp-4242-3141592653", 4242},
        {".Other.slot.tmp-7-0", 7},
        {".a.slot.tmp-1-2.slot.tmp-3-4", 3},  // a slot may have ".slot.tmp-" in its name
        {"TessarooBestScore.slot.tmp-4242-1", std::nullopt},  // not hidden
        {".TessarooBestScore.slot.tmp-4242", std::nullopt},
        {".TessarooBestScore.slot.tmp-4242-", std::nullopt},
        {".TessarooBestScore.slot.tmp-draft-1", std::nullopt},
        {".TessarooBestScore.slot.tmp-04242-1", std::nullopt},
        {".TessarooBestScore.slot.tmp-4242-1.bak", std::nullopt},
        {".TessarooBestScore.tmp-4242-1", std::nullopt},
        {".slot.tmp-4242-1", std::nullopt},
        {".a b.slot.tmp-4242-1", std::nullopt},
        {".TessarooBestScore.slot", std::nullopt},
        {".sync-state.tmp-1-2", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(slot_temporary_process(c.file), c.process) << c.file;

    // The name is the one a save really writes.
    ::test::TestDir dir;
    std::string error;
    // The save is begun but not finished, so the directory holds its temporary and nothing else.
    // This ties the parser to the writer: changing the name in one without the other fails here.
    auto file = ReplaceFile::begin(dir / slot_file_name("TessarooBestScore"), error);
    ASSERT_TRUE(file) << error;
    int temporaries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++temporaries;
        EXPECT_EQ(slot_temporary_process(entry.path().filename().string()), long{getpid()})
            << entry.path();
    }
    // Without this count an empty directory would pass, since the loop above would check nothing.
    EXPECT_EQ(temporaries, 1);
}

TEST(SlotFile, OnlyPlainNamesAreSlotNames) {
    for (const char* good : {"TessarooBestScore", "a", "slot-1.v2"})
        EXPECT_TRUE(valid_slot_name(good)) << good;
    for (const char* bad : {"", ".hidden", "../up", "a/b", "a b", "ä"})
        EXPECT_FALSE(valid_slot_name(bad)) << bad;
    // The letter "a" passes on its own above, so here the length alone is the reason for refusal.
    EXPECT_FALSE(valid_slot_name(std::string(101, 'a')));
}

}  // namespace
}  // namespace eng
