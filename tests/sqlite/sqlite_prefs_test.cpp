/*
 * Drives a preference store through its public calls and, beside it, through plain SQLite
 * connections and raw bytes on the same file. A change is visible to the getters at once but
 * reaches the file later, so a test that looks at the file first calls flush() or destroys the
 * store. Most persistence checks therefore write in an inner scope and read through a second
 * store. Captured log lines are part of the contract: damage and failed saves must be reported,
 * but not repeatedly, and healthy runs must give no warning. A fixed clock makes the names of
 * set-aside files predictable.
 */
#include "host/sqlite/sqlite_prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/log.h"
#include "sqlite/raw_sqlite.h"
#include "sqlite/test_dir.h"

namespace {
namespace fs = std::filesystem;
using eng::SqlitePrefStore;

using test::fixed_now;
using test::has_any_warning;
using test::raw_exec;
using test::raw_int;

const std::string korean = "나무 블록 퍼즐 — 최고 점수";
// The length is given because building from the pointer alone would stop at the zero byte and
// leave just "a".
const std::string with_nul("a\0b", 3);

// Takes the base interface so that the same changes can run on the memory store and on the SQLite
// one. It goes with expect_mixed_values: a key changed here needs its expectation changed there.
void write_mixed_values(eng::PrefStore& store) {
    store.set_int("volume", 7);
    store.set_int("lowest", INT_MIN);
    store.set_int("highest", INT_MAX);
    store.set_string("player", korean);
    store.set_string("empty", std::string_view{});  // null data(), zero size
    store.set_string("nul", with_nul);
    // The same key goes from int to text, so the later write must replace the type as well as the
    // value.
    store.set_int("overwritten", 1);
    store.set_string("overwritten", "two");
    store.set_int("recount", 1);
    store.set_int("recount", 2);
    store.set_int("gone", 5);
    store.delete_key("gone");
    // Deleting a key that does not exist must be harmless.
    store.delete_key("never-set");
}

void expect_mixed_values(eng::PrefStore& store) {
    EXPECT_EQ(store.get_int("volume", -1), 7);
    EXPECT_EQ(store.get_int("lowest"), INT_MIN);
    EXPECT_EQ(store.get_int("highest"), INT_MAX);
    EXPECT_EQ(store.get_string("player"), korean);
    // A stored empty text is a value, not a missing key, so the default must not come back.
    EXPECT_EQ(store.get_string("empty", "default"), "");
    EXPECT_EQ(store.get_string("nul"), with_nul);
    EXPECT_EQ(store.get_string("overwritten"), "two");
    // Once the key holds text, the old int 1 must be gone and not linger beside it.
    EXPECT_EQ(store.get_int("overwritten", -1), -1);
    EXPECT_EQ(store.get_int("recount"), 2);
    EXPECT_EQ(store.get_int("gone", -1), -1);
    EXPECT_EQ(store.get_string("never-set", "d"), "d");
    // Ints and texts share the keys: the other type reads as the default.
    EXPECT_EQ(store.get_string("volume", "d"), "d");
    EXPECT_EQ(store.get_int("player", -1), -1);
}

TEST(SqlitePrefStore, ValuesSurviveReopenAndMatchMemoryStore) {
    eng::MemoryPrefStore memory;
    // The memory store goes first: if the expectations themselves were off, they would fail here,
    // before any file is involved.
    write_mixed_values(memory);
    expect_mixed_values(memory);

    test::TestDir dir;
    // Declared outside the scope so that it covers writing, closing and reopening.
    eng::LogCapture log;
    {
        auto store = SqlitePrefStore::open(dir / "prefs.db");
        EXPECT_TRUE(store->persistent());
        write_mixed_values(*store);
    }
    auto store = SqlitePrefStore::open(dir / "prefs.db");
    expect_mixed_values(*store);
    EXPECT_FALSE(has_any_warning(log));
}

TEST(SqlitePrefStore, KeysAreDataNeverSql) {
    // Quotes and SQL fragments, LIKE and GLOB wildcards, the empty key, non-ASCII text, and a key
    // with a zero byte inside, whose length of 7 is spelled out so that it is not cut at "nul".
    const std::vector<std::string> keys = {
        "x'); DROP TABLE prefs;--", "\"; DELETE FROM prefs; --", "' OR '1'='1", "%_*?", "", "점수",
        std::string("nul\0key", 7),
    };
    test::TestDir dir;
    {
        auto store = SqlitePrefStore::open(dir / "prefs.db");
        // An ordinary row that would vanish if any of the keys were run as a DROP or DELETE.
        store->set_int("sentinel", 42);
        // Each value contains its own key, so reading another key's row would show up as a
        // mismatch.
        for (const auto& key : keys)
            store->set_string(key, "v:" + key);
    }
    eng::LogCapture log;
    auto store = SqlitePrefStore::open(dir / "prefs.db");
    for (const auto& key : keys)
        EXPECT_EQ(store->get_string(key), "v:" + key) << key;
    EXPECT_EQ(store->get_int("sentinel"), 42);
    EXPECT_TRUE(store->integrity_ok());
    EXPECT_FALSE(has_any_warning(log));
}

std::string random_bytes(std::size_t size) {
    // The seed is fixed, so each run gets the same bytes and a failure can be repeated.
    std::mt19937 gen(7);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(gen() & 0xff);
    return bytes;
}

// One way a file can be unusable: make builds it at the given path, and name labels the failure
// messages.
struct BrokenCase {
    const char* name;
    std::function<void(const fs::path&)> make;
};

// The first two are no databases at all. The others are sound SQLite files with the wrong
// contents, so being able to open the file is not enough to accept it.
const BrokenCase broken_cases[] = {
    {"random bytes with a leftover log",
     [](const fs::path& file) {
         test::write_bytes(file, random_bytes(4096));
         test::write_bytes(fs::path(file.string() + "-wal"), "leftover log");
     }},
    {"short text", [](const fs::path& file) { test::write_bytes(file, "not a database\n"); }},
    {"another program's database",
     [](const fs::path& file) {
         // No user_version is set, so it stays at SQLite's default of 0, but the file is not empty
         // and belongs to somebody else.
         raw_exec(file,
                  "CREATE TABLE scores(name TEXT, points INTEGER);"
                  "INSERT INTO scores VALUES('a', 1);");
     }},
    {"layout 1 without the table",
     [](const fs::path& file) {
         // The version number claims layout 1 while the table is missing, so the number alone must
         // not be believed.
         raw_exec(file, "CREATE TABLE other(x); PRAGMA user_version = 1;");
     }},
    {"layout 1 with other columns",
     [](const fs::path& file) {
         // Here even the table name fits, and only a look at the columns tells it apart.
         raw_exec(file, "CREATE TABLE prefs(k, v); PRAGMA user_version = 1;");
     }},
};

TEST(SqlitePrefStore, UnreadableFileIsSetAsideAndStoreStartsFresh) {
    for (const auto& c : broken_cases) {
        SCOPED_TRACE(c.name);
        test::TestDir dir;
        const fs::path file = dir / "prefs.db";
        const fs::path wal = dir / "prefs.db-wal";
        c.make(file);
        // Read before the store opens the file, since afterwards a fresh database stands at this
        // path.
        const std::string original = test::read_bytes(file);
        const bool had_wal = fs::exists(wal);
        const std::string original_wal = had_wal ? test::read_bytes(wal) : "";

        // The suffix is fixed_now written as date and time: 2026-12-23 10:15:00 becomes
        // 20261223-101500.
        const fs::path aside = dir / "prefs.db.broken-20261223-101500";
        {
            eng::LogCapture log;
            auto store = SqlitePrefStore::open(file, fixed_now);
            EXPECT_TRUE(log.has_warning(file.string()));
            EXPECT_TRUE(log.has_warning(aside.string()));
            EXPECT_TRUE(store->persistent());
            EXPECT_EQ(store->get_int("key1", -1), -1);
            // Written to the fresh store so that the second opening can show that it really saves.
            store->set_int("after", 1);
        }
        ASSERT_TRUE(fs::exists(aside));
        EXPECT_TRUE(test::read_bytes(aside) == original) << "set-aside bytes differ";
        if (had_wal) {
            // A leftover log has to move along with its database. Left behind, it would lie beside
            // the fresh file under the name SQLite uses for that file's own log.
            EXPECT_TRUE(test::read_bytes(fs::path(aside.string() + "-wal")) == original_wal);
        }

        // The second opening gets its own capture: it must find a healthy file and give no
        // warning.
        eng::LogCapture log;
        auto store = SqlitePrefStore::open(file, fixed_now);
        EXPECT_EQ(store->get_int("after"), 1);
        EXPECT_FALSE(has_any_warning(log));
    }
}

TEST(SqlitePrefStore, SecondSetAsideInTheSameSecondKeepsTheFirst) {
    test::TestDir dir;
    const fs::path file = dir / "prefs.db";
    eng::LogCapture log;
    test::write_bytes(file, "first garbage");
    // The returned store is dropped at once, which closes the file before the next line overwrites
    // it.
    SqlitePrefStore::open(file, fixed_now);
    test::write_bytes(file, "second garbage");
    // The same clock value gives the same name again, so the second file has to take the suffix -2
    // instead of replacing the first.
    SqlitePrefStore::open(file, fixed_now);
    EXPECT_EQ(test::read_bytes(dir / "prefs.db.broken-20261223-101500"), "first garbage");
    EXPECT_EQ(test::read_bytes(dir / "prefs.db.broken-20261223-101500-2"), "second garbage");
}

// SQLite reads a zero-length file as an empty database: nothing to set aside.
TEST(SqlitePrefStore, ZeroLengthFileIsAnEmptyStore) {
    test::TestDir dir;
    const fs::path file = dir / "prefs.db";
    test::write_bytes(file, "");
    eng::LogCapture log;
    {
        auto store = SqlitePrefStore::open(file, fixed_now);
        EXPECT_TRUE(store->persistent());
        store->set_string("theme", "oak");
    }
    EXPECT_EQ(SqlitePrefStore::open(file)->get_string("theme"), "oak");
    EXPECT_FALSE(has_any_warning(log));
    // Looks at each name in the folder, so a set-aside file is caught whatever time stamp it
    // carries.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find("broken"), std::string::npos);
}

TEST(SqlitePrefStore, DamagedStoredValuesReadAsDefault) {
    test::TestDir dir;
    const fs::path file = dir / "prefs.db";
    // Opening the store creates the prefs table, which the raw insert below needs.
    SqlitePrefStore::open(file)->set_int("fine", 1);
    // The second column is the kind, 0 for int and 1 for text, followed by the int and the text
    // value. 1099511627776 is 2 to the power 40: a valid SQLite integer, but too big for a 32-bit
    // int.
    raw_exec(file,
             "INSERT INTO prefs VALUES"
             "('int as text', 0, 'abc', NULL), ('int too big', 0, 1099511627776, NULL),"
             "('int null', 0, NULL, NULL), ('int real', 0, 2.5, NULL),"
             "('text null', 1, NULL, NULL), ('text blob', 1, NULL, x'00ff'),"
             "('unknown kind', 7, 1, 'x'), ('kind as text', 'zz', 1, 'x');");
    const char* damaged[] = {"int as text", "int too big", "int null",     "int real",
                             "text null",   "text blob",   "unknown kind", "kind as text"};

    auto store = SqlitePrefStore::open(file);
    for (const char* key : damaged) {
        SCOPED_TRACE(key);
        // A new capture for each key. Both getters run before the count, so two reads of one
        // damaged row must give a single warning.
        eng::LogCapture log;
        EXPECT_EQ(store->get_int(key, -5), -5);
        EXPECT_EQ(store->get_string(key, "d"), "d");
        EXPECT_EQ(log.count(key), 1) << "one warning per damaged key and run";
        store->set_int(key, 3);  // a new value replaces the damaged one
        EXPECT_EQ(store->get_int(key), 3);
    }
    EXPECT_EQ(store->get_int("fine"), 1);
}

TEST(SqlitePrefStore, FailedSavesAreKeptRetriedAndWarnedOncePerKind) {
    test::TestDir dir;
    const fs::path file = dir / "prefs.db";
    {
        eng::LogCapture log;
        auto store = SqlitePrefStore::open(file);
        store->set_int("level", 3);
        // Puts 3 into the file before the triggers exist; it is the value the file must still hold
        // after all the refusals.
        ASSERT_TRUE(store->flush());
        // RAISE(ABORT) makes each insert fail with a constraint error. Unlike a lock, this does
        // not pass with waiting, so flush() has to return false instead of sitting out its time.
        raw_exec(file,
                 "CREATE TRIGGER refuse_insert BEFORE INSERT ON prefs"
                 " BEGIN SELECT RAISE(ABORT, 'disk says no'); END;"
                 "CREATE TRIGGER refuse_delete BEFORE DELETE ON prefs"
                 " BEGIN SELECT RAISE(ABORT, 'disk says no'); END;");

        for (int i = 0; i < 50; ++i) {
            store->set_int("level", 4 + i);
            store->set_string("name", "oak");
            EXPECT_FALSE(store->flush()) << "a refusal ends the wait at once";
        }
        store->delete_key("gone");
        // The last round has i = 49, so the level is 4 + 49 = 53.
        EXPECT_EQ(store->get_int("level"), 53) << "this run sees its changes";
        EXPECT_EQ(store->get_string("name"), "oak");
        EXPECT_EQ(raw_int(file, "level"), 3) << "the file keeps the last value it took";
        // Fifty rounds with two changes each were refused, and the reason is still logged once.
        EXPECT_EQ(log.count("disk says no"), 1);
        EXPECT_EQ(log.count("prefs:"), 1);

        raw_exec(file, "DROP TRIGGER refuse_insert; DROP TRIGGER refuse_delete;");
        // No value is set again after the triggers are dropped, so what arrives in the file now
        // must be the changes the store kept.
        EXPECT_TRUE(store->flush());
        EXPECT_EQ(store->changes_saved(), store->changes_made());
        EXPECT_EQ(raw_int(file, "level"), 53);
        // The summary is logged as the store is destroyed, so it has to go while the capture is
        // still in place.
        store.reset();
        EXPECT_TRUE(log.has_warning("times this run (constraint failed)")) << "counted, at exit";
        // Everything was saved in the end, so the exit must report the failures without claiming a
        // loss.
        EXPECT_FALSE(log.contains("could not be saved"));
    }
    eng::LogCapture log;
    auto store = SqlitePrefStore::open(file);
    EXPECT_EQ(store->get_string("name"), "oak");
    EXPECT_FALSE(has_any_warning(log));
}

// Another program holding the file's write lock must not stall the game: each change returns at
// once, is seen at once, and reaches the file, in order, once the lock is let go.
TEST(SqlitePrefStore, ABusyFileHoldsUpNoChangeAndGetsThemAllWhenFree) {
    test::TestDir dir;
    const fs::path file = dir / "prefs.db";
    // Declared before the store and so destroyed after it, which keeps the capture in place while
    // the store closes.
    eng::LogCapture log;
    auto store = SqlitePrefStore::open(file);
    store->set_int("bestscore_classic", 100);
    // Makes the saved count exactly 1 before the lock is taken; the check under the lock relies on
    // it.
    ASSERT_TRUE(store->flush());

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // A second connection takes the write lock and keeps it until its COMMIT, so none of the
    // store's saves can go through in between.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    const auto start = std::chrono::steady_clock::now();
    for (int score = 101; score <= 120; ++score)
        store->set_int("lastscore_classic", score);
    store->set_int("bestscore_classic", 120);
    store->set_int("gone", 1);
    store->delete_key("gone");
    const auto spent = std::chrono::steady_clock::now() - start;
    // Before, each change waited out a one-second busy timeout.
    EXPECT_LT(spent, std::chrono::milliseconds(500));
    EXPECT_EQ(store->get_int("bestscore_classic"), 120);
    EXPECT_EQ(store->get_int("lastscore_classic"), 120);
    // With no time to wait, flush() just tells that changes are still outstanding.
    EXPECT_FALSE(store->flush(std::chrono::milliseconds(0)));
    EXPECT_EQ(store->changes_saved(), 1u);

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    ASSERT_TRUE(store->flush());
    EXPECT_EQ(raw_int(file, "bestscore_classic"), 120);
    EXPECT_EQ(raw_int(file, "lastscore_classic"), 120);
    // The set and the delete both waited for the lock. Saved in the wrong order, they would leave
    // the key in the file.
    EXPECT_EQ(raw_int(file, "gone"), std::nullopt);
    EXPECT_LE(log.count("database is locked"), 1) << "the wait is worth one line at most";
}

// The log file is folded back into the store every few commits and cut back to a small size.
TEST(SqlitePrefStore, TheLogStaysSmall) {
    test::TestDir dir;
    const fs::path file = dir / "prefs.db";
    const fs::path wal = dir / "prefs.db-wal";
    auto store = SqlitePrefStore::open(file);
    store->set_string("CrossData", std::string(3000, 'x'));
    std::uintmax_t largest = 0;
    for (int score = 0; score < 300; ++score) {
        store->set_int("lastscore_classic", score);
        ASSERT_TRUE(store->flush());  // one commit each, as spread-out moves give
        std::error_code ec;
        // If the log is missing, this overload of file_size sets ec and returns the largest
        // uintmax_t instead of throwing, so the size check below would fail rather than pass
        // unnoticed.
        largest = std::max<std::uintmax_t>(largest, fs::file_size(wal, ec));
    }
    EXPECT_LE(largest, 128u * 1024) << "a store of a few pages needs no log of megabytes";
    store.reset();
    EXPECT_FALSE(fs::exists(wal)) << "closing folds the log in and removes it";
    // The last score set was 299, so folding in the log lost nothing.
    EXPECT_EQ(SqlitePrefStore::open(file)->get_int("lastscore_classic"), 299);
}

TEST(SqlitePrefStore, UnusablePlaceFallsBackToMemoryAndTouchesNothing) {
    struct Case {
        const char* name;
        std::function<fs::path(const test::TestDir&)> make;
    };
    // In the first case the parent of the path is a plain file, so no folder can be made there. In
    // the second the path itself is a folder with something in it.
    const Case cases[] = {
        {"folder is a file",
         [](const test::TestDir& dir) {
             test::write_bytes(dir / "plain", "x");
             return dir / "plain" / "prefs.db";
         }},
        {"file is a folder",
         [](const test::TestDir& dir) {
             fs::create_directories(dir / "prefs.db" / "inside");
             return dir / "prefs.db";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestDir dir;
        const fs::path file = c.make(dir);
        // Counted after make has run, so the case's own files are included and any difference
        // later comes from the store. A default-built iterator marks the end.
        const auto entries_before = std::distance(fs::recursive_directory_iterator(dir.path()),
                                                  fs::recursive_directory_iterator());
        eng::LogCapture log;
        auto store = SqlitePrefStore::open(file, fixed_now);
        EXPECT_TRUE(log.has_warning("settings will last only until exit"));
        EXPECT_FALSE(store->persistent());
        store->set_int("k", 5);
        store->set_string("s", "v");
        EXPECT_EQ(store->get_int("k"), 5);
        EXPECT_EQ(store->get_string("s"), "v");
        EXPECT_EQ(std::distance(fs::recursive_directory_iterator(dir.path()),
                                fs::recursive_directory_iterator()),
                  entries_before);
    }
}

// A child writes as fast as it can and after each change reports how many changes it has made
// and how many the store says are on disk; every 64 changes it also waits for a flush. Killed at
// an arbitrary point, the file must be sound, hold every change the store said was saved, and
// hold the changes in order: all of k0 .. kN and nothing after. The changes made but not yet
// saved are what a kill costs; run with --gtest_repeat=300 to measure it.
TEST(SqlitePrefStore, ChangesSavedSurviveSigkillInOrder) {
    test::TestDir dir;
    const fs::path file = dir / "prefs.db";
    // Sent through the pipe as raw bytes, which works because both ends are the same program. At
    // 16 bytes it is well below PIPE_BUF, so a write is atomic and a kill leaves no half report.
    struct report {
        std::uint64_t made, saved;
    };
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The fork comes before any store is opened, as an SQLite connection must not be carried
    // across a fork.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        auto store = SqlitePrefStore::open(file);
        for (int i = 0; i < 10'000'000; ++i) {
            store->set_int("k" + std::to_string(i), i);
            // True at i = 63, 127 and so on. _exit ends the child without running destructors or
            // the rest of the tests, and its code tells a failed flush (3) from a failed report
            // (2).
            if (i % 64 == 63 && !store->flush()) _exit(3);
            const report r{store->changes_made(), store->changes_saved()};
            if (write(fds[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(2);
        }
        _exit(0);
    }
    // The parent must drop its own write end, or the pipe would never reach its end after the
    // child dies and the last read would block for good.
    close(fds[1]);

    std::vector<report> reports;
    // Stops at the given number of reports or at the end of the pipe, whichever comes first, and
    // adds to what was read before.
    auto read_reports = [&](std::size_t until) {
        report r{};
        while (reports.size() < until && read(fds[0], &r, sizeof r) == sizeof r)
            reports.push_back(r);
    };
    // Somewhere in the first few thousand changes, a different point each run.
    std::random_device seed;
    // Between 200 and 3199 reports, so the kill may land just after a flush or in the middle of
    // unsaved changes.
    read_reports(200 + seed() % 3000);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    read_reports(SIZE_MAX);  // reports written between our last read and the kill count too
    close(fds[0]);
    // A child that left through _exit was not killed midway, and its file would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended by itself";
    ASSERT_FALSE(reports.empty());

    eng::LogCapture log;
    auto store = SqlitePrefStore::open(file);
    EXPECT_TRUE(store->integrity_ok());
    std::uint64_t on_disk = 0;
    // Counts from k0 up to the first missing key: with k0, k1 and k2 in the file, on_disk ends at
    // 3. The default of -1 never equals an index, so a missing key ends the loop.
    while (store->get_int("k" + std::to_string(on_disk), -1) == static_cast<int>(on_disk))
        ++on_disk;
    // Changes are saved in order, so nothing may follow the first missing key; the next 1000 are
    // probed.
    for (std::uint64_t i = on_disk; i < on_disk + 1000; ++i)
        ASSERT_EQ(store->get_int("k" + std::to_string(i), -1), -1) << "a gap before k" << i;
    const report last = reports.back();
    EXPECT_GE(on_disk, last.saved) << "a change the store called saved is gone";
    EXPECT_LE(on_disk, last.made + 1) << "one more change may have been made after the report";
    EXPECT_FALSE(has_any_warning(log));
    // The min keeps the unsigned subtraction from wrapping when the file is one change ahead of
    // the last report: 500 made and 501 on disk gives 0 lost.
    std::printf("kill after %llu changes: %llu said saved, %llu on disk, %llu lost\n",
                static_cast<unsigned long long>(last.made),
                static_cast<unsigned long long>(last.saved),
                static_cast<unsigned long long>(on_disk),
                static_cast<unsigned long long>(last.made - std::min(on_disk, last.made)));
}

}  // namespace
