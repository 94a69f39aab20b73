#include "host/sqlite/sqlite_prefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "engine/portable.h"
#include "host/files/replace_file.h"
#include "host/sqlite/sqlite_salvage.h"
#include "host/sqlite/unsaved_changes.h"

namespace eng {
namespace fs = std::filesystem;

namespace {

// Bump when the table changes, and teach try_open() to upgrade the version before it.
constexpr int schema_version = 1;
// Values of prefs.kind; the statements below spell them out.
constexpr std::int64_t kind_integer = 0;
constexpr std::int64_t kind_text = 1;
// Opening may wait this long for another program's write; it happens before the first frame.
constexpr int open_busy_timeout_ms = 1000;
// The writer keeps trying while another program holds the file; short waits let it stop soon.
constexpr int writer_busy_timeout_ms = 100;
// After a failure that is not a lock (a full disk, say), the next try comes this much later or
// with the next change, whichever is first.
constexpr auto retry_after = std::chrono::seconds(1);
// How long closing the game may wait for the last changes to reach the disk.
constexpr auto exit_wait = std::chrono::seconds(2);
// The log is folded into the file every few commits and cut back to this size: the whole store
// is a few pages, so a log of megabytes would only be dead weight.
constexpr int wal_checkpoint_pages = 16;
constexpr int wal_size_limit = 64 * 1024;
// A salvage reads at most this much of a damaged file into memory.
constexpr std::uintmax_t salvage_read_limit = 64u << 20;
// The changes kept from the last run are a few settings and one game: a file of megabytes is no
// such list.
constexpr std::uintmax_t unsaved_read_limit = 8u << 20;

constexpr const char* companion_suffixes[] = {"-wal", "-shm", "-journal"};
constexpr const char* create_table =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL,"
    " ival INTEGER, sval TEXT);";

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

// integrity_check answers a single "ok" row when the file is sound. (quick_check would not
// notice a key index that disagrees with the table: a setting that reads as missing.)
int run_check(sqlite3* db, std::string& why) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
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

// A rename is only safe from a crash once the folder itself is on disk.
void sync_folder(const fs::path& file) {
    const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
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

// The fresh store a salvage builds sits here until the damaged file is out of the way.
fs::path salvage_path(const fs::path& file) {
    return with_suffix(file, ".salvage");
}

// A salvage interrupted after the damaged file was set aside left a complete fresh store behind;
// one interrupted earlier left a partial one next to the damaged file, which is simply redone.
void finish_interrupted_salvage(const fs::path& file) {
    const fs::path fresh = salvage_path(file);
    if (!path_taken(fresh)) return;
    std::error_code ec;
    if (!path_taken(file)) {
        fs::rename(fresh, file, ec);
        if (!ec) {
            log_info("prefs: finished moving the salvaged store into place at " + file.string());
            sync_folder(file);
            return;
        }
    }
    fs::remove(fresh, ec);
    fs::remove(with_suffix(fresh, "-journal"), ec);
}

// "file:" URIs take percent escapes; everything but plain path characters is escaped.
std::string file_uri(const fs::path& file, std::string_view query) {
    std::string out = "file:";
    for (unsigned char c : file.string()) {
        if (std::isalnum(c) ||
            std::string_view("/._-~").find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            static constexpr char hex[] = "0123456789ABCDEF";
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    out += "?";
    out += query;
    return out;
}

using salvage::row;
using change_to = unsaved::change;  // monostate: delete
using change_to_map = unsaved::changes;

bool fits_int(std::int64_t v) {
    return v >= INT_MIN && v <= INT_MAX;
}

void bind_cell(sqlite3_stmt* statement, int index, const salvage::cell& c) {
    switch (c.type) {
        case SQLITE_INTEGER:
            sqlite3_bind_int64(statement, index, c.integer);
            break;
        case SQLITE_FLOAT:
            sqlite3_bind_double(statement, index, c.real);
            break;
        case SQLITE_TEXT:
            bind_text(statement, index, c.bytes);
            break;
        case SQLITE_BLOB:
            sqlite3_bind_blob64(statement, index, c.bytes.data(), c.bytes.size(), SQLITE_STATIC);
            break;
        default:
            sqlite3_bind_null(statement, index);
            break;
    }
}

// The statements of the store's own connection, prepared once.
struct statements {
    sqlite3_stmt* put_int = nullptr;
    sqlite3_stmt* put_text = nullptr;
    sqlite3_stmt* remove = nullptr;

    int prepare(sqlite3* db) {
        const struct {
            sqlite3_stmt** statement;
            const char* sql;
        } list[] = {
            {&put_int,
             "INSERT OR REPLACE INTO prefs(key, kind, ival, sval) VALUES(?1, 0, ?2, NULL)"},
            {&put_text,
             "INSERT OR REPLACE INTO prefs(key, kind, ival, sval) VALUES(?1, 1, NULL, ?2)"},
            {&remove, "DELETE FROM prefs WHERE key = ?1"},
        };
        for (const auto& s : list) {
            const int rc =
                sqlite3_prepare_v3(db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.statement, nullptr);
            if (rc != SQLITE_OK) return rc;
        }
        return SQLITE_OK;
    }
    void finalize() {
        for (sqlite3_stmt** s : {&put_int, &put_text, &remove}) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
    }
};

// Switching needs the file to itself for a moment, and SQLite does not wait for that when
// another connection is upgrading its lock too (two copies starting together), so the waiting is
// done here. A file that stays busy keeps its old journal mode this time.
int switch_to_wal(sqlite3* db, std::string& why) {
    for (int tries = 0; tries < open_busy_timeout_ms / 10; ++tries) {
        const int rc = exec(db, "PRAGMA journal_mode=WAL", why);
        if ((rc & 0xff) != SQLITE_BUSY) return rc;
        sqlite3_sleep(10);
    }
    return SQLITE_OK;
}

enum class outcome { ok, read_only, later_version, bad_content, unavailable };

struct attempt {
    outcome result = outcome::unavailable;
    std::string why;
    sqlite3* db = nullptr;
    statements prepared;
    std::vector<row> rows;
    int version = 0;
};

// Opens the file for reading and writing, makes the table if the file is new, checks it and
// reads every row. On anything but ok the connection is closed again.
attempt try_open(const fs::path& file) {
    attempt a;
    sqlite3*& db = a.db;
    auto fail = [&](int rc, std::string why, outcome forced = outcome::unavailable) {
        a.result = forced != outcome::unavailable
                       ? forced
                       : (is_content_error(rc) ? outcome::bad_content : outcome::unavailable);
        a.why = std::move(why);
        a.prepared.finalize();
        sqlite3_close(db);
        db = nullptr;
        return std::move(a);
    };

    int rc =
        sqlite3_open_v2(file.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) return fail(rc, last_error(db));
    sqlite3_busy_timeout(db, open_busy_timeout_ms);
    // Until the file has passed every check, closing must not fold a log into it or delete the
    // log: a file we set aside, or one of a later version, keeps the bytes it had.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // The first read of the header is where a file of garbage shows itself.
    std::string why;
    if ((rc = query_int(db, "PRAGMA user_version", a.version, why)) != SQLITE_OK)
        return fail(rc, why);
    if (a.version == 0) {
        // Another copy of the game may be making the table this very moment: deciding whether
        // the file is empty and making the table is one write transaction, or that copy's fresh
        // store would look like somebody else's data.
        if ((rc = exec(db, "BEGIN IMMEDIATE", why)) != SQLITE_OK) return fail(rc, why);
        int tables = 0;
        if ((rc = query_int(db, "PRAGMA user_version", a.version, why)) != SQLITE_OK ||
            (a.version == 0 && (rc = query_int(db, "SELECT count(*) FROM sqlite_master", tables,
                                               why)) != SQLITE_OK)) {
            exec(db, "ROLLBACK", why);
            return fail(rc, why);
        }
        if (a.version == 0 && tables > 0) {
            exec(db, "ROLLBACK", why);
            return fail(SQLITE_OK, "it holds some other data", outcome::bad_content);
        }
        const std::string create =
            a.version == 0 ? std::string(create_table) +
                                 "PRAGMA user_version = " + std::to_string(schema_version) + ";"
                           : "";
        if ((rc = exec(db, create + "COMMIT;", why)) != SQLITE_OK) {
            exec(db, "ROLLBACK", why);
            return fail(rc, why);
        }
        if (a.version == 0) a.version = schema_version;
    }
    if (a.version > schema_version)
        return fail(SQLITE_OK,
                    "it was written by a later version of the game (layout " +
                        std::to_string(a.version) + ")",
                    outcome::later_version);
    if (a.version != schema_version)
        return fail(SQLITE_OK, "unknown layout version " + std::to_string(a.version),
                    outcome::bad_content);

    if ((rc = run_check(db, why)) != SQLITE_OK) return fail(rc, why);
    // A plain SQL error here means the prefs table is missing or has other columns.
    if ((rc = salvage::read_rows(db, a.rows)) != SQLITE_OK)
        return fail(rc, last_error(db),
                    (rc & 0xff) == SQLITE_ERROR ? outcome::bad_content : outcome::unavailable);

    if (sqlite3_db_readonly(db, "main") == 1) {
        a.result = outcome::read_only;
        a.why = "the file cannot be written";
        sqlite3_close(db);
        db = nullptr;
        return a;
    }
    // WAL with synchronous=FULL: each commit fsyncs the log before it counts as done, so a
    // change survives power loss (NORMAL would wait for a checkpoint), at one fsync per commit
    // where the rollback journal needs several. Switching to WAL rewrites the header, hence
    // only now.
    if ((rc = switch_to_wal(db, why)) != SQLITE_OK) return fail(rc, why);
    const std::string modes =
        "PRAGMA synchronous=FULL;"
        "PRAGMA wal_autocheckpoint=" +
        std::to_string(wal_checkpoint_pages) +
        ";PRAGMA journal_size_limit=" + std::to_string(wal_size_limit) + ";";
    if ((rc = exec(db, modes, why)) != SQLITE_OK) return fail(rc, why);
    if ((rc = a.prepared.prepare(db)) != SQLITE_OK)
        return fail(rc, last_error(db),
                    (rc & 0xff) == SQLITE_ERROR ? outcome::bad_content : outcome::unavailable);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    sqlite3_busy_timeout(db, writer_busy_timeout_ms);
    a.result = outcome::ok;
    return a;
}

std::string read_file_bytes(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec || size > salvage_read_limit) return {};
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Everything still readable in a damaged file, read without changing a byte of it.
std::vector<row> salvage_rows(const fs::path& file) {
    sqlite3* db = nullptr;
    std::vector<row> by_sql;
    std::string image;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr) ==
        SQLITE_OK) {
        sqlite3_busy_timeout(db, open_busy_timeout_ms);
        by_sql = salvage::rows_by_sql(db);
        image = salvage::page_image(db);
    }
    sqlite3_close(db);
    if (image.empty()) image = read_file_bytes(file);

    // Raw pages are read only in a file that is ours by its header, or whose header is gone: a
    // table of four columns in another program's database is that program's business.
    static constexpr char magic[] = "SQLite format 3";
    const bool header_intact =
        image.size() >= 100 &&
        std::string_view(image.data(), sizeof magic) == std::string_view(magic, sizeof magic);
    int version = -1;
    if (header_intact)
        version = (static_cast<unsigned char>(image[60]) << 24) |
                  (static_cast<unsigned char>(image[61]) << 16) |
                  (static_cast<unsigned char>(image[62]) << 8) |
                  static_cast<unsigned char>(image[63]);
    std::vector<row> in_pages;
    if (!header_intact || version == schema_version) in_pages = salvage::rows_in_pages(image);
    return salvage::merge(std::move(by_sql), std::move(in_pages));
}

// Writes `rows` into a new store at salvage_path(file), in one transaction and in rollback-journal
// mode, so the finished file is complete on its own.
bool build_fresh_store(const fs::path& file, const std::vector<row>& rows, std::string& why) {
    const fs::path fresh = salvage_path(file);
    std::error_code ec;
    fs::remove(fresh, ec);
    fs::remove(with_suffix(fresh, "-journal"), ec);
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    int rc =
        sqlite3_open_v2(fresh.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc == SQLITE_OK)
        rc = exec(db,
                  "PRAGMA journal_mode=DELETE;PRAGMA synchronous=FULL;BEGIN;" +
                      std::string(create_table) +
                      "PRAGMA user_version = " + std::to_string(schema_version) + ";",
                  why);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db,
                                "INSERT OR REPLACE INTO prefs(key, kind, ival, sval)"
                                " VALUES(?1, ?2, ?3, ?4)",
                                -1, &insert, nullptr);
    for (std::size_t i = 0; rc == SQLITE_OK && i < rows.size(); ++i) {
        const row& r = rows[i];
        // The table allows no row without a kind, and such a row reads as nothing anyway.
        if (r.kind.type == SQLITE_NULL) continue;
        bind_text(insert, 1, r.key);
        bind_cell(insert, 2, r.kind);
        bind_cell(insert, 3, r.ival);
        bind_cell(insert, 4, r.sval);
        rc = sqlite3_step(insert);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
        sqlite3_reset(insert);
        sqlite3_clear_bindings(insert);
    }
    if (rc == SQLITE_OK) rc = exec(db, "COMMIT", why);
    if (rc != SQLITE_OK && why.empty()) why = last_error(db);
    sqlite3_finalize(insert);
    if (sqlite3_close(db) != SQLITE_OK && rc == SQLITE_OK) rc = SQLITE_ERROR;
    if (rc != SQLITE_OK) {
        fs::remove(fresh, ec);
        fs::remove(with_suffix(fresh, "-journal"), ec);
    }
    return rc == SQLITE_OK;
}

// Reads a file that may not be written, nor even have its log opened for writing.
bool read_without_writing(const fs::path& file, std::vector<row>& rows, std::string& why) {
    for (const char* query : {"mode=ro", "immutable=1"}) {
        sqlite3* db = nullptr;
        int rc =
            sqlite3_open_v2(file_uri(file, query).c_str(), &db,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(db, open_busy_timeout_ms);
            std::string check;
            rows.clear();
            rc = salvage::read_rows(db, rows);
            if (rc == SQLITE_OK && run_check(db, check) != SQLITE_OK) {
                // Damaged as well: take what can be read, as a salvage would.
                rows = salvage::merge(salvage::rows_by_sql(db),
                                      salvage::rows_in_pages(salvage::page_image(db)));
            }
        }
        if (rc != SQLITE_OK) why = last_error(db);
        sqlite3_close(db);
        if (rc == SQLITE_OK) return true;
    }
    return false;
}

}  // namespace

// Puts changes on disk on its own thread, so that no frame waits for a disk sync or for another
// program's lock. Changes wait in `pending_`, one per key (a later change replaces an earlier
// one), and go to disk together in one transaction: the file always holds the store as it was
// after some change, never a mix. Without threads (the browser, whose files live in memory until
// the page syncs them) each change is committed as it is made, and what failed waits for the
// next change or flush.
class SqlitePrefStore::writer {
  public:
    struct failure {
        std::string message;
        int count = 0;
        bool reported = false;
    };

    writer(sqlite3* db, statements prepared) : db_(db), prepared_(prepared) {
        if (kThreads) thread_ = std::thread([this] { run(); });
    }

    ~writer() {
        stop();
        prepared_.finalize();
        sqlite3_close(db_);
    }

    // Ends the thread once its try in hand is over; what is pending then stays pending.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    // What is not on disk: the latest change of each key. Once stopped, that is for good.
    change_to_map unsaved() {
        std::lock_guard lock(mutex_);
        return pending_;
    }

    void put(std::string key, change_to to) {
        {
            std::lock_guard lock(mutex_);
            pending_.insert_or_assign(std::move(key), std::move(to));
            ++made_;
            try_now_ = true;
        }
        if (!kThreads) {
            commit_pending();
            return;
        }
        wake_.notify_all();
    }

    bool flush(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        const std::uint64_t target = made_;
        if (saved_ >= target) return true;
        if (!kThreads) {
            lock.unlock();
            commit_pending();
            lock.lock();
            return saved_ >= target;
        }
        const std::uint64_t attempts = attempts_;
        try_now_ = true;
        wake_.notify_all();
        // A failure that waiting will not cure (a full disk) ends the wait early; a lock held by
        // another program may be let go any moment.
        wake_.wait_for(lock, limit, [&] {
            return saved_ >= target || (attempts_ > attempts && last_failed_hard_);
        });
        return saved_ >= target;
    }

    std::uint64_t saved() {
        std::lock_guard lock(mutex_);
        return saved_;
    }

    // Every kind of failure so far, with its first message and how often it happened.
    template <typename Report>
    void each_failure(Report&& report) {
        std::lock_guard lock(mutex_);
        for (auto& [kind, f] : failures_)
            report(kind, f);
    }

  private:
    // One try at what is pending, on the caller's thread; false when it failed.
    bool try_batch(std::unique_lock<std::mutex>& lock) {
        try_now_ = false;
        std::map<std::string, change_to, std::less<>> batch;
        batch.swap(pending_);
        const std::uint64_t through = made_;
        lock.unlock();
        std::string message;
        const int rc = commit(batch, message);
        lock.lock();
        ++attempts_;
        if (rc == SQLITE_OK) {
            saved_ = through;
            last_failed_hard_ = false;
            return true;
        }
        // Changes made meanwhile are newer than the batch and stay as they are.
        for (auto& [key, to] : batch)
            pending_.try_emplace(key, std::move(to));
        failure& f = failures_[sqlite3_errstr(rc & 0xff)];
        if (f.count++ == 0) f.message = message;
        const int primary = rc & 0xff;
        last_failed_hard_ = primary != SQLITE_BUSY && primary != SQLITE_LOCKED;
        return false;
    }

    void commit_pending() {
        std::unique_lock lock(mutex_);
        if (!pending_.empty()) try_batch(lock);
    }

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || (try_now_ && !pending_.empty()); });
            if (stop_) return;
            if (!try_batch(lock)) {
                if (!last_failed_hard_) {
                    try_now_ = true;  // the busy timeout was the wait
                } else {
                    wake_.notify_all();
                    wake_.wait_for(lock, retry_after, [&] { return stop_ || try_now_; });
                    try_now_ = true;
                }
            }
            wake_.notify_all();
        }
    }

    int commit(const std::map<std::string, change_to, std::less<>>& batch, std::string& message) {
        int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (auto it = batch.begin(); rc == SQLITE_OK && it != batch.end(); ++it) {
            const auto& [key, to] = *it;
            sqlite3_stmt* statement = std::holds_alternative<int>(to)           ? prepared_.put_int
                                      : std::holds_alternative<std::string>(to) ? prepared_.put_text
                                                                                : prepared_.remove;
            const statement_reset reset{statement};
            bind_text(statement, 1, key);
            if (const int* i = std::get_if<int>(&to)) sqlite3_bind_int(statement, 2, *i);
            if (const auto* s = std::get_if<std::string>(&to)) bind_text(statement, 2, *s);
            rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        }
        // COMMIT returns once the log is synced (synchronous=FULL): only then is a change saved.
        if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            message = last_error(db_);
            if (!sqlite3_get_autocommit(db_))
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        return rc;
    }

    sqlite3* db_;
    statements prepared_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<std::string, change_to, std::less<>> pending_;
    std::map<std::string, failure> failures_;
    std::uint64_t made_ = 0;
    std::uint64_t saved_ = 0;
    std::uint64_t attempts_ = 0;
    bool last_failed_hard_ = false;  // the last try failed, and not for a lock
    bool try_now_ = false;
    bool stop_ = false;
    std::thread thread_;  // last: starts once everything above exists
};

SqlitePrefStore::SqlitePrefStore() = default;

std::unique_ptr<SqlitePrefStore> SqlitePrefStore::open(const fs::path& file,
                                                       std::chrono::system_clock::time_point now) {
    std::unique_ptr<SqlitePrefStore> store = open_file(file, now);
    store->take_in_unsaved(with_suffix(file, ".unsaved"), now);
    return store;
}

std::unique_ptr<SqlitePrefStore> SqlitePrefStore::open_file(
    const fs::path& file, std::chrono::system_clock::time_point now) {
    std::unique_ptr<SqlitePrefStore> store(new SqlitePrefStore());
    // Rows come in rowid order, so of two rows with one key the later wins.
    auto take_rows = [&](const std::vector<row>& rows) {
        store->values_.clear();
        for (const row& r : rows) {
            value v = damaged{};
            if (r.kind.type == SQLITE_INTEGER && r.kind.integer == kind_integer) {
                if (r.ival.type == SQLITE_INTEGER && fits_int(r.ival.integer))
                    v = static_cast<int>(r.ival.integer);
            } else if (r.kind.type == SQLITE_INTEGER && r.kind.integer == kind_text) {
                if (r.sval.type == SQLITE_TEXT) v = r.sval.bytes;
            }
            store->values_.insert_or_assign(r.key, std::move(v));
        }
    };

    finish_interrupted_salvage(file);
    attempt a = try_open(file);
    if (a.result == outcome::bad_content) {
        const std::vector<row> rows = salvage_rows(file);
        std::string why;
        if (!rows.empty() && !build_fresh_store(file, rows, why)) {
            log_warning("prefs: " + file.string() + " is damaged (" + a.why +
                        ") and no fresh store could be made (" + why + "); using the " +
                        std::to_string(rows.size()) +
                        " settings still readable, and changes will last only until exit");
            take_rows(rows);
            store->checked_file_ = file;
            return store;
        }
        const fs::path aside = set_aside(file, now, why);
        if (aside.empty()) {
            std::error_code ec;
            fs::remove(salvage_path(file), ec);
            a.why += "; could not move it aside: " + why;
            if (!rows.empty()) {
                log_warning("prefs: " + file.string() + " is damaged (" + a.why + "); using the " +
                            std::to_string(rows.size()) +
                            " settings still readable, and changes will last only until exit");
                take_rows(rows);
                store->checked_file_ = file;
                return store;
            }
        } else {
            std::error_code ec;
            if (!rows.empty()) fs::rename(salvage_path(file), file, ec);
            sync_folder(file);
            if (ec) {
                // The fresh store stays beside the file; the next start moves it into place.
                log_warning("prefs: " + file.string() + " is damaged (" + a.why +
                            "); moved it to " + aside.string() +
                            " but could not put the salvaged store in its place (" + ec.message() +
                            "); using the settings still readable until exit");
                take_rows(rows);
                return store;
            }
            if (rows.empty())
                log_warning("prefs: cannot read " + file.string() + " (" + a.why +
                            "); moved it to " + aside.string() + " and starting afresh");
            else
                log_warning("prefs: " + file.string() + " is damaged (" + a.why + "); kept its " +
                            std::to_string(rows.size()) +
                            " readable settings in a fresh store and moved the damaged file to " +
                            aside.string());
            a = try_open(file);
        }
    }

    switch (a.result) {
        case outcome::ok:
            take_rows(a.rows);
            store->writer_ = std::make_unique<writer>(a.db, a.prepared);
            store->persistent_ = true;
            store->checked_file_ = file;
            return store;
        case outcome::read_only:
            take_rows(a.rows);
            store->checked_file_ = file;
            log_warning("prefs: " + file.string() +
                        " is read-only; showing what it holds, and changes will not be saved");
            return store;
        case outcome::later_version:
        case outcome::unavailable:
            if (std::error_code ec; fs::is_regular_file(file, ec)) {
                std::vector<row> rows;
                std::string why;
                if (read_without_writing(file, rows, why)) {
                    take_rows(rows);
                    store->checked_file_ = file;
                    log_warning("prefs: " + file.string() + " cannot be written to (" + a.why +
                                "); showing what it holds and leaving it as it is: changes will "
                                "last only until exit");
                    return store;
                }
                a.why += "; reading it failed too: " + why;
            }
            break;
        case outcome::bad_content:
            break;
    }
    log_warning("prefs: cannot use " + file.string() + " (" + a.why +
                "); settings will last only until exit");
    return store;
}

SqlitePrefStore::~SqlitePrefStore() {
    if (!writer_) return;
    writer_->flush(exit_wait);
    settle_unsaved();
    report_failures();
    std::vector<std::string> counts;
    writer_->each_failure([&](const std::string& kind, const writer::failure& f) {
        if (f.count > 1)
            counts.push_back("prefs: saving to " + checked_file_.string() + " failed " +
                             std::to_string(f.count) + " times this run (" + kind + ")");
    });
    writer_->stop();
    const std::uint64_t unsaved = made_ - writer_->saved();
    const change_to_map left = writer_->unsaved();
    writer_.reset();  // closes the file
    for (const auto& line : counts)
        log_warning(line);
    if (left.empty()) return;
    // Another program holding the file (or a full disk) must not cost the player a best: what
    // is left waits beside the store for the next start.
    const std::string kept = unsaved::text_of(left);
    std::string why;
    auto out = ReplaceFile::begin(unsaved_file_, why);
    if (out &&
        out->commit(std::span(reinterpret_cast<const std::uint8_t*>(kept.data()), kept.size()),
                    why)) {
        sync_folder(unsaved_file_);
        log_warning("prefs: " + std::to_string(unsaved) + " changes could not be saved to " +
                    checked_file_.string() + " before exit; kept the latest of them (" +
                    std::to_string(left.size()) + " settings) in " + unsaved_file_.string() +
                    " for the next start");
        return;
    }
    log_warning("prefs: " + std::to_string(unsaved) + " changes could not be saved to " +
                checked_file_.string() + " before exit, nor kept beside it (" + why + ")");
}

void SqlitePrefStore::take_in_unsaved(const fs::path& kept_file,
                                      std::chrono::system_clock::time_point now) {
    unsaved_file_ = kept_file;
    if (!path_taken(kept_file)) return;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(kept_file, ec);
    unsaved::reading r;
    if (ec)
        r.why = "cannot read it: " + ec.message();
    else if (size > unsaved_read_limit)
        r.why = "it is " + std::to_string(size) + " bytes, far more than any list of settings";
    else
        r = unsaved::read(read_file_bytes(kept_file));
    const std::string count = std::to_string(r.kept.size());
    if (!r.why.empty()) {
        // Its bytes stay around for a bug report, and are never read again.
        std::string failed;
        const fs::path aside = set_aside(kept_file, now, failed);
        if (!aside.empty()) sync_folder(kept_file);
        log_warning("prefs: the changes kept from the last run in " + kept_file.string() +
                    " are damaged (" + r.why + "); taking in the " + count +
                    " that read well, and " +
                    (aside.empty() ? "could not move the file aside (" + failed + ")"
                                   : "moved the file to " + aside.string()));
    }
    if (r.kept.empty()) return;
    for (auto& [key, to] : r.kept)
        change(key, std::move(to));
    unsaved_count_ = r.kept.size();
    if (!writer_) {
        log_warning(
            "prefs: showing the " + count + " changes kept in " + kept_file.string() +
            " from the last run" +
            (path_taken(kept_file) ? "; the file stays until the store can take them" : ""));
        return;
    }
    unsaved_through_ = made_;
    if (!writer_->flush(std::chrono::milliseconds(open_busy_timeout_ms)))
        log_info("prefs: the " + count + " changes kept in " + kept_file.string() +
                 " from the last run wait for the store, which another program holds");
    settle_unsaved();
}

void SqlitePrefStore::settle_unsaved() {
    if (!unsaved_through_ || !writer_ || writer_->saved() < unsaved_through_) return;
    unsaved_through_ = 0;
    std::error_code ec;
    fs::remove(unsaved_file_, ec);
    // Once gone for good: a list that came back after a power cut would undo later changes.
    sync_folder(unsaved_file_);
    log_info("prefs: took in " + std::to_string(unsaved_count_) + " changes kept in " +
             unsaved_file_.string() + " from the last run");
}

void SqlitePrefStore::report_failures() {
    if (!writer_) return;
    writer_->each_failure([&](const std::string& kind, writer::failure& f) {
        if (f.reported) return;
        f.reported = true;
        log_warning("prefs: could not save to " + checked_file_.string() + ": " + f.message +
                    "; the changes are kept and tried again (further failures like this one are "
                    "counted, not shown: " +
                    kind + ")");
    });
}

std::uint64_t SqlitePrefStore::changes_saved() const {
    return writer_ ? writer_->saved() : 0;
}

bool SqlitePrefStore::flush(std::chrono::milliseconds limit) {
    report_failures();
    if (!writer_) return made_ == 0;
    const bool done = writer_->flush(limit);
    report_failures();
    settle_unsaved();
    return done;
}

int SqlitePrefStore::get_int(std::string_view key, int default_value) {
    auto it = values_.find(key);
    if (it == values_.end()) return default_value;
    if (const int* v = std::get_if<int>(&it->second)) return *v;
    if (std::holds_alternative<damaged>(it->second) && damage_reported_.insert(it->first).second)
        log_warning("prefs: stored value of " + quoted(key) + " is damaged; using the default");
    return default_value;
}

std::string SqlitePrefStore::get_string(std::string_view key, std::string_view default_value) {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(default_value);
    if (const auto* v = std::get_if<std::string>(&it->second)) return *v;
    if (std::holds_alternative<damaged>(it->second) && damage_reported_.insert(it->first).second)
        log_warning("prefs: stored value of " + quoted(key) + " is damaged; using the default");
    return std::string(default_value);
}

void SqlitePrefStore::change(std::string_view key, change_to to) {
    report_failures();
    ++made_;
    if (const int* i = std::get_if<int>(&to))
        values_.insert_or_assign(std::string(key), *i);
    else if (const auto* s = std::get_if<std::string>(&to))
        values_.insert_or_assign(std::string(key), *s);
    else if (auto it = values_.find(key); it != values_.end())
        values_.erase(it);
    if (writer_) writer_->put(std::string(key), std::move(to));
    if (unsaved_through_) settle_unsaved();
}

void SqlitePrefStore::set_int(std::string_view key, int value) {
    change(key, value);
}

void SqlitePrefStore::set_string(std::string_view key, std::string_view value) {
    change(key, std::string(value));
}

void SqlitePrefStore::delete_key(std::string_view key) {
    change(key, std::monostate{});
}

bool SqlitePrefStore::integrity_ok() {
    if (checked_file_.empty()) return true;
    sqlite3* db = nullptr;
    std::string why;
    int rc =
        sqlite3_open_v2(file_uri(checked_file_, "mode=ro").c_str(), &db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, open_busy_timeout_ms);
        rc = run_check(db, why);
    } else {
        why = last_error(db);
    }
    sqlite3_close(db);
    if (rc == SQLITE_OK) return true;
    log_warning("prefs: integrity check failed: " + why);
    return false;
}

}  // namespace eng
