#pragma once
// One saved-game slot as one file in the cloud folder: a few header lines, the payload, and a
// check line over everything before it, so a file cut short by a sync tool or edited by hand is
// caught instead of read as a score.
//
//   tessaroo-slot 1
//   name TessarooBestScore
//   description Saved game at 12/24/26 05:30:00     (\\, \n and \r escaped)
//   played 1798000000041                            (the version: the higher, the newer)
//   modified 1798000000000                          (milliseconds since 1970)
//   size 4
//   <size payload bytes>
//   check 1a2b3c4d                                  (CRC-32 of all the bytes above, lowercase hex)
//
// Versions of a slot: "<name>.slot" is the slot's own file; a sync tool's conflict copy keeps the
// name and adds to it after a space, '.', '_', '-', '(' or '~' before ".slot":
//   TessarooBestScore (conflicted copy 2026-12-24).slot
//   TessarooBestScore.sync-conflict-20261224-101010-ABCDEFG.slot
// Only a file whose own "name" line names the slot counts, so "TessarooBestScore-2.slot" holding
// another slot is that slot's, not a copy of this one. Hidden files (a write in progress) never
// count.
//
// A write in progress is ReplaceFile's temporary beside the slot's own file,
//   .TessarooBestScore.slot.tmp-<process id>-<random number>
// which a save killed half-way leaves behind.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// A best score is a few digits and its file some 150 bytes; 64 KiB leaves room for any slot a
// game of this size keeps and stops a stray large file from being read whole.
inline constexpr std::size_t kSlotFileLimit = 64 * 1024;
inline constexpr std::size_t kSlotDescriptionLimit = 1024;
inline constexpr std::size_t kSlotPayloadLimit = 60 * 1024;
// Every slot the game may write stays readable: the header lines, a description whose every
// character is escaped, the check line.
static_assert(kSlotPayloadLimit + 2 * kSlotDescriptionLimit + 512 <= kSlotFileLimit);

struct SlotFile {
    std::string name;
    std::string description;
    std::chrono::milliseconds played{0};
    std::chrono::milliseconds modified{0};  // since 1970
    std::vector<std::uint8_t> payload;
};

// A slot name that is safe as a file name: 1 to 100 of letters, digits, '_', '-' and '.', not
// starting with '.'.
bool valid_slot_name(std::string_view name);

std::vector<std::uint8_t> format_slot_file(const SlotFile& slot);
// Null with `error` saying what is wrong ("cut short", "check does not match", ...).
std::optional<SlotFile> parse_slot_file(std::span<const std::uint8_t> bytes, std::string& error);

// Whether a file name in the folder may hold a version of `slot` (see above).
bool is_slot_version_name(std::string_view filename, std::string_view slot);
// The slot a file name may belong to, for listing: its own file's stem, or empty.
bool is_slot_file_name(std::string_view filename);
std::string slot_file_name(std::string_view slot);
// The process id in the name of a slot file's temporary (see above), or nullopt for any other
// name.
std::optional<long> slot_temporary_process(std::string_view filename);

std::uint32_t crc32(std::span<const std::uint8_t> bytes);

}  // namespace eng
