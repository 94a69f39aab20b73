/*
 * Writes and reads one saved game as a text header, raw payload bytes and a closing CRC-32 line,
 * and recognises the file names that go with it. format_slot_file and parse_slot_file mirror each
 * other in keys, order and spelling, so a change to one needs the same change in the other. The
 * parser walks the bytes with Reader, stops with a message at the first problem it reports, and
 * compares the checksum last. valid_slot_name is the common rule for names in the header and in
 * temporary file names.
 */
#include "host/desktop/slot_file.h"

#include <array>
#include <charconv>
#include <cstdio>

#include "host/files/escaped_text.h"

namespace eng {

namespace {
constexpr std::string_view kMagic = "tessaroo-slot 1";
constexpr std::string_view kSuffix = ".slot";
// The description's line; read strictly, as the check covers the bytes as written.
constexpr LineEscapes kEscapes{.own_form_only = true};

// An entry is what its byte value leaves after eight shifts with the reflected CRC-32 polynomial,
// so that crc32 can take a whole byte per step.
std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

void Append(std::vector<std::uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

// Digits only, within the type, written the one way the game writes them (no leading zeros).
template <class T>
bool Number(std::string_view text, T& out) {
    // The largest signed 64-bit value has 19 digits; a 19-digit number above it fails in
    // from_chars. The digit test below also refuses a minus sign, which from_chars would accept
    // for a signed type.
    if (text.empty() || text.size() > 19 || (text.size() > 1 && text.front() == '0')) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), out);
    return err == std::errc() && end == text.data() + text.size();
}

// Reads "key value\n" at `pos`.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}
    // The position moves on only when the line matches. A blank must follow the key, so "names x"
    // does not pass for "name", while "description " with nothing after it gives an empty value.
    // An empty key returns the whole line.
    std::optional<std::string_view> line(std::string_view key) {
        const std::size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view l = text_.substr(pos_, end - pos_);
        if (l.substr(0, key.size()) != key) return std::nullopt;
        l.remove_prefix(key.size());
        if (!key.empty()) {
            if (l.empty() || l.front() != ' ') return std::nullopt;
            l.remove_prefix(1);
        }
        pos_ = end + 1;
        return l;
    }
    std::size_t pos() const { return pos_; }
    // Does not check the length: the caller must already know that n bytes remain.
    void skip(std::size_t n) { pos_ += n; }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};
}  // namespace

// Starts from all ones and inverts at the end, as zlib's CRC-32 does: the text "123456789" gives
// 0xCBF43926.
std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    static const auto table = MakeCrcTable();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes)
        c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// With no slash, blank or line break allowed, a name can stand in a file name and in a header line
// without escaping. A leading dot is refused because it marks temporary files.
bool valid_slot_name(std::string_view name) {
    if (name.empty() || name.size() > 100 || name.front() == '.') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::string slot_file_name(std::string_view slot) {
    return std::string(slot) + std::string(kSuffix);
}

bool is_slot_file_name(std::string_view filename) {
    return filename.size() > kSuffix.size() && filename.front() != '.' &&
           filename.substr(filename.size() - kSuffix.size()) == kSuffix;
}

// Takes apart a dot, the slot name, ".slot.tmp-", a process number, a dash and a second number. In
// ".a.slot.tmp-12-7" the suffix is found at 2, the name is "a", the rest is "12-7" and the result
// is 12. A suffix found before 2 would leave no name.
std::optional<long> slot_temporary_process(std::string_view filename) {
    if (filename.empty()) return std::nullopt;
    constexpr std::string_view kTemp = ".tmp-";
    const std::size_t suffix = filename.rfind(std::string(kSuffix) + std::string(kTemp));
    if (filename.front() != '.' || suffix == std::string_view::npos || suffix < 2 ||
        !valid_slot_name(filename.substr(1, suffix - 1)))
        return std::nullopt;
    const std::string_view rest = filename.substr(suffix + kSuffix.size() + kTemp.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    long pid = 0;
    unsigned long long random = 0;
    if (!Number(rest.substr(0, dash), pid) || !Number(rest.substr(dash + 1), random))
        return std::nullopt;
    return pid;
}

// "a.slot", "a (1).slot" and "a-2.slot" all match the slot "a"; "ab.slot" does not. As "a-2" is a
// valid slot name too, a match does not prove that the file belongs to "a".
bool is_slot_version_name(std::string_view filename, std::string_view slot) {
    if (!is_slot_file_name(filename) || filename.substr(0, slot.size()) != slot) return false;
    const std::string_view rest = filename.substr(slot.size());
    if (rest == kSuffix) return true;
    constexpr std::string_view kSeparators = " ._-(~";
    return rest.size() > kSuffix.size() && kSeparators.find(rest.front()) != std::string_view::npos;
}

// The caller supplies a valid name, times not below zero, and a description and payload within the
// limits, as parse_slot_file refuses anything else.
std::vector<std::uint8_t> format_slot_file(const SlotFile& slot) {
    const std::string header = std::string(kMagic) + "\nname " + slot.name + "\ndescription " +
                               escape_line(slot.description, kEscapes) + "\nplayed " +
                               std::to_string(slot.played.count()) + "\nmodified " +
                               std::to_string(slot.modified.count()) + "\nsize " +
                               std::to_string(slot.payload.size()) + "\n";
    std::vector<std::uint8_t> out(header.begin(), header.end());
    out.insert(out.end(), slot.payload.begin(), slot.payload.end());
    char check[32];
    // The sum covers the header and the payload. Eight lower-case digits with leading zeros are
    // the one form the parser takes.
    std::snprintf(check, sizeof check, "check %08x\n", static_cast<unsigned>(crc32(out)));
    Append(out, check);
    return out;
}

std::optional<SlotFile> parse_slot_file(std::span<const std::uint8_t> bytes, std::string& error) {
    auto fail = [&](std::string why) -> std::optional<SlotFile> {
        error = std::move(why);
        return std::nullopt;
    };
    if (bytes.size() > kSlotFileLimit) return fail("larger than any slot");
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    Reader r(text);
    if (r.line("") != kMagic) return fail("not a slot file (or cut short)");
    SlotFile slot;
    auto name = r.line("name");
    auto description = r.line("description");
    auto played = r.line("played");
    auto modified = r.line("modified");
    auto size = r.line("size");
    if (!name || !description || !played || !modified || !size)
        return fail("header damaged or cut short");
    if (!valid_slot_name(*name)) return fail("bad slot name");
    slot.name = std::string(*name);
    if (!unescape_line(*description, kEscapes, slot.description) ||
        slot.description.size() > kSlotDescriptionLimit)
        return fail("bad description");
    std::int64_t p = 0, m = 0;
    std::size_t n = 0;
    if (!Number(*played, p) || !Number(*modified, m)) return fail("bad played or modified time");
    if (!Number(*size, n) || n > kSlotPayloadLimit) return fail("bad payload size");
    slot.played = std::chrono::milliseconds(p);
    slot.modified = std::chrono::milliseconds(m);
    const std::size_t start = r.pos();
    // Compared by subtraction, so no sum can overflow; `start` cannot exceed the size, since
    // Reader has moved only past lines it found.
    if (text.size() - start < n) return fail("payload cut short");
    slot.payload.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                        bytes.begin() + static_cast<std::ptrdiff_t>(start + n));
    r.skip(n);
    // Taken before the check line is read, as the sum covers the bytes up to the payload's end and
    // not its own line.
    const std::size_t checked = r.pos();
    auto check = r.line("check");
    if (!check) return fail("check line missing (cut short)");
    if (r.pos() != text.size()) return fail("bytes after the check line");
    std::uint32_t want = 0;
    const bool hex = check->size() == 8 &&
                     check->find_first_not_of("0123456789abcdef") == std::string_view::npos;
    if (!hex) return fail("bad check line");
    // Eight hex digits fit 32 bits exactly, so after the test above this conversion cannot fail.
    std::from_chars(check->data(), check->data() + 8, want, 16);
    if (crc32(bytes.first(checked)) != want)
        return fail("check does not match (damaged or edited)");
    return slot;
}

}  // namespace eng
