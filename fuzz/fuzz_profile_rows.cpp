// The player profile reading what its file holds: rows of any type in any column, a damaged
// file, or bytes that are no database. Whatever it answers is well formed (valid ids, scores and
// dates, best first, statistics that add up), it goes on taking scores, unlocks and finished
// games, and nothing crashes or leaks.
#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/sqlite/sqlite_profile.h"

namespace {
namespace fs = std::filesystem;

// Set once in LLVMFuzzerInitialize, emptied at the start of each input and removed at exit.
fs::path g_dir;
std::string g_good;  // a sound profile with a few rows

// Used on both sides: bind_any plants these ids in rows and check asks for the same ones as
// boards, so planted scores can come back through best_scores.
const char* const kIds[] = {"BOARD", "P100", "P200", "OTHER", "classic", ""};

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the profile opens it.
void write_file(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The type is drawn from the input without regard to the column. Text and blob live in locals that
// end with their case, so SQLite must copy them (SQLITE_TRANSIENT); the ids are literals and need
// no copy.
void bind_any(FuzzedDataProvider& in, sqlite3_stmt* statement, int index) {
    switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0:
            sqlite3_bind_null(statement, index);
            break;
        case 1:
            sqlite3_bind_int64(statement, index, in.ConsumeIntegral<std::int64_t>());
            break;
        // Any 64-bit pattern, infinities included; SQLite turns a NaN into NULL.
        case 2:
            sqlite3_bind_double(statement, index,
                                std::bit_cast<double>(in.ConsumeIntegral<std::uint64_t>()));
            break;
        case 3: {
            const std::string text = in.ConsumeRandomLengthString(80);
            sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                SQLITE_UTF8);
            break;
        }
        case 4: {
            const char* id = kIds[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kIds) - 1)];
            sqlite3_bind_text(statement, index, id, -1, SQLITE_STATIC);
            break;
        }
        default: {
            const std::string blob = in.ConsumeRandomLengthString(48);
            sqlite3_bind_blob64(statement, index, blob.data(), blob.size(), SQLITE_TRANSIENT);
            break;
        }
    }
}

// Opening the profile and dropping it at once makes the tables the raw inserts need, and closes
// that connection before the second one opens.
void write_rows(FuzzedDataProvider& in, const fs::path& file) {
    { eng::SqlitePlayerProfile::open(file); }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // A failed open can still hand back a handle that has to be closed; closing null does
        // nothing.
        sqlite3_close(db);
        return;
    }
    // The column count drives the binding loop, so it must equal the number of question marks in
    // its statement.
    const struct {
        const char* sql;
        int columns;
    } inserts[] = {{"INSERT OR IGNORE INTO scores VALUES(?, ?, ?)", 3},
                   {"INSERT OR IGNORE INTO unlocks VALUES(?, ?)", 2},
                   {"INSERT OR IGNORE INTO games VALUES(?, ?, ?, ?, ?, ?)", 6}};
    const int rows = in.ConsumeIntegralInRange(0, 12);
    for (int r = 0; r < rows; ++r) {
        const auto& insert = inserts[in.ConsumeIntegralInRange<std::size_t>(0, 2)];
        sqlite3_stmt* q = nullptr;
        // When a statement does not prepare, for instance because its table is missing, q stays
        // null and finalizing it does nothing.
        if (sqlite3_prepare_v2(db, insert.sql, -1, &q, nullptr) == SQLITE_OK) {
            for (int c = 1; c <= insert.columns; ++c)
                bind_any(in, q, c);
            // The result is ignored: a row the table's constraints refuse is just not there.
            sqlite3_step(q);
        }
        sqlite3_finalize(q);
    }
    if (in.ConsumeBool()) sqlite3_exec(db, "DROP TABLE unlocks", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void check(eng::PlayerProfile& p) {
    for (const char* board : kIds) {
        const auto best = p.best_scores(board, 10);
        if (best.size() > 10) std::abort();
        for (std::size_t i = 0; i < best.size(); ++i) {
            if (!eng::valid_profile_score(best[i].score) || !eng::valid_profile_time(best[i].when))
                std::abort();
            // Ties may stand side by side: 900, 900, 250 passes, 250 before 900 aborts.
            if (i && best[i - 1].score < best[i].score) std::abort();
        }
    }
    for (const auto& u : p.unlocked())
        if (!eng::valid_profile_id(u.id) || !eng::valid_profile_time(u.when)) std::abort();
    const eng::PlayerStatistics s = p.statistics();
    // Two games of 900 and 250 give a total of 1150, a best of 900 and an average of 575, which
    // passes. A tally without games must have best_when at 0.
    const auto sound = [](const eng::GameTally& t) {
        return t.games >= 0 && t.total_score >= t.best_score && t.best_score >= 0 &&
               t.average_score() <= t.best_score && t.lines >= t.most_lines &&
               t.longest_moves >= 0 && (t.games > 0 || t.best_when == 0);
    };
    if (!sound(s.all) || s.recent.size() > eng::PlayerStatistics::kRecentScores) std::abort();
    // The modes must account for every game in the overall tally, and a mode with no games may not
    // be listed.
    std::int64_t games = 0;
    for (const auto& [mode, t] : s.by_mode) {
        if (!eng::valid_profile_id(mode) || !sound(t) || t.games == 0) std::abort();
        games += t.games;
    }
    if (games != s.all.games) std::abort();
    for (std::int64_t score : s.recent)
        if (score < 0 || score > s.all.best_score) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::error_code ec;
    // The process id keeps fuzzers running side by side out of each other's files.
    const fs::path base =
        fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    g_dir = base / ("tess-fuzz-profile-" + std::to_string(::getpid()));
    fs::remove_all(g_dir, ec);
    fs::create_directories(g_dir);
    {
        auto p = eng::SqlitePlayerProfile::open(g_dir / "profile.db");
        p->add_score("BOARD", {250, 1797465600});
        p->add_score("BOARD", {900, 1797465601});
        p->unlock("P100", 1797465600);
    }
    // Read after the block above has closed the profile, so the bytes are those of a finished
    // file.
    g_good = read_file(g_dir / "profile.db");
    // g_dir is constructed before this handler is registered, so it is still alive when the
    // handler runs.
    std::atexit([] {
        std::error_code e;
        fs::remove_all(g_dir, e);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    std::error_code ec;
    // The whole folder is emptied, not just profile.db: a journal left by the last input could
    // otherwise be applied to this one's database.
    for (const auto& entry : fs::directory_iterator(g_dir, ec))
        fs::remove_all(entry.path(), ec);
    const fs::path file = g_dir / "profile.db";
    switch (in.ConsumeIntegralInRange(0, 2)) {
        case 0:
            write_rows(in, file);
            break;
        case 1: {  // a sound profile with some bytes changed, maybe cut short
            std::string bytes = g_good;
            const int changes = in.ConsumeIntegralInRange(1, 16);
            // The empty check matters because size() - 1 would wrap round to a huge index.
            for (int i = 0; i < changes && !bytes.empty(); ++i)
                bytes[in.ConsumeIntegralInRange<std::size_t>(0, bytes.size() - 1)] =
                    in.ConsumeIntegral<char>();
            if (in.ConsumeBool())
                bytes.resize(in.ConsumeIntegralInRange<std::size_t>(0, bytes.size()));
            write_file(file, bytes);
            break;
        }
        default:
            // This uses up the input, so the draws further down return their lowest value: scores,
            // moves and most_lines are all 0.
            write_file(file, in.ConsumeRemainingBytesAsString());
            break;
    }
    {
        auto p = eng::SqlitePlayerProfile::open(file);
        check(*p);
        p->add_score("BOARD", {in.ConsumeIntegralInRange<std::int64_t>(0, 1 << 30), 5});
        p->unlock("P200", 6);
        // most_lines may be 5 or 6 while lines is fixed at 4, yet the next check still demands
        // lines >= most_lines in the tallies.
        p->add_game({.mode = "classic",
                     .score = in.ConsumeIntegralInRange<std::int64_t>(0, 1 << 30),
                     .moves = in.ConsumeIntegralInRange<std::int64_t>(0, 1000),
                     .lines = 4,
                     .most_lines = in.ConsumeIntegralInRange<std::int64_t>(0, 6),
                     .when = 7});
        check(*p);
    }
    // The first profile is closed by now, so this one sees what the writes left on disk.
    auto again = eng::SqlitePlayerProfile::open(file);
    check(*again);
    return 0;
}
