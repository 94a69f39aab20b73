// Changes the store could not write before exit, because another program held the file, are kept
// beside it in "<file>.unsaved" and taken into the file at the next start.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/log.h"
#include "host/sqlite/sqlite_prefs.h"
#include "sqlite/raw_sqlite.h"
#include "sqlite/test_dir.h"

namespace {
namespace fs = std::filesystem;
using eng::SqlitePrefStore;
using test::fixed_now;
using test::raw_int;

// Another program in the middle of a long write: the store can neither read nor write the file.
class Holder {
  public:
    explicit Holder(const fs::path& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~Holder() { release(); }
    void release() {
        if (!db_) return;
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }

  private:
    sqlite3* db_ = nullptr;
};

std::vector<fs::path> SetAside(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().find(".unsaved.broken-") != std::string::npos)
            out.push_back(entry.path());
    return out;
}

TEST(UnsavedChanges, AHeldStoreKeepsWhatItCouldNotWriteAndTakesItInAtTheNextStart) {
    test::TestDir dir;
    const fs::path file = dir / "prefs.db";
    const fs::path journal = dir / "prefs.db.unsaved";
    {
        auto store = SqlitePrefStore::open(file);
        store->set_int("bestscore_classic", 100);
        store->set_string("gone", "soon");
        store->set_string("GameData", "<resources/>");
        ASSERT_TRUE(store->flush());
    }
    {
        eng::LogCapture log;
        auto store = SqlitePrefStore::open(file);
        Holder other(file);
        for (int score = 101; score <= 295; ++score)
            store->set_int("bestscore_classic", score);
        store->set_string("name", "oak\tbirch\nline \\ end");
        store->set_string("empty", "");
        store->delete_key("gone");
        store->set_int("GameData", 7);  // a key whose kind changes
        store.reset();
        EXPECT_TRUE(log.has_warning("could not be saved")) << "the exit still says so";
        EXPECT_TRUE(log.contains(journal.string())) << "and where they went";
        ASSERT_TRUE(fs::exists(journal));
        EXPECT_EQ(raw_int(file, "bestscore_classic"), 100) << "the file had none of them";
    }

    eng::LogCapture log;
    auto store = SqlitePrefStore::open(file);
    EXPECT_TRUE(log.contains("prefs: took in 5 changes"));
    EXPECT_FALSE(fs::exists(journal)) << "once they are in the file";
    EXPECT_EQ(store->get_int("bestscore_classic"), 295);
    EXPECT_EQ(store->get_string("name"), "oak\tbirch\nline \\ end");
    EXPECT_EQ(store->get_string("empty", "d"), "");
    EXPECT_EQ(store->get_string("gone", "d"), "d");
    EXPECT_EQ(store->get_int("GameData"), 7);
    EXPECT_EQ(raw_int(file, "bestscore_classic"), 295) << "on disk, not only shown";
    EXPECT_EQ(raw_int(file, "GameData"), 7);
    EXPECT_FALSE(test::has_any_warning(log));
    store.reset();
    EXPECT_FALSE(fs::exists(journal));
}

// Kept changes that cannot go in yet (the file is still held) are shown, and stay kept.
TEST(UnsavedChanges, KeptChangesStayKeptUntilTheFileTakesThem) {
    test::TestDir dir;
    const fs::path file = dir / "prefs.db";
    const fs::path journal = dir / "prefs.db.unsaved";
    SqlitePrefStore::open(file)->set_int("bestscore_classic", 100);
    Holder other(file);
    {
        auto store = SqlitePrefStore::open(file);
        store->set_int("bestscore_classic", 295);
    }
    ASSERT_TRUE(fs::exists(journal));
    {
        auto store = SqlitePrefStore::open(file);  // still held
        EXPECT_EQ(store->get_int("bestscore_classic"), 295);
        store->set_int("lastscore_classic", 12);
    }
    ASSERT_TRUE(fs::exists(journal));
    other.release();
    auto store = SqlitePrefStore::open(file);
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_EQ(raw_int(file, "bestscore_classic"), 295);
}

// A kept-changes file someone else wrote, cut or spoilt: what reads well is taken, the file is
// set aside for a bug report, and the store opens as ever.
TEST(UnsavedChanges, ADamagedFileIsSetAsideAndWhatReadsWellIsTaken) {
    struct Case {
        const char* name;
        std::string bytes;
        int best;  // as read after, 100 when nothing was taken
    };
    const std::string header = "prefs unsaved 1\n";
    const std::vector<Case> cases = {
        {"not ours", "bestscore_classic=295\n", 100},
        {"empty", "", 100},
        {"binary", std::string("\0\xff\xfe\x01\n\n", 6), 100},
        {"a later version", "prefs unsaved 9\ni\tbestscore_classic\t295\n", 100},
        {"a bad line among good",
         header + "i\tbestscore_classic\t295\nx\tnonsense\ni\tlevel\tnine\ns\tcut\\", 295},
        {"a number out of range", header + "i\tbestscore_classic\t99999999999\n", 100},
        {"a line cut short", header + "i\tbestscore_classic\t295\ns\tname", 295},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestDir dir;
        const fs::path file = dir / "prefs.db";
        SqlitePrefStore::open(file)->set_int("bestscore_classic", 100);
        test::write_bytes(dir / "prefs.db.unsaved", c.bytes);
        eng::LogCapture log;
        auto store = SqlitePrefStore::open(file, fixed_now);
        EXPECT_TRUE(store->persistent());
        EXPECT_EQ(store->get_int("bestscore_classic"), c.best);
        EXPECT_TRUE(log.has_warning("prefs.db.unsaved"));
        EXPECT_FALSE(fs::exists(dir / "prefs.db.unsaved"));
        const auto aside = SetAside(dir.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(test::read_bytes(aside[0]), c.bytes) << "kept as it was";
        EXPECT_TRUE(store->integrity_ok());
        store.reset();
        EXPECT_EQ(raw_int(file, "bestscore_classic"), c.best);
    }
}

}  // namespace
