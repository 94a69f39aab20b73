// The real program killed in the middle of a game's end, right after each of its writes (the
// TESSAROO_KILL_AFTER test hook), and started again: the game is either waiting to be taken up
// again or counted in the statistics, never both, and the best it reached is kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/records/game_data_manager.h"
#include "game/records/pref_keys.h"
#include "host/sqlite/sqlite_prefs.h"
#include "host/sqlite/sqlite_profile.h"
#include "program_run.h"
#include "sqlite/test_dir.h"

namespace tess {
namespace {

namespace fs = std::filesystem;

// What the folder holds, read as the next start reads it.
struct Left {
    int games = 0;        // in the statistics
    int countedBest = 0;  // the best of them
    int best = 0;         // the stored best
    int storedScore = 0;  // of the stored game, 0 for none
};

Left Read(const fs::path& dir) {
    Left l;
    {
        auto profile = eng::SqlitePlayerProfile::open(dir / "profile.db");
        const eng::PlayerStatistics s = profile->statistics();
        l.games = static_cast<int>(s.all.games);
        l.countedBest = static_cast<int>(s.all.best_score);
    }
    auto prefs = eng::SqlitePrefStore::open(dir / "prefs.db");
    l.best = prefs->get_int(PrefKeys::bestscore(GameMode::classic));
    const std::string text = prefs->get_string(PrefKeys::GameData);
    pugi::xml_document doc;
    if (!text.empty() && doc.load_string(text.c_str()))
        l.storedScore = doc.child("resources").child("currentScore").attribute("score").as_int();
    return l;
}

std::string Field(const std::string& out, const std::string& name) {
    const auto at = out.find(name + "=");
    if (at == std::string::npos) return "(missing)";
    const auto from = at + name.size() + 1;
    return out.substr(from, out.find_first_of(" \n", from) - from);
}

TEST(KilledAtTheGameEnd, TheGameIsEitherToResumeOrCountedNeverBothAndTheBestIsKept) {
    const struct {
        const char* after;
        bool resumable;
    } cases[] = {{"best", true}, {"counted", false}, {"removed", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("killed after ") + c.after);
        test::TestDir dir;
        const std::string folder = " --data-dir '" + dir.path().string() + "'";
        // One game is played to its end; the kill comes as that end is written.
        const test::ProgramRun killed = test::RunCommand(
            std::string("TESSAROO_KILL_AFTER=") + c.after + " " + test::TessarooPath() +
            " --headless --autoplay 1 --seed 7" + folder + " 2>&1; echo status=$?");
        ASSERT_EQ(Field(killed.out, "status"), "137") << "killed by SIGKILL\n" << killed.out;
        EXPECT_EQ(killed.out.find("game=1"), std::string::npos) << "before the game's line";

        const test::ProgramRun next =
            test::RunCommand(test::TessarooPath() + " --headless --resume" + folder + " 2>&1");
        ASSERT_EQ(next.exit_code, 0) << next.out;
        const bool resumed = Field(next.out, "resumed") == "1";
        const Left left = Read(dir.path());
        EXPECT_EQ(resumed, c.resumable) << next.out;
        EXPECT_EQ(left.games, c.resumable ? 0 : 1);
        EXPECT_NE(resumed, left.games == 1) << "to resume or counted, never both\n" << next.out;
        if (!resumed) {
            EXPECT_EQ(left.storedScore, 0) << "a counted game's document is gone";
        }
        // The first game's score is the best; the stored one may count up to it, never short.
        const int reached = resumed ? left.storedScore : left.countedBest;
        EXPECT_GT(reached, 0);
        EXPECT_GE(left.best, reached) << "the best is kept";
    }
}

}  // namespace
}  // namespace tess
