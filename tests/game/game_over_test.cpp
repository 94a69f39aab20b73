// The end of a game as a player meets it: quick overlapping drops, taps on a dimmed board, and
// closing the game before the end-screen count-up is over.
#include <gtest/gtest.h>

#include "game_fixture.h"

namespace tess {
namespace {

using Table = test::DealtTray;

TEST(GameOver, ASecondDropDuringAClearDoesNotEndAGameThatStillHasMoves) {
    Table t({"slab-wide", "single", "square3"});
    t.SetBoard({"#####...", "#####...", "#####...", ".#..#.#.", ".#..#.#.", ".#..#.#.", ".#..#.#.",
                "........"});
    t.Release(t.HoldOver(0, 0, 5));  // completes rows 0 and 1: sixteen frames of clearing
    t.Step(4);
    t.Release(t.HoldOver(1, 7, 0));  // a single, no line, while those rows still clear
    t.WaitForPlacement();

    const Block* square = t.PieceIn(2)->get<Block>();
    ASSERT_TRUE(ShapeFitsAnywhere(square->ObjectDetails.objectBlocksids));
    EXPECT_TRUE(square->able);
    EXPECT_EQ(t.h.gamePlay->GameOverCount, 0);
    EXPECT_EQ(t.engine.routines().running_count("LoadGameOver"), 0);
}

TEST(GameOver, ATapOnTheDimmedBoardLeavesItDimmed) {
    Table t({"square3", "", ""});
    t.SetBoard({"########", "#.######", "########", "########", "########", "########", "########",
                "#######."});
    t.h.gamePlay->CheckForRestObjectPlacing();
    ASSERT_EQ(t.engine.routines().running_count("LoadGameOver"), 1);
    t.StepSeconds(1.1);  // every filled cell has faded to half

    eng::Vec2 cell = t.ScreenOf(*FindCell(1, 1)->block);
    t.engine.input().pointer_down(cell);
    t.Step();
    t.Release(cell);
    EXPECT_FLOAT_EQ(FindCell(0, 0)->block->image->color.a, 0.5f);
    EXPECT_FLOAT_EQ(FindCell(2, 3)->block->image->color.a, 0.5f);
}

// A game ends with `score` against a stored best of `best`; no piece fits the board.
struct EndedGame : Table {
    EndedGame(int score, int best) : Table({"square3", "", ""}) {
        prefs().set_int(key, best);
        h.gamePlay->BestScore = best;
        h.gamePlay->Score = score;
        SetBoard({"########", "#.######", "########", "########", "########", "########",
                  "########", "#######."});
        h.gamePlay->CheckForRestObjectPlacing();
    }
    const std::string key = PrefKeys::bestscore(GameMode::classic);
};

TEST(GameOver, ABeatenBestIsStoredAsSoonAsTheGameIsOver) {
    EndedGame t(75, 40);
    GamePlay& gp = *t.h.gamePlay;
    EXPECT_EQ(t.prefs().get_int(t.key), 75) << "kept before the count-up, which is seconds away";
    EXPECT_EQ(gp.BestScore, 40) << "the count-up still starts from the old best";
    EXPECT_TRUE(t.services().scores.empty()) << "posted only when the count-up shows it";

    t.StepSeconds(8);  // the count-up has shown and posted it
    EXPECT_EQ(gp.BestScore, 75);
    EXPECT_EQ(t.prefs().get_int(t.key), 75);
    ASSERT_EQ(t.services().scores.size(), 1u);
}

TEST(GameOver, AScoreBelowTheBestLeavesTheStoredBestAlone) {
    EndedGame t(75, 90);
    t.StepSeconds(8);
    EXPECT_EQ(t.prefs().get_int(t.key), 90);
    EXPECT_EQ(t.h.gamePlay->BestScore, 90);
    EXPECT_TRUE(t.services().scores.empty());
}

}  // namespace
}  // namespace tess
