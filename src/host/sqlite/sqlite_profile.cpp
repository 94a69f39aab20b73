/*
 * Keeps a player's scores, unlocks, finished games and settings in memory and copies each change
 * to a SQLite file. open prepares the tables and, only if every step works, sets db_ and runs
 * load, which fills cache_ with the rows that pass its type and range checks. After that every
 * question is answered from cache_, while a change goes to cache_ first and then to the file in a
 * statement of its own. A null db_ means memory only: the cache still takes changes and the file
 * step is skipped. A write that fails is logged and not tried again.
 */
#include "host/sqlite/sqlite_profile.h"

#include <sqlite3.h>

#include <string>

#include "engine/log.h"

namespace eng {

namespace {
// Run at each open. IF NOT EXISTS leaves a table that is already there as it is, so an older games
// table still lacks its game column until AddGameColumn has run. The primary keys on achievement
// and key are what the OR IGNORE and OR REPLACE inserts below act on.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS scores(leaderboard TEXT NOT NULL, score INTEGER NOT NULL, "
    "posted INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS unlocks(achievement TEXT PRIMARY KEY NOT NULL, "
    "unlocked INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS games(mode TEXT NOT NULL, score INTEGER NOT NULL, "
    "moves INTEGER NOT NULL, lines INTEGER NOT NULL, most_lines INTEGER NOT NULL, "
    "ended INTEGER NOT NULL, game TEXT);"
    "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);";
// After the games table has its game column. Not unique: rows another program wrote twice must
// not keep the whole profile from opening; the profile itself never writes an id twice.
constexpr const char* kGameIndex = "CREATE INDEX IF NOT EXISTS games_by_id ON games(game);";

// A profile from before games were named gets the column; its games stay counted as they were.
int AddGameColumn(sqlite3* db) {
    // Stays null when the prepare fails; sqlite3_finalize accepts null, so one call serves both
    // outcomes.
    sqlite3_stmt* q = nullptr;
    bool has = false;
    int rc = sqlite3_prepare_v2(db, "SELECT 1 FROM pragma_table_info('games') WHERE name = 'game'",
                                -1, &q, nullptr);
    if (rc == SQLITE_OK) {
        // A row means the column is there, SQLITE_DONE that it is not, and both become SQLITE_OK.
        // After a real error has is false as well, so it is rc that keeps the ALTER from running
        // then.
        rc = sqlite3_step(q);
        has = rc == SQLITE_ROW;
        rc = rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    sqlite3_finalize(q);
    if (rc == SQLITE_OK && !has)
        rc = sqlite3_exec(db, "ALTER TABLE games ADD COLUMN game TEXT", nullptr, nullptr, nullptr);
    return rc;
}

// NULL gives an empty string. The text is fetched before its size, so the size is the UTF-8 byte
// count of that same text, and a zero byte inside it is kept.
std::string column_text(sqlite3_stmt* q, int i) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(q, i));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(q, i))) : std::string();
}

// A SQLite column can hold another type than the one it declares: the text 'abc' in an INTEGER
// column reads as 0 through sqlite3_column_int64. The stored type therefore has to be checked
// besides the value.
bool is_int(sqlite3_stmt* q, int i) {
    return sqlite3_column_type(q, i) == SQLITE_INTEGER;
}
bool is_text(sqlite3_stmt* q, int i) {
    return sqlite3_column_type(q, i) == SQLITE_TEXT;
}
}  // namespace

std::unique_ptr<SqlitePlayerProfile> SqlitePlayerProfile::open(const std::filesystem::path& file) {
    // Returned on every path, never null: until db_ is set it is a working profile that lives in
    // memory.
    std::unique_ptr<SqlitePlayerProfile> p(new SqlitePlayerProfile());
    p->file_ = file;
    sqlite3* db = nullptr;
    // SQLITE_OPEN_NOFOLLOW makes the open fail on a path that is a symbolic link; the profile then
    // stays in memory.
    int rc =
        sqlite3_open_v2(file.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc == SQLITE_OK) {
        // In milliseconds, and for every later statement on this connection too: a write that
        // meets another program's lock can hold up its caller for about a second before it fails
        // as busy.
        sqlite3_busy_timeout(db, 1000);
        char* err = nullptr;
        rc = sqlite3_exec(db, kSchema, nullptr, nullptr, &err);
        // The order matters: the index names the game column, which an older table gets only in
        // this step.
        if (rc == SQLITE_OK) rc = AddGameColumn(db);
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, kGameIndex, nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            // AddGameColumn hands back a code and no message, so err is null when that step failed
            // and the code's general text is used.
            log_warning("Player profile " + file.string() + " cannot be used (" +
                        (err ? err : sqlite3_errstr(rc)) +
                        "); this run's scores, achievements and statistics last until exit");
            sqlite3_free(err);
        }
    } else {
        log_warning("Player profile " + file.string() + " cannot be opened (" + sqlite3_errstr(rc) +
                    "); this run's scores, achievements and statistics last until exit");
    }
    // A failed open can still leave a handle that has to be closed; sqlite3_close does nothing
    // with null.
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        return p;
    }
    // Set only once the file has proved usable, since persistent() and each write take a non-null
    // db_ to mean just that.
    p->db_ = db;
    p->load();
    return p;
}

// Each method finalizes its own statement before it returns, so none is left to keep the
// connection from closing. In a memory-only profile db_ is null and this does nothing.
SqlitePlayerProfile::~SqlitePlayerProfile() {
    sqlite3_close(db_);
}

// Fills cache_ directly and not through the public methods, which would write each row back to the
// file. Rows come in rowid order. The four tables are read independently: if one query cannot be
// prepared, the others are still loaded.
void SqlitePlayerProfile::load() {
    int bad = 0;
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT leaderboard, score, posted FROM scores ORDER BY rowid", -1,
                           &q, nullptr) == SQLITE_OK) {
        while (sqlite3_step(q) == SQLITE_ROW) {
            const std::string board = is_text(q, 0) ? column_text(q, 0) : std::string();
            const std::int64_t score = sqlite3_column_int64(q, 1),
                               when = sqlite3_column_int64(q, 2);
            if (!valid_profile_id(board) || !is_int(q, 1) || !is_int(q, 2) ||
                !valid_profile_score(score) || !valid_profile_time(when)) {
                ++bad;
                continue;
            }
            cache_.add_score(board, {score, when});
        }
    }
    sqlite3_finalize(q);
    q = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT achievement, unlocked FROM unlocks ORDER BY rowid", -1, &q,
                           nullptr) == SQLITE_OK) {
        while (sqlite3_step(q) == SQLITE_ROW) {
            const std::string id = is_text(q, 0) ? column_text(q, 0) : std::string();
            const std::int64_t when = sqlite3_column_int64(q, 1);
            // The cache's unlock comes last in the condition, so only a row that passed the other
            // checks reaches it. A row it refuses is counted as passed over too.
            if (!valid_profile_id(id) || !is_int(q, 1) || !valid_profile_time(when) ||
                !cache_.unlock(id, when))
                ++bad;
        }
    }
    sqlite3_finalize(q);
    q = nullptr;
    if (sqlite3_prepare_v2(db_,
                           "SELECT mode, score, moves, lines, most_lines, ended, game FROM games "
                           "ORDER BY rowid",
                           -1, &q, nullptr) == SQLITE_OK) {
        while (sqlite3_step(q) == SQLITE_ROW) {
            // Columns 1 to 5 are score, moves, lines, most_lines and ended, all integers; column 6
            // is the game's id, text or NULL. A NULL id becomes an empty one in the FinishedGame
            // below.
            bool typed = is_text(q, 0);
            for (int i = 1; i <= 5; ++i)
                typed = typed && is_int(q, i);
            // A game from before games were named has none.
            typed = typed && (is_text(q, 6) || sqlite3_column_type(q, 6) == SQLITE_NULL);
            const FinishedGame game{.mode = is_text(q, 0) ? column_text(q, 0) : std::string(),
                                    .id = is_text(q, 6) ? column_text(q, 6) : std::string(),
                                    .score = sqlite3_column_int64(q, 1),
                                    .moves = sqlite3_column_int64(q, 2),
                                    .lines = sqlite3_column_int64(q, 3),
                                    .most_lines = sqlite3_column_int64(q, 4),
                                    .when = sqlite3_column_int64(q, 5)};
            if (!typed || !valid_finished_game(game)) {
                ++bad;
                continue;
            }
            cache_.add_game(game);
        }
    }
    sqlite3_finalize(q);
    q = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM settings ORDER BY rowid", -1, &q,
                           nullptr) == SQLITE_OK) {
        while (sqlite3_step(q) == SQLITE_ROW) {
            const std::string key = is_text(q, 0) ? column_text(q, 0) : std::string();
            const std::string value = is_text(q, 1) ? column_text(q, 1) : std::string();
            // The value's type needs its own test: a number or blob was turned into an empty
            // string above and could no longer be told from empty text that was really stored.
            if (!valid_profile_id(key) || !is_text(q, 1) || !valid_profile_setting(value)) {
                ++bad;
                continue;
            }
            cache_.set_setting(key, value);
        }
    }
    sqlite3_finalize(q);
    // One total over all four tables, which gives a single log line however many rows are
    // affected.
    passed_over_ = bad;
    if (bad)
        log_warning("Player profile " + file_.string() + ": " + std::to_string(bad) +
                    " stored row(s) hold what the profile never writes; passed over, left in "
                    "the file");
}

void SqlitePlayerProfile::write(const char* sql, std::string_view id, std::int64_t a,
                                std::int64_t b) {
    // Shared by add_score and unlock. The SQL takes the id as ?1, a as ?2 and, only when b is not
    // negative, b as ?3: unlock passes -1 because its statement has two placeholders. With three
    // placeholders a negative b would leave ?3 NULL, which the NOT NULL column refuses.
    if (!db_) return;
    sqlite3_stmt* q = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql, -1, &q, nullptr);
    if (rc == SQLITE_OK) {
        // The length is passed because a string_view need not end in a zero byte; SQLITE_TRANSIENT
        // makes SQLite take its own copy.
        sqlite3_bind_text64(q, 1, id.data(), id.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        sqlite3_bind_int64(q, 2, a);
        if (b >= 0) sqlite3_bind_int64(q, 3, b);
        // An INSERT yields no rows, so SQLITE_DONE is its success. No transaction is open around
        // it, so the row is committed by the time this returns.
        rc = sqlite3_step(q);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(q);
    if (rc != SQLITE_OK)
        log_warning("Player profile " + file_.string() + ": cannot write (" + sqlite3_errstr(rc) +
                    "); kept until exit");
}

void SqlitePlayerProfile::add_score(std::string_view leaderboard, PostedScore score) {
    // Memory comes first, so best_scores knows the score even if the write below fails.
    cache_.add_score(leaderboard, score);
    write("INSERT INTO scores(leaderboard, score, posted) VALUES(?, ?, ?)", leaderboard,
          score.score, score.when);
}

std::vector<PostedScore> SqlitePlayerProfile::best_scores(std::string_view leaderboard, int limit) {
    return cache_.best_scores(leaderboard, limit);
}

bool SqlitePlayerProfile::unlock(std::string_view achievement, std::int64_t when) {
    // The cache decides whether the unlock counts; if it says no, the file is not touched.
    if (!cache_.unlock(achievement, when)) return false;
    // OR IGNORE: a row passed over at open keeps its place; this run's date lives in memory.
    write("INSERT OR IGNORE INTO unlocks(achievement, unlocked) VALUES(?, ?)", achievement, when,
          -1);
    return true;
}

std::vector<UnlockedAchievement> SqlitePlayerProfile::unlocked() {
    return cache_.unlocked();
}

void SqlitePlayerProfile::add_game(const FinishedGame& game) {
    // Has to be asked before the cache takes the game, because afterwards the id would count as
    // known and no new game would ever be written.
    const bool again = cache_.counted(game.id);
    cache_.add_game(game);  // logs and refuses a game no game can be, or one counted already
    // The cache's add_game returns nothing, so its reasons for refusing are tested again here to
    // keep a refused game out of the file.
    if (!db_ || again || !valid_finished_game(game)) return;
    sqlite3_stmt* q = nullptr;
    int rc =
        sqlite3_prepare_v2(db_,
                           "INSERT INTO games(mode, score, moves, lines, most_lines, ended, game) "
                           "VALUES(?, ?, ?, ?, ?, ?, ?)",
                           -1, &q, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text64(q, 1, game.mode.data(), game.mode.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8);
        int i = 2;
        // Fills ?2 to ?6, so the list must keep the order of the columns in the INSERT.
        for (std::int64_t v : {game.score, game.moves, game.lines, game.most_lines, game.when})
            sqlite3_bind_int64(q, i++, v);
        // Without an id ?7 stays unbound and is stored as NULL, which load accepts as a game that
        // has none.
        if (!game.id.empty())
            sqlite3_bind_text64(q, 7, game.id.data(), game.id.size(), SQLITE_TRANSIENT,
                                SQLITE_UTF8);
        rc = sqlite3_step(q);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(q);
    if (rc != SQLITE_OK)
        log_warning("Player profile " + file_.string() + ": cannot write the game's statistics (" +
                    sqlite3_errstr(rc) + "); kept until exit");
}

bool SqlitePlayerProfile::counted(std::string_view game_id) {
    return cache_.counted(game_id);
}

PlayerStatistics SqlitePlayerProfile::statistics() {
    return cache_.statistics();
}

std::string SqlitePlayerProfile::setting(std::string_view key) {
    return cache_.setting(key);
}

void SqlitePlayerProfile::set_setting(std::string_view key, std::string_view value) {
    if (!valid_profile_id(key) || !valid_profile_setting(value)) {
        cache_.set_setting(key, value);  // logs and refuses it
        return;
    }
    if (cache_.setting(key) == value) return;  // as stored (empty is as unset): nothing to write
    // Reached only by a valid value that differs from the current one. The cache takes it before
    // the file does, so setting() returns it even when the write fails.
    cache_.set_setting(key, value);
    if (!db_) return;
    sqlite3_stmt* q = nullptr;
    // A row passed over at open under the same key gives way: the player has chosen again.
    int rc = sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO settings(key, value) VALUES(?, ?)", -1,
                                &q, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text64(q, 1, key.data(), key.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        sqlite3_bind_text64(q, 2, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        rc = sqlite3_step(q);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(q);
    if (rc != SQLITE_OK)
        log_warning("Player profile " + file_.string() + ": cannot write the setting '" +
                    std::string(key) + "' (" + sqlite3_errstr(rc) + "); kept until exit");
}

}  // namespace eng
