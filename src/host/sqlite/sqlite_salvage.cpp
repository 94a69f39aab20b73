/*
 * Recovers the rows of a prefs table from a SQLite database that may be damaged, in two
 * independent ways. rows_by_sql lets SQLite read the table forwards, backwards and through its key
 * index, gathering rows by rowid so that one found twice counts once. rows_in_pages uses no SQL:
 * it decodes the raw bytes, such as page_image returns, page by page, and so also finds rows on
 * pages the table's tree no longer leads to. merge joins both lists into one row per key, the SQL
 * rows taking precedence. read_rows is the plain reading, which reports an error instead of
 * working round it.
 */
#include "host/sqlite/sqlite_salvage.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <set>

namespace eng::salvage {

namespace {

// Copies the value out under its stored type, because the pointers SQLite returns are good only
// until the next step. Only the member that fits the type is filled; for NULL just the type is
// set.
cell column_cell(sqlite3_stmt* statement, int column) {
    cell out;
    out.type = sqlite3_column_type(statement, column);
    switch (out.type) {
        case SQLITE_INTEGER:
            out.integer = sqlite3_column_int64(statement, column);
            break;
        case SQLITE_FLOAT:
            out.real = sqlite3_column_double(statement, column);
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            // Fetched before the size, so that sqlite3_column_bytes measures this form of the
            // value. An empty blob gives a null pointer, hence the test before the copy.
            const void* data =
                out.type == SQLITE_TEXT
                    ? static_cast<const void*>(sqlite3_column_text(statement, column))
                    : sqlite3_column_blob(statement, column);
            const int size = sqlite3_column_bytes(statement, column);
            if (data && size > 0) out.bytes.assign(static_cast<const char*>(data), size);
            break;
        }
        default:
            break;
    }
    return out;
}

// Steps `statement` (its ?1 bound to `from`) and keeps each row; stops at the end or at the first
// error. Returns SQLITE_DONE when it reached the end, else the error.
int collect(sqlite3_stmt* statement, std::int64_t from, std::map<std::int64_t, row>& rows,
            std::int64_t& last) {
    // SQLite refuses to bind to a statement that is still in the middle of its rows, and scan runs
    // the same one again after an error.
    sqlite3_reset(statement);
    sqlite3_bind_int64(statement, 1, from);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        // A key that is not text is no key this game ever wrote.
        if (sqlite3_column_type(statement, 1) != SQLITE_TEXT) continue;
        row r;
        r.rowid = sqlite3_column_int64(statement, 0);
        r.key = column_cell(statement, 1).bytes;
        r.kind = column_cell(statement, 2);
        r.ival = column_cell(statement, 3);
        r.sval = column_cell(statement, 4);
        // Keeps its value when a later step fails, which tells scan where to go on.
        last = r.rowid;
        // emplace leaves a rowid that is already in the map alone, so the first copy read stays.
        rows.emplace(r.rowid, std::move(r));
    }
    sqlite3_reset(statement);
    return rc;
}

// Scans in one direction; after an error starts again past the last row read, jumping further
// each time the same damage is met, so rows beyond a broken page are still reached.
void scan(sqlite3* db, bool forward, std::map<std::int64_t, row>& rows) {
    const char* sql = forward ? "SELECT rowid, key, kind, ival, sval FROM prefs"
                                " WHERE rowid > ?1 ORDER BY rowid"
                              : "SELECT rowid, key, kind, ival, sval FROM prefs"
                                " WHERE rowid < ?1 ORDER BY rowid DESC";
    sqlite3_stmt* statement = nullptr;
    // Fails when the table or one of its columns cannot be found; this scan then adds nothing and
    // the other ways still run.
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return;
    }
    std::int64_t last = forward ? INT64_MIN : INT64_MAX;
    std::int64_t jump = 0;
    // The limit ends the scan on a file where each new start meets an error.
    for (int attempt = 0; attempt < 64; ++attempt) {
        const std::int64_t before = last;
        // last +/- jump, stopping at the ends of the range (jump is never negative).
        const std::int64_t from = forward ? (last > INT64_MAX - jump ? INT64_MAX : last + jump)
                                          : (last < INT64_MIN + jump ? INT64_MIN : last - jump);
        if (collect(statement, from, rows, last) == SQLITE_DONE) break;
        // Say rows up to 10 were read and then a page failed: jump is 1 and the next try asks for
        // rowid > 11. If that reads nothing, last stays 10 and the tries go on from 12, 14, 18 and
        // so on, doubling up to 2^40. As soon as a try reads rows before failing, jump falls back
        // to 1, so that little is skipped after the next damage.
        jump = last != before ? 1 : (jump == 0 ? 1 : std::min<std::int64_t>(jump * 2, 1LL << 40));
    }
    sqlite3_finalize(statement);
}

// Rows the key index still points at, looked up one by one.
void through_index(sqlite3* db, std::map<std::int64_t, row>& rows) {
    sqlite3_stmt* keys = nullptr;
    sqlite3_stmt* one = nullptr;
    // The name is the one SQLite gives the index behind a table's first PRIMARY KEY or UNIQUE
    // constraint. INDEXED BY makes the prepare fail if that index is missing, and since an index
    // entry holds the rowid, this listing need not touch the table's own pages.
    if (sqlite3_prepare_v2(db, "SELECT rowid FROM prefs INDEXED BY sqlite_autoindex_prefs_1", -1,
                           &keys, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT rowid, key, kind, ival, sval FROM prefs WHERE rowid = ?1",
                           -1, &one, nullptr) == SQLITE_OK) {
        std::vector<std::int64_t> ids;
        // An error ends the list just as its end does; the rowids gathered so far are still looked
        // up.
        while (sqlite3_step(keys) == SQLITE_ROW)
            ids.push_back(sqlite3_column_int64(keys, 0));
        for (std::int64_t id : ids) {
            if (rows.count(id)) continue;
            std::int64_t last = 0;
            // This statement asks for rowid = ?1, so at most one row comes back. The result is
            // ignored on purpose: one unreadable row must not stop the lookup of the others.
            collect(one, id, rows, last);
        }
    }
    sqlite3_finalize(keys);
    sqlite3_finalize(one);
}

// --- raw pages -------------------------------------------------------------------------------

std::uint64_t big_endian(std::string_view data, std::size_t at, std::size_t size, bool& ok) {
    // Compared by subtraction, since at + size could wrap around. ok is only ever set to false
    // here, so a caller can make several reads and test it once.
    if (at > data.size() || size > data.size() - at) {
        ok = false;
        return 0;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
        value = (value << 8) | static_cast<unsigned char>(data[at + i]);
    return value;
}

// SQLite's variable-length integer: seven bits a byte while the high bit is set, and all eight
// bits of a ninth byte, 64 in total. The bytes 0x81 0x00 give 1, then 1 * 128 + 0 = 128. at moves
// past what was read; false means the data ended too soon.
bool varint(std::string_view data, std::size_t& at, std::uint64_t& out) {
    out = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= data.size()) return false;
        const auto byte = static_cast<unsigned char>(data[at++]);
        if (i == 8) {
            out = (out << 8) | byte;
            return true;
        }
        out = (out << 7) | (byte & 0x7f);
        if (!(byte & 0x80)) return true;
    }
    return true;
}

// A record of exactly four columns, as the prefs table's rows are; anything else is not ours.
bool parse_record(std::string_view payload, cell (&cells)[4]) {
    // A record is its header's size, one type number for each column, then the column values in
    // the same order. The size counts its own bytes too, so one smaller than at cannot be right.
    std::size_t at = 0;
    std::uint64_t header_size = 0;
    if (!varint(payload, at, header_size) || header_size > payload.size() || header_size < at)
        return false;
    std::uint64_t types[4];
    int count = 0;
    while (at < header_size) {
        std::uint64_t type = 0;
        if (count == 4 || !varint(payload, at, type)) return false;
        types[count++] = type;
    }
    // at beyond header_size means the last type number ran over the end of the header.
    if (count != 4 || at != header_size) return false;

    std::size_t body = header_size;
    for (int i = 0; i < 4; ++i) {
        const std::uint64_t type = types[i];
        cell& c = cells[i];
        c = cell{};
        // Indexed by type number: types 5 and 6 are integers of 6 and 8 bytes, not 5 and 6.
        static constexpr std::size_t int_sizes[] = {0, 1, 2, 3, 4, 6, 8};
        if (type == 0) {
            c.type = SQLITE_NULL;
        } else if (type <= 6) {
            bool ok = true;
            const std::size_t size = int_sizes[type];
            std::uint64_t raw = big_endian(payload, body, size, ok);
            if (!ok) return false;
            // Extends the sign of a short integer: the single byte 0xFE is 254 with its top bit
            // set, and filling the upper 56 bits makes it -2. Eight bytes need no filling, and a
            // shift by 64 would be undefined.
            if (size < 8 && (raw >> (size * 8 - 1)) & 1) raw |= ~std::uint64_t{0} << (size * 8);
            c.type = SQLITE_INTEGER;
            std::memcpy(&c.integer, &raw, sizeof raw);
            body += size;
        } else if (type == 7) {
            bool ok = true;
            const std::uint64_t raw = big_endian(payload, body, 8, ok);
            if (!ok) return false;
            c.type = SQLITE_FLOAT;
            std::memcpy(&c.real, &raw, sizeof raw);
            body += 8;
        } else if (type == 8 || type == 9) {
            // These two types are the constants 0 and 1 and take no bytes in the body.
            c.type = SQLITE_INTEGER;
            c.integer = type == 9;
        } else if (type >= 12) {
            // Even types are blobs and odd ones text: 23 is text of (23 - 12) / 2 = 5 bytes, 22 a
            // blob of 5. body never passes the payload's end, because each step was checked before
            // it was added, so the subtraction below cannot wrap.
            const std::uint64_t size = (type - 12) / 2;
            if (size > payload.size() - body) return false;
            c.type = type % 2 ? SQLITE_TEXT : SQLITE_BLOB;
            c.bytes.assign(payload.substr(body, size));
            body += size;
        } else {
            return false;
        }
    }
    // Bytes left over mean the types did not describe this payload, so the cell is turned down.
    return body == payload.size();
}

// usable is the page size less the bytes reserved at the end of each page. The defaults stand when
// the file header cannot be used; header_ok then tells free_pages that the header's list is not to
// be followed either.
struct geometry {
    std::size_t page_size = 4096;
    std::size_t usable = 4096;
    std::size_t pages = 0;
    bool header_ok = false;
};

geometry read_geometry(std::string_view image) {
    geometry g;
    static constexpr char magic[] = "SQLite format 3";
    // sizeof counts the closing zero byte, which is part of the 16-byte mark in the file.
    bool ok = image.size() >= 100 && std::memcmp(image.data(), magic, sizeof magic) == 0;
    if (ok) {
        std::size_t size = big_endian(image, 16, 2, ok);
        // 65536 does not fit in the two-byte field, so the format stores it as 1.
        if (size == 1) size = 65536;
        const std::size_t reserved = big_endian(image, 20, 1, ok);
        // The page size must be a power of two. At least 480 usable bytes keep the subtractions in
        // cell_payload above zero: for 480 its smallest local part is 468 * 32 / 255 - 23 = 35.
        if (size >= 512 && size <= 65536 && (size & (size - 1)) == 0 && size - reserved >= 480) {
            g.page_size = size;
            g.usable = size - reserved;
            g.header_ok = true;
        }
    }
    // Rounds down, so a page cut off at the end of the image is left out and each counted page
    // lies wholly inside it.
    g.pages = image.size() / g.page_size;
    return g;
}

// Pages on the free list, as far as the list can be followed.
std::set<std::size_t> free_pages(std::string_view image, const geometry& g) {
    // Deleted rows can still be readable on a freed page, so rows_in_pages skips these pages lest
    // old settings come back. Each trunk page holds the next trunk's number, a count, and that
    // many page numbers.
    std::set<std::size_t> out;
    if (!g.header_ok) return out;
    bool ok = true;
    std::size_t trunk = big_endian(image, 32, 4, ok);
    // insert reports a page already seen, which ends a list that runs in a circle.
    while (ok && trunk >= 1 && trunk <= g.pages && out.insert(trunk).second) {
        const std::size_t at = (trunk - 1) * g.page_size;
        const std::size_t next = big_endian(image, at, 4, ok);
        // A damaged count is held to what fits on a page, (4096 - 8) / 4 = 1022 numbers for the
        // usual size.
        const std::size_t leaves =
            std::min<std::size_t>(big_endian(image, at + 4, 4, ok), (g.usable - 8) / 4);
        for (std::size_t i = 0; ok && i < leaves; ++i)
            out.insert(big_endian(image, at + 8 + 4 * i, 4, ok));
        trunk = next;
    }
    return out;
}

// The payload of one table-leaf cell, following its overflow chain; false if it cannot be read.
bool cell_payload(std::string_view image, const geometry& g, std::size_t page_start, std::size_t at,
                  std::uint64_t size, std::string& out) {
    const std::size_t usable = g.usable;
    const std::size_t page_end = page_start + usable;
    const std::size_t max_local = usable - 35;
    std::size_t local = size;
    bool overflow = false;
    if (size > max_local) {
        // The format's rule for how much of a large payload stays in the leaf. With 4096 usable
        // bytes max_local is 4061 and min_local 489. For 5000 bytes k is 489 + 4511 % 4092 = 908,
        // so 908 stay and 4092 fill one overflow page exactly. For 4500 bytes k is 4500, too much
        // for the leaf, so only 489 stay.
        const std::size_t min_local = (usable - 12) * 32 / 255 - 23;
        const std::size_t k = min_local + (size - min_local) % (usable - 4);
        local = k <= max_local ? k : min_local;
        overflow = true;
    }
    if (at > page_end || local > page_end - at) return false;
    out.assign(image.substr(at, local));
    if (!overflow) return true;

    bool ok = true;
    // The number of the first overflow page follows directly after the local part; each overflow
    // page begins with the number of the next.
    std::size_t next = big_endian(image, at + local, 4, ok);
    std::set<std::size_t> seen;
    while (ok && out.size() < size) {
        // Page 0 marks the end of the chain, so meeting it with bytes still to come means the
        // payload is incomplete. A page met twice would loop for ever.
        if (next < 1 || next > g.pages || !seen.insert(next).second) return false;
        const std::size_t start = (next - 1) * g.page_size;
        next = big_endian(image, start, 4, ok);
        const std::size_t take = std::min<std::uint64_t>(usable - 4, size - out.size());
        if (start + 4 + take > image.size()) return false;
        out.append(image.substr(start + 4, take));
    }
    return ok && out.size() == size;
}

}  // namespace

int read_rows(sqlite3* db, std::vector<row>& out) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(
        db, "SELECT rowid, key, kind, ival, sval FROM prefs WHERE rowid > ?1 ORDER BY rowid", -1,
        &statement, nullptr);
    if (rc == SQLITE_OK) {
        std::map<std::int64_t, row> rows;
        std::int64_t last = 0;
        rc = collect(statement, INT64_MIN, rows, last);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
        // Rows read before an error are added as well, so out is complete only when the result is
        // SQLITE_OK. They are appended; what out held before stays.
        for (auto& [id, r] : rows)
            out.push_back(std::move(r));
    }
    sqlite3_finalize(statement);
    return rc;
}

std::vector<row> rows_by_sql(sqlite3* db) {
    std::map<std::int64_t, row> rows;
    scan(db, true, rows);
    // Reaches the rows behind a damaged start. If the forward scan fails before its first row, it
    // is still at INT64_MIN, and jumps of at most 2^40 come nowhere near the positive rowids.
    scan(db, false, rows);
    through_index(db, rows);
    std::vector<row> out;
    for (auto& [id, r] : rows)
        out.push_back(std::move(r));
    return out;
}

// Copies through the connection, not from the file, so committed changes still in the write-ahead
// log are included. Any failure gives an empty string, in which rows_in_pages finds no pages.
std::string page_image(sqlite3* db) {
    std::string image;
    sqlite3* memory = nullptr;
    if (sqlite3_open(":memory:", &memory) == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(memory, "main", db, "main");
        const int rc = backup ? sqlite3_backup_step(backup, -1) : SQLITE_ERROR;
        sqlite3_backup_finish(backup);
        sqlite3_int64 size = 0;
        // Serialized only after a complete copy. The buffer belongs to this function and is
        // released with sqlite3_free once image has its own copy.
        unsigned char* bytes =
            rc == SQLITE_DONE ? sqlite3_serialize(memory, "main", &size, 0) : nullptr;
        if (bytes) image.assign(reinterpret_cast<const char*>(bytes), size);
        sqlite3_free(bytes);
    }
    sqlite3_close(memory);
    return image;
}

std::vector<row> rows_in_pages(std::string_view image) {
    std::vector<row> out;
    const geometry g = read_geometry(image);
    const std::set<std::size_t> unused = free_pages(image, g);
    for (std::size_t page = 1; page <= g.pages; ++page) {
        if (unused.count(page)) continue;
        const std::size_t start = (page - 1) * g.page_size;
        // Page 1 starts with the 100-byte file header, so its page header comes after that. Cell
        // offsets still count from the start of the page.
        const std::size_t header = start + (page == 1 ? 100 : 0);
        bool ok = true;
        if (big_endian(image, header, 1, ok) != 13 || !ok) continue;  // not a table leaf
        const std::size_t cells = big_endian(image, header + 3, 2, ok);
        for (std::size_t i = 0; ok && i < cells; ++i) {
            const std::size_t pointer = header + 8 + 2 * i;
            // A damaged cell count could run past the page, so the walk ends where the pointers no
            // longer fit.
            if (pointer + 2 > start + g.usable) break;
            std::size_t at = start + big_endian(image, pointer, 2, ok);
            if (!ok || at < header + 8 || at >= start + g.usable) continue;
            // Cut at the end of this page but not at its start, so at stays valid and a varint
            // cannot read on into the next page.
            const std::string_view page_bytes = image.substr(0, start + g.usable);
            std::uint64_t size = 0, rowid = 0;
            if (!varint(page_bytes, at, size) || !varint(page_bytes, at, rowid)) continue;
            if (size > image.size()) continue;
            std::string payload;
            if (!cell_payload(image, g, start, at, size, payload)) continue;
            cell cells4[4];
            // A leaf page does not say which table it belongs to, so the shape of the record, four
            // columns with text first, is the only test there is.
            if (!parse_record(payload, cells4) || cells4[0].type != SQLITE_TEXT) continue;
            row r;
            std::memcpy(&r.rowid, &rowid, sizeof rowid);
            r.key = std::move(cells4[0].bytes);
            r.kind = std::move(cells4[1]);
            r.ival = std::move(cells4[2]);
            r.sval = std::move(cells4[3]);
            out.push_back(std::move(r));
        }
    }
    return out;
}

std::vector<row> merge(std::vector<row> by_sql, std::vector<row> in_pages) {
    std::map<std::string, row> by_key;
    auto take = [&](std::vector<row>& rows, bool only_new) {
        // Taken before any row is added, so page rows cannot replace a key SQL found but still
        // compete among themselves. If SQL found volume, a page row for volume is dropped whatever
        // its rowid; two page rows for lang with rowids 3 and 7 leave the one with 7.
        std::set<std::string> known;
        if (only_new)
            for (const auto& [key, r] : by_key)
                known.insert(key);
        for (auto& r : rows) {
            if (known.count(r.key)) continue;
            auto it = by_key.find(r.key);
            if (it == by_key.end())
                by_key.emplace(r.key, std::move(r));
            else if (r.rowid >= it->second.rowid)
                it->second = std::move(r);
        }
    };
    take(by_sql, false);
    take(in_pages, true);
    std::vector<row> out;
    for (auto& [key, r] : by_key)
        out.push_back(std::move(r));
    // The map yields rows by key; this puts them back in rowid order. Rows of different keys can
    // share a rowid, and the stable sort keeps those in key order.
    std::stable_sort(out.begin(), out.end(),
                     [](const row& a, const row& b) { return a.rowid < b.rowid; });
    return out;
}

}  // namespace eng::salvage
