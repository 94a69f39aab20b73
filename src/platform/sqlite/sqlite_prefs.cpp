#include "platform/sqlite/sqlite_prefs.h"

#include <sqlite3.h>

#include <climits>
#include <cstdint>
#include <ctime>
#include <system_error>

#include "platform/log.h"

namespace eng {
namespace fs = std::filesystem;

namespace {

// Bump when the table changes, and teach attach() to upgrade the version before it.
constexpr int schema_version = 1;
// Values of prefs.kind; the statements below spell them out.
constexpr std::int64_t kind_integer = 0;
constexpr std::int64_t kind_text = 1;
// Another running copy of the game may hold the write lock for a moment.
constexpr int busy_timeout_ms = 1000;

constexpr const char* companion_suffixes[] = {"-wal", "-shm", "-journal"};

std::string quoted(std::string_view key) {
    return "'" + std::string(key) + "'";
}

std::string last_error(sqlite3* db) {
    return db ? sqlite3_errmsg(db) : "out of memory";
}

// Every use of a cached statement resets it before returning, so bound views never dangle.
struct statement_reset {
    sqlite3_stmt* statement;
    ~statement_reset() {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

// An empty view may carry a null data(), which SQLite would bind as NULL instead of "".
void bind_text(sqlite3_stmt* statement, int index, std::string_view text) {
    sqlite3_bind_text64(statement, index, text.data() ? text.data() : "", text.size(),
                        SQLITE_STATIC, SQLITE_UTF8);
}

int exec(sqlite3* db, const std::string& sql, std::string& why) {
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) why = last_error(db);
    return rc;
}

// Runs a query whose first row's first column is an integer.
int query_int(sqlite3* db, const char* sql, int& out, std::string& why) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            out = sqlite3_column_int(statement, 0);
            rc = SQLITE_OK;
        }
    }
    if (rc != SQLITE_OK) why = last_error(db);
    sqlite3_finalize(statement);
    return rc;
}

// quick_check and integrity_check answer a single "ok" row when the file is sound.
int run_check(sqlite3* db, const char* sql, std::string& why) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        if (text && std::string_view(text) == "ok") {
            rc = SQLITE_OK;
        } else {
            why = text ? text : "integrity check failed";
            rc = SQLITE_CORRUPT;
        }
    } else {
        why = last_error(db);
    }
    sqlite3_finalize(statement);
    return rc;
}

// Only a file whose bytes are wrong is moved aside; locks, permissions and I/O errors are not
// the file's fault and moving it would hide good preferences.
bool is_content_error(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

fs::path with_suffix(const fs::path& file, std::string_view suffix) {
    fs::path out = file;
    out += std::string(suffix);
    return out;
}

bool path_taken(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

bool name_taken(const fs::path& base) {
    if (path_taken(base)) return true;
    for (const char* suffix : companion_suffixes)
        if (path_taken(with_suffix(base, suffix))) return true;
    return false;
}

// Renames a file we cannot read, and its companions, to "<file>.broken-<UTC time>" so its bytes
// stay around for a bug report. UTC keeps the names in order across clock changes.
fs::path set_aside(const fs::path& file, std::chrono::system_clock::time_point now,
                   std::string& why) {
    const std::time_t time = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&time, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);

    const fs::path base = with_suffix(file, std::string(".broken-") + stamp);
    fs::path aside = base;
    for (int n = 2; name_taken(aside); ++n)
        aside = with_suffix(base, "-" + std::to_string(n));

    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec) {
        why = ec.message();
        return {};
    }
    for (const char* suffix : companion_suffixes) {
        const fs::path from = with_suffix(file, suffix);
        if (!path_taken(from)) continue;
        fs::rename(from, with_suffix(aside, suffix), ec);
        if (ec) {
            why = from.string() + ": " + ec.message();
            return {};
        }
    }
    return aside;
}

}  // namespace

std::unique_ptr<SqlitePrefStore> SqlitePrefStore::open(const fs::path& file,
                                                       std::chrono::system_clock::time_point now) {
    std::unique_ptr<SqlitePrefStore> store(new SqlitePrefStore());
    std::string why;
    attach_result result = store->attach(file.string(), why);
    if (result == attach_result::bad_content) {
        std::string move_error;
        const fs::path aside = set_aside(file, now, move_error);
        if (aside.empty()) {
            why += "; could not move it aside: " + move_error;
        } else {
            log_warning("prefs: cannot read " + file.string() + " (" + why + "); moved it to " +
                        aside.string() + " and starting afresh");
            result = store->attach(file.string(), why);
        }
    }
    if (result == attach_result::ok) return store;

    log_warning("prefs: cannot use " + file.string() + " (" + why +
                "); settings will last only until exit");
    if (store->attach(":memory:", why) != attach_result::ok)
        log_warning("prefs: no in-memory store either (" + why + "); settings will not be kept");
    return store;
}

SqlitePrefStore::~SqlitePrefStore() {
    detach();
}

SqlitePrefStore::attach_result SqlitePrefStore::attach(const std::string& name, std::string& why) {
    auto fail = [&](attach_result result, std::string reason) {
        why = std::move(reason);
        detach();
        return result;
    };
    auto fail_rc = [&](int rc, std::string reason) {
        return fail(is_content_error(rc) ? attach_result::bad_content : attach_result::unavailable,
                    std::move(reason));
    };

    std::string reason;
    int rc =
        sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return fail_rc(rc, last_error(db_));
    sqlite3_busy_timeout(db_, busy_timeout_ms);
    // Until the file has passed every check, closing must not fold a log into it or delete the
    // log: a file we set aside keeps the bytes it had.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // The first read of the header is where a file of garbage shows itself.
    int version = 0;
    if ((rc = query_int(db_, "PRAGMA user_version", version, reason)) != SQLITE_OK)
        return fail_rc(rc, reason);
    if ((rc = run_check(db_, "PRAGMA quick_check", reason)) != SQLITE_OK)
        return fail_rc(rc, reason);

    if (version == 0) {
        int tables = 0;
        if ((rc = query_int(db_, "SELECT count(*) FROM sqlite_master", tables, reason)) !=
            SQLITE_OK)
            return fail_rc(rc, reason);
        if (tables > 0) return fail(attach_result::bad_content, "it holds some other data");
        const std::string create =
            "BEGIN;"
            "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL,"
            " ival INTEGER, sval TEXT);"
            "PRAGMA user_version = " +
            std::to_string(schema_version) + ";COMMIT;";
        if ((rc = exec(db_, create, reason)) != SQLITE_OK) return fail_rc(rc, reason);
    } else if (version != schema_version) {
        return fail(attach_result::bad_content,
                    "unknown layout version " + std::to_string(version));
    }

    const struct {
        sqlite3_stmt** statement;
        const char* sql;
    } statements[] = {
        {&select_, "SELECT kind, ival, sval FROM prefs WHERE key = ?1"},
        {&put_int_, "INSERT OR REPLACE INTO prefs(key, kind, ival, sval) VALUES(?1, 0, ?2, NULL)"},
        {&put_text_, "INSERT OR REPLACE INTO prefs(key, kind, ival, sval) VALUES(?1, 1, NULL, ?2)"},
        {&delete_, "DELETE FROM prefs WHERE key = ?1"},
    };
    for (const auto& s : statements) {
        rc = sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.statement, nullptr);
        // A plain SQL error here means the prefs table is missing or has other columns.
        if (rc == SQLITE_ERROR) return fail(attach_result::bad_content, last_error(db_));
        if (rc != SQLITE_OK) return fail_rc(rc, last_error(db_));
    }

    const bool read_only = sqlite3_db_readonly(db_, "main") == 1;
    // WAL with synchronous=FULL: each commit fsyncs the log before the call returns, so a write
    // survives power loss (NORMAL would wait for a checkpoint), at one fsync per write where the
    // rollback journal needs several. Switching to WAL rewrites the header, hence only now.
    const std::string modes =
        read_only ? "PRAGMA synchronous=FULL;" : "PRAGMA journal_mode=WAL;PRAGMA synchronous=FULL;";
    if ((rc = exec(db_, modes, reason)) != SQLITE_OK) return fail_rc(rc, reason);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

    persistent_ = name != ":memory:" && !read_only;
    if (read_only) log_warning("prefs: " + name + " is read-only; changes will not be saved");
    return attach_result::ok;
}

void SqlitePrefStore::detach() {
    for (sqlite3_stmt** statement : {&select_, &put_int_, &put_text_, &delete_}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    sqlite3_close(db_);
    db_ = nullptr;
    persistent_ = false;
}

// Leaves select_ on the found row; the caller holds the statement_reset.
SqlitePrefStore::row_kind SqlitePrefStore::find(std::string_view key) {
    bind_text(select_, 1, key);
    const int rc = sqlite3_step(select_);
    if (rc == SQLITE_DONE) return row_kind::missing;
    if (rc != SQLITE_ROW) {
        log_warning("prefs: cannot read " + quoted(key) + ": " + last_error(db_));
        return row_kind::missing;
    }
    if (sqlite3_column_type(select_, 0) != SQLITE_INTEGER) return row_kind::damaged;
    switch (sqlite3_column_int64(select_, 0)) {
        case kind_integer: {
            if (sqlite3_column_type(select_, 1) != SQLITE_INTEGER) return row_kind::damaged;
            const std::int64_t value = sqlite3_column_int64(select_, 1);
            return value >= INT_MIN && value <= INT_MAX ? row_kind::integer : row_kind::damaged;
        }
        case kind_text:
            return sqlite3_column_type(select_, 2) == SQLITE_TEXT ? row_kind::text
                                                                  : row_kind::damaged;
        default:
            return row_kind::damaged;
    }
}

int SqlitePrefStore::get_int(std::string_view key, int default_value) {
    if (!select_) return default_value;
    const statement_reset reset{select_};
    switch (find(key)) {
        case row_kind::integer:
            return static_cast<int>(sqlite3_column_int64(select_, 1));
        case row_kind::damaged:
            log_warning("prefs: stored value of " + quoted(key) + " is damaged; using the default");
            return default_value;
        default:
            return default_value;
    }
}

std::string SqlitePrefStore::get_string(std::string_view key, std::string_view default_value) {
    if (!select_) return std::string(default_value);
    const statement_reset reset{select_};
    switch (find(key)) {
        case row_kind::text: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select_, 2));
            const int size = sqlite3_column_bytes(select_, 2);
            return text ? std::string(text, static_cast<std::size_t>(size)) : std::string();
        }
        case row_kind::damaged:
            log_warning("prefs: stored value of " + quoted(key) + " is damaged; using the default");
            return std::string(default_value);
        default:
            return std::string(default_value);
    }
}

void SqlitePrefStore::set_int(std::string_view key, int value) {
    if (put_int_) sqlite3_bind_int(put_int_, 2, value);
    write(put_int_, key);
}

void SqlitePrefStore::set_string(std::string_view key, std::string_view value) {
    if (put_text_) bind_text(put_text_, 2, value);
    write(put_text_, key);
}

void SqlitePrefStore::delete_key(std::string_view key) {
    write(delete_, key);
}

// One statement in autocommit: durable when sqlite3_step returns SQLITE_DONE.
void SqlitePrefStore::write(sqlite3_stmt* statement, std::string_view key) {
    if (!statement) {
        log_warning("prefs: no store; change to " + quoted(key) + " is lost");
        return;
    }
    const statement_reset reset{statement};
    bind_text(statement, 1, key);
    if (sqlite3_step(statement) != SQLITE_DONE)
        log_warning("prefs: could not save " + quoted(key) + ": " + last_error(db_));
}

bool SqlitePrefStore::integrity_ok() {
    if (!db_) return false;
    std::string why;
    if (run_check(db_, "PRAGMA integrity_check", why) == SQLITE_OK) return true;
    log_warning("prefs: integrity check failed: " + why);
    return false;
}

}  // namespace eng
