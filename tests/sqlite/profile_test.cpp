// The desktop services' player profile in its own file: what it keeps lasts, and what it never
// wrote is passed over without being lost.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "engine/log.h"
#include "host/sqlite/sqlite_profile.h"
#include "raw_sqlite.h"
#include "test_dir.h"

namespace {

using eng::SqlitePlayerProfile;

// BOARD gets its lower score first, so the order checked at the end must come from sorting by
// score and not from insertion. OTHER's score must stay out of BOARD's list, which is why two of
// the three scores come back.
TEST(PlayerProfileFile, ScoresAndUnlocksLastAcrossRuns) {
    test::TestDir dir;
    const auto file = dir / "profile.db";
    {
        // The inner scope destroys this profile before the file is opened again, so the checks
        // after it read what reached the file and not what the first object held in memory.
        auto p = SqlitePlayerProfile::open(file);
        ASSERT_TRUE(p->persistent());
        p->add_score("BOARD", {250, 1000});
        p->add_score("BOARD", {900, 2000});
        p->add_score("OTHER", {7, 3000});
        EXPECT_TRUE(p->unlock("P100", 1000));
        EXPECT_TRUE(p->unlock("P200", 1000));
        // A repeated unlock returns false and must not touch the stored date: after the reopen
        // P100 still carries 1000, not 5000.
        EXPECT_FALSE(p->unlock("P100", 5000));
    }
    auto p = SqlitePlayerProfile::open(file);
    const auto best = p->best_scores("BOARD", 10);
    ASSERT_EQ(best.size(), 2u);
    EXPECT_EQ(best[0].score, 900);
    EXPECT_EQ(best[0].when, 2000);
    EXPECT_EQ(best[1].score, 250);
    // The second argument is a cap: BOARD holds two scores, and asking for one gives one.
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
    // Each row is wrong in one place: a score that is text, negative or fractional, a date that is
    // too large or text, or an id that is malformed or a blob. SQLite accepts them because a
    // column's declared type does not by itself reject other types, so the profile has to check
    // each row as it loads.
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
    // Six rows from scores and two from unlocks make 8; the good score of 100 is not among them.
    EXPECT_EQ(p->rows_passed_over(), 8);
    EXPECT_TRUE(log.has_warning("8 stored row(s)"));
    ASSERT_EQ(p->best_scores("BOARD", 10).size(), 1u);
    EXPECT_EQ(p->best_scores("BOARD", 10)[0].score, 100);
    // P100 has a row, but its date is text, so it does not count as unlocked. That is why the
    // unlock that follows returns true.
    EXPECT_TRUE(p->unlocked().empty());
    // Unlocking over a row it passed over works for this run and leaves that row as it was.
    EXPECT_TRUE(p->unlock("P100", 20));
    // One good score and six bad ones make 7, so passing a row over does not delete it.
    EXPECT_EQ(test::raw_query(file, "SELECT count(*) FROM scores"), 7);
    // Both inserted rows are still there, and the unlock of P100 added no third.
    EXPECT_EQ(test::raw_query(file, "SELECT count(*) FROM unlocks"), 2);
}

TEST(PlayerProfileFile, AFileThatIsNoDatabaseIsLeftAloneAndTheRunKeepsGoing) {
    test::TestDir dir;
    const auto file = dir / "profile.db";
    { std::ofstream(file) << "not a database, but somebody's bytes"; }
    eng::LogCapture log;
    auto p = SqlitePlayerProfile::open(file);
    // Opening still returns a usable object when the file is no database; persistent() is how a
    // caller learns that nothing will be saved.
    EXPECT_FALSE(p->persistent());
    EXPECT_TRUE(log.has_warning("cannot be used"));
    p->add_score("BOARD", {5, 1});
    EXPECT_EQ(p->best_scores("BOARD", 10).size(), 1u);
    // The bytes are compared after add_score, so this covers both the opening and a later write:
    // neither may reach the file.
    EXPECT_EQ(test::read_bytes(file), "not a database, but somebody's bytes");
}

TEST(PlayerProfileFile, FinishedGamesLastAcrossRunsAsTheStatistics) {
    test::TestDir dir;
    const auto file = dir / "profile.db";
    {
        auto p = SqlitePlayerProfile::open(file);
        p->add_game({.mode = "classic",
                     .score = 300,
                     .moves = 40,
                     .lines = 12,
                     .most_lines = 2,
                     .when = 1000});
        p->add_game({.mode = "plus",
                     .score = 900,
                     .moves = 35,
                     .lines = 20,
                     .most_lines = 4,
                     .when = 2000});
        p->add_game({.mode = "classic",
                     .score = 900,
                     .moves = 90,
                     .lines = 30,
                     .most_lines = 3,
                     .when = 3000});
        p->add_game(
            {.mode = "classic", .score = 0, .moves = 3, .lines = 0, .most_lines = 0, .when = 4000});
    }
    // The statistics are held in an object of their own, so they stay usable after the temporary
    // profile is destroyed at the end of this statement.
    const eng::PlayerStatistics s = SqlitePlayerProfile::open(file)->statistics();
    EXPECT_EQ(s.all.games, 4);
    // 300 + 900 + 900 + 0 = 2100, and over four games that averages 525. The game with score 0
    // counts as a game and lowers the average.
    EXPECT_EQ(s.all.total_score, 2100);
    EXPECT_EQ(s.all.average_score(), 525);
    EXPECT_EQ(s.all.best_score, 900);
    EXPECT_EQ(s.all.best_when, 2000) << "a tie does not move the best's date";
    EXPECT_EQ(s.all.longest_moves, 90);
    EXPECT_EQ(s.all.lines, 62);
    EXPECT_EQ(s.all.most_lines, 4);
    // Oldest first, with equal scores and zero kept as entries of their own.
    EXPECT_EQ(s.recent, (std::deque<std::int64_t>{300, 900, 900, 0}));
    ASSERT_EQ(s.by_mode.size(), 2u);
    EXPECT_EQ(s.by_mode.at("classic").games, 3);
    // Each mode tracks its own best: classic first reached 900 at 3000, though plus had already
    // set the overall best at 2000.
    EXPECT_EQ(s.by_mode.at("classic").best_when, 3000);
    // Classic alone is (300 + 900 + 0) / 3 = 400.
    EXPECT_EQ(s.by_mode.at("classic").average_score(), 400);
    EXPECT_EQ(s.by_mode.at("plus").most_lines, 4);
}

TEST(PlayerProfileFile, DamagedGamesArePassedOverAndKeptAndNoneIsWrittenBad) {
    test::TestDir dir;
    const auto file = dir / "profile.db";
    {
        // The temporary profile is gone at the end of this statement, which leaves a file with the
        // tables made and one good game in it.
        SqlitePlayerProfile::open(file)->add_game({.mode = "classic",
                                                   .score = 120,
                                                   .moves = 20,
                                                   .lines = 5,
                                                   .most_lines = 2,
                                                   .when = 10});
    }
    // Rows another program wrote, most in the layout from before games were named.
    std::string rows;
    // Nine rows, each with one bad field. The insert names six columns, so the seventh, the game's
    // name, takes its default and cannot be the reason a row is refused.
    for (const char* values :
         {"('classic', 'lots', 1, 1, 1, 5)", "('classic', -5, 1, 1, 1, 5)",
          "('classic', 50, -1, 1, 1, 5)",
          "('classic', 50, 10, 2, 3, 5)",  // more at once than in all
          "('classic', 9223372036854775807, 1, 1, 1, 5)", "('classic', 50, 10, 2, 1, 99999999999)",
          "('no such mode!', 50, 10, 2, 1, 5)", "(x'00', 50, 10, 2, 1, 5)",
          "('classic', 2.5, 10, 2, 1, 5)"})
        rows += std::string(
                    "INSERT INTO games(mode, score, moves, lines, most_lines, ended) "
                    "VALUES") +
                values + ";";
    // With no column list the values must fill all seven columns, the name last. Everything before
    // the name is valid here, so only the name can get these two rows passed over.
    rows +=
        "INSERT INTO games VALUES('classic', 50, 10, 2, 1, 5, x'01');"  // a name that is no text
        "INSERT INTO games VALUES('classic', 50, 10, 2, 1, 5, 'no such name!');";
    test::raw_exec(file, rows);
    eng::LogCapture log;
    auto p = SqlitePlayerProfile::open(file);
    // Nine rows from the loop and two with bad names make 11.
    EXPECT_EQ(p->rows_passed_over(), 11);
    EXPECT_TRUE(log.has_warning("11 stored row(s)"));
    const eng::PlayerStatistics s = p->statistics();
    EXPECT_EQ(s.all.games, 1);
    EXPECT_EQ(s.all.total_score, 120);
    EXPECT_EQ(s.recent, (std::deque<std::int64_t>{120}));

    // A game no game can be is refused with a line, and never reaches the file.
    p->add_game(
        {.mode = "classic", .score = -1, .moves = 1, .lines = 0, .most_lines = 0, .when = 5});
    EXPECT_TRUE(log.has_warning("left out of the statistics"));
    EXPECT_EQ(p->statistics().all.games, 1);
    // The first good game and the 11 bad rows make 12; the refused game with score -1 added
    // nothing.
    EXPECT_EQ(test::raw_query(file, "SELECT count(*) FROM games"), 12);
}

TEST(PlayerProfileFile, SettingsLastAcrossRunsTheLastChoiceWinsAndBadOnesAreRefused) {
    test::TestDir dir;
    const auto file = dir / "profile.db";
    {
        auto p = SqlitePlayerProfile::open(file);
        EXPECT_EQ(p->setting("theme"), "") << "never set";
        p->set_setting("theme", "dark");
        p->set_setting("theme", "light");
        p->set_setting("theme", "dark");
        p->set_setting("lang", "\xed\x95\x9c");  // a word in any script is a line of text
        // The capture starts after the accepted settings, so the count of 3 below belongs to the
        // three refusals alone.
        eng::LogCapture log;
        p->set_setting("bad key!", "x");
        p->set_setting("theme", "two\nlines");
        // One byte over the limit is the shortest value that is refused for its length.
        p->set_setting("theme", std::string(eng::kMostSettingBytes + 1, 'x'));
        EXPECT_EQ(log.count("not kept"), 3);
        // A refused value leaves the earlier one standing; it neither clears nor replaces it.
        EXPECT_EQ(p->setting("theme"), "dark");
    }
    EXPECT_EQ(test::raw_query(file, "SELECT count(*) FROM settings"), 2) << "one row a key";
    // A blob as the value, a malformed key, and a value holding a control character, the last
    // built with char(7) because it cannot be typed visibly.
    test::raw_exec(file,
                   "INSERT INTO settings VALUES('sound', x'6f6e');"
                   "INSERT INTO settings VALUES('bad key!', 'x');"
                   "INSERT INTO settings VALUES('bell', 'a' || char(7));");
    eng::LogCapture log;
    auto p = SqlitePlayerProfile::open(file);
    EXPECT_EQ(p->rows_passed_over(), 3);
    EXPECT_EQ(p->setting("theme"), "dark");
    EXPECT_EQ(p->setting("lang"), "\xed\x95\x9c");
    EXPECT_EQ(p->setting("sound"), "") << "bytes where text belongs are passed over";
    EXPECT_EQ(test::raw_query(file, "SELECT count(*) FROM settings"), 5) << "and left in the file";
}

TEST(PlayerStatistics, TheChartKeepsTheLastTwentyScoresOldestFirst) {
    eng::MemoryPlayerProfile p;
    // Scores 1 to 25 go in and the list holds 20, so the first five drop out and 6 becomes the
    // oldest left.
    for (int i = 1; i <= 25; ++i)
        p.add_game(
            {.mode = "classic", .score = i, .moves = 1, .lines = 0, .most_lines = 0, .when = i});
    const eng::PlayerStatistics s = p.statistics();
    ASSERT_EQ(s.recent.size(), eng::PlayerStatistics::kRecentScores);
    EXPECT_EQ(s.recent.front(), 6);
    EXPECT_EQ(s.recent.back(), 25);
    // Only the list of recent scores is bounded; the totals still cover all 25 games.
    EXPECT_EQ(s.all.games, 25);
}

}  // namespace

// A game that ended as the program was killed, and ended again once taken up, is one game. A
// profile from before games were named keeps its games and names the new ones.
TEST(PlayerProfileFile, AGameIsCountedOnceByItsNameAcrossRunsAndAnOldProfileTakesNames) {
    test::TestDir dir;
    const auto file = dir / "profile.db";
    // This table has six columns and no place for a name, so the profile has to extend it on
    // opening without losing the row.
    test::raw_exec(file,
                   "CREATE TABLE games(mode TEXT NOT NULL, score INTEGER NOT NULL, moves INTEGER "
                   "NOT NULL, lines INTEGER NOT NULL, most_lines INTEGER NOT NULL, ended INTEGER "
                   "NOT NULL); INSERT INTO games VALUES('classic', 100, 10, 2, 1, 1000);");
    const eng::FinishedGame named{.mode = "classic", .id = "g1a2b-0000beef", .score = 300};
    {
        auto p = SqlitePlayerProfile::open(file);
        ASSERT_TRUE(p->persistent());
        EXPECT_EQ(p->statistics().all.games, 1) << "the old game stays counted";
        EXPECT_FALSE(p->counted(named.id));
        p->add_game(named);
        EXPECT_TRUE(p->counted(named.id));
        eng::LogCapture log;
        // The same name a second time is logged and ignored, so the total does not move.
        p->add_game(named);
        EXPECT_TRUE(log.contains("counted already"));
        p->add_game({.mode = "classic", .score = 5});  // no name: counted each time
        p->add_game({.mode = "classic", .score = 5});
        // The old game, the named one once and the two unnamed ones make 4.
        EXPECT_EQ(p->statistics().all.games, 4);
    }
    auto p = SqlitePlayerProfile::open(file);
    // The old row has no name, and that must not be taken for damage.
    EXPECT_EQ(p->rows_passed_over(), 0);
    EXPECT_TRUE(p->counted(named.id));
    // Unnamed games are in the file by now, yet the empty name does not match them; otherwise
    // every later unnamed game would be dropped as a repeat.
    EXPECT_FALSE(p->counted(""));
    // This profile never saw the game added, so it can only know the name from the file.
    p->add_game(named);
    EXPECT_EQ(p->statistics().all.games, 4);
    EXPECT_EQ(p->statistics().all.best_score, 300);
    EXPECT_EQ(test::raw_query(file, "SELECT count(*) FROM games"), 4);
}
