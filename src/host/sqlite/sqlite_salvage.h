#pragma once
// Reading whatever can still be read out of a damaged preference file, so that setting the file
// aside never costs the player a setting that was still there.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace eng::salvage {

// One column as SQLite stores it: its type (SQLITE_INTEGER ... SQLITE_NULL) and value.
struct cell {
    int type = 5;  // SQLITE_NULL
    std::int64_t integer = 0;
    double real = 0;
    std::string bytes;  // text or blob
};

// One row of the prefs table.
struct row {
    std::int64_t rowid = 0;
    std::string key;
    cell kind, ival, sval;
};

// Every row of the prefs table in rowid order; SQLITE_OK, or the error that stopped the read.
int read_rows(sqlite3* db, std::vector<row>& out);

// Every row SQLite can still reach through `db`: a scan in each direction that steps over
// damaged stretches, and a lookup of each row the key index still points at.
std::vector<row> rows_by_sql(sqlite3* db);

// The pages of `db` as SQLite sees them, with its log applied; empty if even that fails.
std::string page_image(sqlite3* db);

// Rows of the prefs table found by reading the pages of a database image directly, for when
// the table's own tree is broken. Pages on the free list are skipped: they hold old values.
std::vector<row> rows_in_pages(std::string_view image);

// One row per key: rows from SQLite win over rows from raw pages, and a later row of a key
// (a higher rowid) wins over an earlier one. The result is in rowid order.
std::vector<row> merge(std::vector<row> by_sql, std::vector<row> in_pages);

}  // namespace eng::salvage
