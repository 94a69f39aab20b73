// Two copies of the game on one data folder: the second is turned away before it reads or
// writes anything, so it can neither damage nor lower what the first one keeps.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <optional>
#include <string>

#include "engine/log.h"
#include "host/files/data_dir.h"
#include "host/sqlite/sqlite_prefs.h"
#include "program_run.h"
#include "sqlite/raw_sqlite.h"
#include "sqlite/test_dir.h"

namespace {
namespace fs = std::filesystem;

TEST(DataDirLock, OneHolderAtATime) {
    test::TestDir dir;
    eng::LogCapture log;
    {
        const eng::DataDirLock first(dir.path(), "tessaroo.lock");
        EXPECT_FALSE(first.taken());
        const eng::DataDirLock second(dir.path(), "tessaroo.lock");
        EXPECT_TRUE(second.taken());
        EXPECT_NE(second.why().find("process " + std::to_string(getpid())), std::string::npos)
            << second.why();
        EXPECT_NE(second.why().find(dir.path().string()), std::string::npos);
    }
    const eng::DataDirLock after(dir.path(), "tessaroo.lock");
    EXPECT_FALSE(after.taken()) << "let go with its holder";
}

using test::ProgramRun;

// The real program, headless, on `dir`; what it says on stderr is its `out`.
ProgramRun Tessaroo(const fs::path& dir, int games) {
    return test::RunCommand(test::TessarooPath() + " --headless --autoplay " +
                            std::to_string(games) + " --seed 7 --data-dir '" + dir.string() +
                            "' 2>&1 >/dev/null");
}

TEST(SecondCopy, IsTurnedAwayAndLeavesTheFirstCopysStoreAlone) {
    test::TestDir dir;
    const fs::path file = dir / "prefs.db";
    {
        auto store = eng::SqlitePrefStore::open(file);
        store->set_int("bestscore_classic", 5000);
    }
    const std::string before = test::read_bytes(file);
    {
        // This test process is the first copy, holding the folder as the game does.
        const eng::DataDirLock first(dir.path(), "tessaroo.lock");
        ASSERT_FALSE(first.taken());
        const ProgramRun second = Tessaroo(dir.path(), 2);
        EXPECT_EQ(second.exit_code, 1);
        EXPECT_NE(
            second.out.find("another copy of the game (process " + std::to_string(getpid()) + ")"),
            std::string::npos)
            << second.out;
        EXPECT_TRUE(test::read_bytes(file) == before);
        EXPECT_FALSE(fs::exists(dir / "prefs.db-wal"));
    }
    // Once the first copy is gone the folder is free again.
    const ProgramRun alone = Tessaroo(dir.path(), 2);
    EXPECT_EQ(alone.exit_code, 0) << alone.out;
    EXPECT_EQ(test::raw_int(file, "bestscore_classic"), 5000);
    EXPECT_GT(test::raw_int(file, "latest").value_or(0), 0) << "the run kept its scores";
}

}  // namespace
