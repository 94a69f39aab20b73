// The desktop services' player profile in its own file: what it keeps lasts, and what it never
// wrote is passed over without being lost.
#include <gtest/gtest.h>

#include "platform/log.h"
#include "platform/sqlite/sqlite_profile.h"
#include "raw_sqlite.h"
#include "test_dir.h"

namespace {

using eng::SqlitePlayerProfile;

TEST(PlayerProfileFile, ScoresAndUnlocksLastAcrossRuns) {
    test::TestDir dir;
    const auto file = dir / "profile.db";
    {
        auto p = SqlitePlayerProfile::open(file);
        ASSERT_TRUE(p->persistent());
        p->add_score("BOARD", {250, 1000});
        p->add_score("BOARD", {900, 2000});
        p->add_score("OTHER", {7, 3000});
        EXPECT_TRUE(p->unlock("P100", 1000));
        EXPECT_TRUE(p->unlock("P200", 1000));
        EXPECT_FALSE(p->unlock("P100", 5000));
    }
    auto p = SqlitePlayerProfile::open(file);
    const auto best = p->best_scores("BOARD", 10);
    ASSERT_EQ(best.size(), 2u);
    EXPECT_EQ(best[0].score, 900);
    EXPECT_EQ(best[0].when, 2000);
    EXPECT_EQ(best[1].score, 250);
    EXPECT_EQ(p->best_scores("BOARD", 1).size(), 1u);
    const auto unlocked = p->unlocked();
    ASSERT_EQ(unlocked.size(), 2u);
    EXPECT_EQ(unlocked[0].id, "P100");
    EXPECT_EQ(unlocked[0].when, 1000) << "the first date stays";
    EXPECT_EQ(unlocked[1].id, "P200");
}

TEST(PlayerProfileFile, RowsItNeverWroteArePassedOverAndKept) {
    test::TestDir dir;
    const auto file = dir / "profile.db";
    { SqlitePlayerProfile::open(file)->add_score("BOARD", {100, 10}); }
    test::raw_exec(file,
                   "INSERT INTO scores VALUES('BOARD', 'lots', 5);"
                   "INSERT INTO scores VALUES('BOARD', -4, 5);"
                   "INSERT INTO scores VALUES('BOARD', 50, 99999999999);"
                   "INSERT INTO scores VALUES('bad id!', 50, 5);"
                   "INSERT INTO scores VALUES(x'00', 50, 5);"
                   "INSERT INTO scores VALUES('BOARD', 2.5, 5);"
                   "INSERT INTO unlocks VALUES('P100', 'yesterday');"
                   "INSERT INTO unlocks VALUES(x'07', 5);");
    eng::LogCapture log;
    auto p = SqlitePlayerProfile::open(file);
    EXPECT_EQ(p->rows_passed_over(), 8);
    EXPECT_TRUE(log.has_warning("8 stored row(s)"));
    ASSERT_EQ(p->best_scores("BOARD", 10).size(), 1u);
    EXPECT_EQ(p->best_scores("BOARD", 10)[0].score, 100);
    EXPECT_TRUE(p->unlocked().empty());
    // Unlocking over a row it passed over works for this run and leaves that row as it was.
    EXPECT_TRUE(p->unlock("P100", 20));
    EXPECT_EQ(test::raw_query(file, "SELECT count(*) FROM scores"), 7);
    EXPECT_EQ(test::raw_query(file, "SELECT count(*) FROM unlocks"), 2);
}

TEST(PlayerProfileFile, AFileThatIsNoDatabaseIsLeftAloneAndTheRunKeepsGoing) {
    test::TestDir dir;
    const auto file = dir / "profile.db";
    { std::ofstream(file) << "not a database, but somebody's bytes"; }
    eng::LogCapture log;
    auto p = SqlitePlayerProfile::open(file);
    EXPECT_FALSE(p->persistent());
    EXPECT_TRUE(log.has_warning("cannot be used"));
    p->add_score("BOARD", {5, 1});
    EXPECT_EQ(p->best_scores("BOARD", 10).size(), 1u);
    EXPECT_EQ(test::read_bytes(file), "not a database, but somebody's bytes");
}

}  // namespace
