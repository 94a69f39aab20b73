#include "platform/sqlite/sqlite_prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/log.h"
#include "sqlite/test_dir.h"

namespace {
namespace fs = std::filesystem;
using eng::SqlitePrefStore;

// 2026-12-23 10:15:00 UTC names the set-aside files.
const std::chrono::system_clock::time_point fixed_now =
    std::chrono::sys_days{std::chrono::year{2026} / 12 / 23} + std::chrono::hours{10} +
    std::chrono::minutes{15};

// Writes to the file behind the store's back, as another program (or a bad disk) would.
void raw_exec(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " in: " << sql;
    sqlite3_free(error);
    sqlite3_close(db);
}

bool has_any_warning(const eng::LogCapture& log) {
    for (const auto& line : log.lines())
        if (line.level == eng::LogLevel::warning) return true;
    return false;
}

const std::string korean = "나무 블록 퍼즐 — 최고 점수";
const std::string with_nul("a\0b", 3);

void write_mixed_values(eng::PrefStore& store) {
    store.set_int("volume", 7);
    store.set_int("lowest", INT_MIN);
    store.set_int("highest", INT_MAX);
    store.set_string("player", korean);
    store.set_string("empty", std::string_view{});  // null data(), zero size
    store.set_string("nul", with_nul);
    store.set_int("overwritten", 1);
    store.set_string("overwritten", "two");
    store.set_int("recount", 1);
    store.set_int("recount", 2);
    store.set_int("gone", 5);
    store.delete_key("gone");
    store.delete_key("never-set");
}

void expect_mixed_values(eng::PrefStore& store) {
    EXPECT_EQ(store.get_int("volume", -1), 7);
    EXPECT_EQ(store.get_int("lowest"), INT_MIN);
    EXPECT_EQ(store.get_int("highest"), INT_MAX);
    EXPECT_EQ(store.get_string("player"), korean);
    EXPECT_EQ(store.get_string("empty", "default"), "");
    EXPECT_EQ(store.get_string("nul"), with_nul);
    EXPECT_EQ(store.get_string("overwritten"), "two");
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
    write_mixed_values(memory);
    expect_mixed_values(memory);

    test::TestDir dir;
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
    const std::vector<std::string> keys = {
        "x'); DROP TABLE prefs;--", "\"; DELETE FROM prefs; --", "' OR '1'='1", "%_*?", "", "점수",
        std::string("nul\0key", 7),
    };
    test::TestDir dir;
    {
        auto store = SqlitePrefStore::open(dir / "prefs.db");
        store->set_int("sentinel", 42);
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
    std::mt19937 gen(7);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(gen() & 0xff);
    return bytes;
}

struct BrokenCase {
    const char* name;
    std::function<void(const fs::path&)> make;
};

const BrokenCase broken_cases[] = {
    {"random bytes with a leftover log",
     [](const fs::path& file) {
         test::write_bytes(file, random_bytes(4096));
         test::write_bytes(fs::path(file.string() + "-wal"), "leftover log");
     }},
    {"short text", [](const fs::path& file) { test::write_bytes(file, "not a database\n"); }},
    {"damaged pages",
     [](const fs::path& file) {
         {
             auto store = SqlitePrefStore::open(file);
             for (int i = 0; i < 300; ++i)
                 store->set_int("key" + std::to_string(i), i);
         }
         std::string bytes = test::read_bytes(file);
         ASSERT_GT(bytes.size(), 3u * 4096);
         std::memset(bytes.data() + 4096, 0xa5, 4096);  // page 2, the prefs table's root
         test::write_bytes(file, bytes);
     }},
    {"another program's database",
     [](const fs::path& file) {
         raw_exec(file,
                  "CREATE TABLE scores(name TEXT, points INTEGER);"
                  "INSERT INTO scores VALUES('a', 1);");
     }},
    {"newer layout",
     [](const fs::path& file) {
         raw_exec(file,
                  "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, ival INTEGER,"
                  " sval TEXT); PRAGMA user_version = 99;");
     }},
    {"layout 1 without the table",
     [](const fs::path& file) {
         raw_exec(file, "CREATE TABLE other(x); PRAGMA user_version = 1;");
     }},
    {"layout 1 with other columns",
     [](const fs::path& file) {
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
        const std::string original = test::read_bytes(file);
        const bool had_wal = fs::exists(wal);
        const std::string original_wal = had_wal ? test::read_bytes(wal) : "";

        const fs::path aside = dir / "prefs.db.broken-20261223-101500";
        {
            eng::LogCapture log;
            auto store = SqlitePrefStore::open(file, fixed_now);
            EXPECT_TRUE(log.has_warning(file.string()));
            EXPECT_TRUE(log.has_warning(aside.string()));
            EXPECT_TRUE(store->persistent());
            EXPECT_EQ(store->get_int("key1", -1), -1);
            store->set_int("after", 1);
        }
        ASSERT_TRUE(fs::exists(aside));
        EXPECT_TRUE(test::read_bytes(aside) == original) << "set-aside bytes differ";
        if (had_wal) {
            EXPECT_TRUE(test::read_bytes(fs::path(aside.string() + "-wal")) == original_wal);
        }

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
    SqlitePrefStore::open(file, fixed_now);
    test::write_bytes(file, "second garbage");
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
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find("broken"), std::string::npos);
}

TEST(SqlitePrefStore, DamagedStoredValuesReadAsDefault) {
    test::TestDir dir;
    const fs::path file = dir / "prefs.db";
    SqlitePrefStore::open(file)->set_int("fine", 1);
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
        eng::LogCapture log;
        EXPECT_EQ(store->get_int(key, -5), -5);
        EXPECT_EQ(store->get_string(key, "d"), "d");
        EXPECT_EQ(log.count(key), 2);
        store->set_int(key, 3);  // a new value replaces the damaged one
        EXPECT_EQ(store->get_int(key), 3);
    }
    EXPECT_EQ(store->get_int("fine"), 1);
}

TEST(SqlitePrefStore, FailedWriteWarnsAndKeepsTheOldValue) {
    test::TestDir dir;
    const fs::path file = dir / "prefs.db";
    auto store = SqlitePrefStore::open(file);
    store->set_int("level", 3);
    raw_exec(file,
             "CREATE TRIGGER refuse_insert BEFORE INSERT ON prefs"
             " BEGIN SELECT RAISE(ABORT, 'disk says no'); END;"
             "CREATE TRIGGER refuse_delete BEFORE DELETE ON prefs"
             " BEGIN SELECT RAISE(ABORT, 'disk says no'); END;");

    eng::LogCapture log;
    store->set_int("level", 4);
    store->set_string("name", "oak");
    store->delete_key("level");
    EXPECT_EQ(log.count("disk says no"), 3);
    EXPECT_TRUE(log.has_warning("'level'"));
    EXPECT_EQ(store->get_int("level"), 3);
    EXPECT_EQ(store->get_string("name", "none"), "none");
}

TEST(SqlitePrefStore, UnusablePlaceFallsBackToMemoryAndTouchesNothing) {
    struct Case {
        const char* name;
        std::function<fs::path(const test::TestDir&)> make;
    };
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

// A child writes as fast as it can and reports each write after the call returns; killed at an
// arbitrary point, every reported write must be there and the file must be sound.
TEST(SqlitePrefStore, WritesReportedDoneSurviveSigkill) {
    test::TestDir dir;
    const fs::path file = dir / "prefs.db";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        auto store = SqlitePrefStore::open(file);
        for (int i = 0; i < 1'000'000; ++i) {
            store->set_int("k" + std::to_string(i), i);
            if (write(fds[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(2);
        }
        _exit(0);
    }
    close(fds[1]);

    std::string reports;
    char buffer[4096];
    const std::size_t wanted = 200 * sizeof(int);
    while (reports.size() < wanted) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        reports.append(buffer, static_cast<std::size_t>(n));
    }
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Reports written between our last read and the kill count as well.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        reports.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended by itself";
    ASSERT_GE(reports.size(), wanted);

    eng::LogCapture log;
    auto store = SqlitePrefStore::open(file);
    EXPECT_TRUE(store->integrity_ok());
    const std::size_t count = reports.size() / sizeof(int);
    for (std::size_t n = 0; n < count; ++n) {
        int i = 0;
        std::memcpy(&i, reports.data() + n * sizeof(int), sizeof i);
        ASSERT_EQ(i, static_cast<int>(n));
        ASSERT_EQ(store->get_int("k" + std::to_string(i), -1), i);
    }
    EXPECT_FALSE(has_any_warning(log));
}

}  // namespace
