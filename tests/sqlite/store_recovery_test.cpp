// Stores that are damaged, written by a later version, unwritable, or made by two copies at once:
// whatever the file still holds reaches the player, and nothing of it is thrown away.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "engine/log.h"
#include "host/sqlite/sqlite_prefs.h"
#include "sqlite/raw_sqlite.h"
#include "sqlite/test_dir.h"

namespace {
namespace fs = std::filesystem;
using eng::SqlitePrefStore;
using test::fixed_now;
using test::has_any_warning;
using test::raw_exec;

using value = std::variant<int, std::string>;
using values = std::map<std::string, value>;

values sample_values(int count) {
    values out;
    for (int i = 0; i < count; ++i)
        out["key" + std::to_string(i)] = i * 7 - 50;
    out["bestscore_classic"] = 831;
    out["Achievement_500_points"] = 10;
    out["player"] = std::string("오크 나무");
    out["CrossData"] = std::string(10'000, 'c');  // longer than a page: overflow pages
    return out;
}

void write_values(const fs::path& file, const values& v) {
    auto store = SqlitePrefStore::open(file);
    for (const auto& [key, val] : v) {
        if (const int* i = std::get_if<int>(&val))
            store->set_int(key, *i);
        else
            store->set_string(key, std::get<std::string>(val));
    }
}

// Each value, as the store gives it back; "" names the first one that differs.
std::string first_difference(eng::PrefStore& store, const values& v) {
    for (const auto& [key, val] : v) {
        if (const int* i = std::get_if<int>(&val)) {
            if (store.get_int(key, INT32_MIN) != *i) return key;
        } else if (store.get_string(key, "<none>") != std::get<std::string>(val)) {
            return key;
        }
    }
    return "";
}

// Where `text` sits in the pages of the key index.
std::size_t find_in_index(const fs::path& file, const std::string& bytes, const std::string& text) {
    sqlite3* db = nullptr;
    sqlite3_stmt* pages = nullptr;
    std::size_t found = std::string::npos;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = 'sqlite_autoindex_prefs_1'", -1,
                       &pages, nullptr);
    while (found == std::string::npos && sqlite3_step(pages) == SQLITE_ROW) {
        const std::size_t start = (sqlite3_column_int64(pages, 0) - 1) * 4096;
        const std::size_t at = bytes.find(text, start);
        if (at < start + 4096) found = at;
    }
    sqlite3_finalize(pages);
    sqlite3_close(db);
    return found;
}

struct DamageCase {
    const char* name;
    std::function<void(const fs::path&, std::string&)> damage;
    const char* lost = "";  // the one key the damage leaves unreadable, if any
};

TEST(DamagedStore, EveryReadableSettingMovesIntoAFreshStore) {
    const DamageCase cases[] = {
        {"the table's root page overwritten",
         [](const fs::path&, std::string& bytes) {
             ASSERT_GT(bytes.size(), 3u * 4096);
             std::memset(bytes.data() + 4096, 0xa5, 4096);  // page 2
         }},
        // The case quick_check passes: the key index no longer matches the table, so a lookup
        // by key found nothing and a new best went into a second row of the same key.
        {"the key index out of step with the table",
         [](const fs::path& file, std::string& bytes) {
             const std::size_t at = find_in_index(file, bytes, "bestscore_classic");
             ASSERT_NE(at, std::string::npos);
             bytes[at + 16] = 'X';
         }},
        // One row's kind turned to NULL, which the table does not allow: that row is beyond
        // reading, and must not stop the others from moving.
        {"one row's kind turned to NULL",
         [](const fs::path&, std::string& bytes) {
             const std::string record("\x05\x15\x08", 3);
             std::size_t at = 0;
             while ((at = bytes.find(record, at)) != std::string::npos &&
                    bytes.compare(at + 4, 5, std::string("\0key5", 5)) != 0)
                 ++at;
             ASSERT_NE(at, std::string::npos);
             bytes[at + 2] = 0;
         },
         "key5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestDir dir;
        const fs::path file = dir / "prefs.db";
        values expected = sample_values(300);
        write_values(file, expected);
        expected.erase(c.lost);
        std::string bytes = test::read_bytes(file);
        c.damage(file, bytes);
        test::write_bytes(file, bytes);

        const fs::path aside = dir / "prefs.db.broken-20261223-101500";
        {
            eng::LogCapture log;
            auto store = SqlitePrefStore::open(file, fixed_now);
            EXPECT_TRUE(log.has_warning("is damaged"));
            EXPECT_TRUE(log.has_warning(aside.string()));
            EXPECT_TRUE(store->persistent());
            EXPECT_EQ(first_difference(*store, expected), "");
            store->set_int("bestscore_classic", 900);
        }
        EXPECT_TRUE(test::read_bytes(aside) == bytes) << "the damaged file keeps its bytes";
        EXPECT_FALSE(fs::exists(dir / "prefs.db.salvage"));

        eng::LogCapture log;
        auto store = SqlitePrefStore::open(file, fixed_now);
        EXPECT_FALSE(has_any_warning(log));
        EXPECT_TRUE(store->integrity_ok());
        EXPECT_EQ(store->get_int("bestscore_classic"), 900);
        EXPECT_EQ(store->get_int("key299", -1), 299 * 7 - 50);
        EXPECT_EQ(
            test::raw_query(file, "SELECT count(*) FROM prefs WHERE key = ?1", "bestscore_classic"),
            1);
    }
}

// What SQLite itself can read of the table, scanning it from the start: a salvage must give
// back at least that.
values readable_by_scan(const fs::path& file) {
    values out;
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT key, kind, ival, sval FROM prefs ORDER BY rowid", -1,
                           &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            if (sqlite3_column_type(statement, 0) != SQLITE_TEXT ||
                sqlite3_column_type(statement, 1) != SQLITE_INTEGER)
                continue;
            const std::string key(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                                  sqlite3_column_bytes(statement, 0));
            const auto kind = sqlite3_column_int64(statement, 1);
            if (kind == 0 && sqlite3_column_type(statement, 2) == SQLITE_INTEGER &&
                sqlite3_column_int64(statement, 2) == sqlite3_column_int(statement, 2)) {
                out[key] = sqlite3_column_int(statement, 2);
            } else if (kind == 1 && sqlite3_column_type(statement, 3) == SQLITE_TEXT) {
                out[key] =
                    std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 3)),
                                sqlite3_column_bytes(statement, 3));
            } else {
                out.erase(key);
            }
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return out;
}

// Random bytes of a store changed, as a failing disk or a careless program would: opening never
// crashes, the store it leaves is sound, and nothing SQLite can still read is lost.
TEST(DamagedStore, MutatedFilesLoseNothingReadable) {
    test::TestDir dir;
    const fs::path original = dir / "original.db";
    write_values(original, sample_values(40));
    const std::string clean = test::read_bytes(original);

    std::mt19937 gen(2026);
    int salvaged = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const fs::path file = dir / ("prefs" + std::to_string(round) + ".db");
        std::string bytes = clean;
        const int flips = 1 + static_cast<int>(gen() % 8);
        for (int f = 0; f < flips; ++f)
            bytes[gen() % bytes.size()] = static_cast<char>(gen() & 0xff);
        test::write_bytes(file, bytes);
        const values readable = readable_by_scan(file);

        eng::LogCapture log;
        auto store = SqlitePrefStore::open(file, fixed_now);
        salvaged += log.contains("is damaged");
        ASSERT_EQ(first_difference(*store, readable), "");
        ASSERT_TRUE(store->integrity_ok());
    }
    EXPECT_GT(salvaged, 0) << "no round needed a salvage: the damage misses the point";
}

// A later version may add to the table or change what the rows mean; this version reads what it
// understands and does not touch the file.
TEST(LaterVersionStore, IsReadAndLeftAsItIs) {
    struct Case {
        const char* name;
        const char* sql;
        bool readable;
    };
    const Case cases[] = {
        {"same table",
         "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, ival INTEGER,"
         " sval TEXT); PRAGMA user_version = 2;",
         true},
        {"a column more",
         "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, ival INTEGER,"
         " sval TEXT, changed INTEGER); PRAGMA user_version = 3;",
         true},
        {"another table", "CREATE TABLE settings(k, v); PRAGMA user_version = 9;", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestDir dir;
        const fs::path file = dir / "prefs.db";
        raw_exec(file, c.sql);
        if (c.readable)
            raw_exec(file,
                     "INSERT INTO prefs(key, kind, ival, sval) VALUES"
                     "('bestscore_classic', 0, 5000, NULL), ('Achievement_5000_points', 0, 10,"
                     " NULL), ('CrossData', 1, NULL, '<cross/>');");
        const std::string before = test::read_bytes(file);
        {
            eng::LogCapture log;
            auto store = SqlitePrefStore::open(file, fixed_now);
            EXPECT_TRUE(log.has_warning(file.string()));
            EXPECT_TRUE(log.has_warning("only until exit"));
            EXPECT_FALSE(store->persistent());
            EXPECT_EQ(store->get_int("bestscore_classic"), c.readable ? 5000 : 0);
            EXPECT_EQ(store->get_int("Achievement_5000_points"), c.readable ? 10 : 0);
            EXPECT_EQ(store->get_string("CrossData"), c.readable ? "<cross/>" : "");
            store->set_int("bestscore_classic", 6000);
            EXPECT_EQ(store->get_int("bestscore_classic"), 6000);
        }
        EXPECT_TRUE(test::read_bytes(file) == before) << "the file was changed";
        for (const auto& entry : fs::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().filename(), "prefs.db");
    }
}

// Runs `body` in a child process, as an ordinary user when the tests run as root (for whom a
// folder is never read-only); the child's answer is "" when all is well.
std::string in_unprivileged_child(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t child = fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        close(fds[0]);
        std::string answer;
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            answer = "cannot drop root";
        else
            answer = body();
        const ssize_t written = write(fds[1], answer.data(), answer.size());
        _exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
    }
    close(fds[1]);
    std::string answer;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) answer += " (child failed)";
    return answer;
}

TEST(ReadOnlyStore, AStoreInAFolderThatCannotBeWrittenShowsWhatItHolds) {
    test::TestDir dir;
    const fs::path folder = dir / "data";
    fs::create_directories(folder);
    const fs::path file = folder / "prefs.db";
    {
        auto store = SqlitePrefStore::open(file);
        store->set_int("bestscore_classic", 5000);
        store->set_string("CrossData", "<cross/>");
    }
    ASSERT_EQ(test::read_bytes(file).substr(18, 2), std::string("\2\2", 2)) << "not in WAL mode";
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    const std::string before = test::read_bytes(file);

    const std::string answer = in_unprivileged_child([&]() -> std::string {
        eng::LogCapture log;
        auto store = SqlitePrefStore::open(file, fixed_now);
        if (store->get_int("bestscore_classic") != 5000)
            return "best reads " + std::to_string(store->get_int("bestscore_classic"));
        if (store->get_string("CrossData") != "<cross/>") return "text lost";
        if (store->persistent()) return "claims to keep changes";
        if (!log.has_warning("only until exit")) return "no warning";
        store->set_int("bestscore_classic", 5100);
        if (store->get_int("bestscore_classic") != 5100) return "change not seen";
        return "";
    });
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(answer, "");
    EXPECT_TRUE(test::read_bytes(file) == before);
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename(), "prefs.db");
}

// Two copies starting at once on an empty folder: the one that comes second must find the
// other's fresh store, not take it for somebody else's data and move it aside.
TEST(NewStore, TwoOpeningAtOnceShareOneFreshStore) {
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        test::TestDir dir;
        const fs::path file = dir / "prefs.db";
        eng::LogCapture log;  // shared by both threads: they must not write to it at all
        std::atomic<int> ready{0};
        auto copy = [&](const char* key) {
            ++ready;
            while (ready.load() < 2) {
            }
            auto store = SqlitePrefStore::open(file, fixed_now);
            store->set_int(key, 1);
        };
        std::thread a(copy, "a"), b(copy, "b");
        a.join();
        b.join();
        for (const auto& line : log.lines())
            ADD_FAILURE() << line.text;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            ASSERT_EQ(entry.path().filename().string().find("broken"), std::string::npos);
        auto store = SqlitePrefStore::open(file);
        EXPECT_EQ(store->get_int("a"), 1);
        EXPECT_EQ(store->get_int("b"), 1);
    }
}

}  // namespace
