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
    t.Release(t.HoldOver(0, 1, 5));  // completes rows 0 and 1: sixteen frames of clearing
    t.Step(4);
    t.Release(t.HoldOver(1, 7, 0));  // a single, no line, while those rows still clear
    t.WaitForPlacement();

    const Block* square = t.PieceIn(2)->get<Block>();
    ASSERT_TRUE(ShapeFitsAnywhere(square->ObjectDetails.objectBlocksids));
    EXPECT_TRUE(square->able);
    EXPECT_EQ(t.h.gamePlay->gameOver.GameOverCount, 0);
    EXPECT_FALSE(t.h.gamePlay->LoadingGameOver());
}

TEST(GameOver, ATapOnTheDimmedBoardLeavesItDimmed) {
    Table t({"square3", "", ""});
    t.SetBoard({"########", "#.######", "########", "########", "########", "########", "########",
                "#######."});
    t.h.gamePlay->CheckForRestObjectPlacing();
    ASSERT_TRUE(t.h.gamePlay->LoadingGameOver());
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
        h.gamePlay->scoring.BestScore = best;
        h.gamePlay->scoring.Score = score;
        SetBoard({"########", "#.######", "########", "########", "########", "########",
                  "########", "#######."});
        h.gamePlay->CheckForRestObjectPlacing();
    }
    const std::string key = PrefKeys::bestscore(GameMode::classic);
};

TEST(GameOver, ABeatenBestIsKeptTheMomentTheGameIsFinal) {
    EndedGame t(75, 40);
    GamePlay& gp = *t.h.gamePlay;
    t.StepSeconds(1.4);
    ASSERT_TRUE(gp.gameOver.UI_GameOver_All_Btn->active_self())
        << "a best exists: the continue is offered";
    EXPECT_EQ(t.prefs().get_int(t.key), 40) << "not final while the offer stands";
    EXPECT_EQ(gp.scoring.BestScore, 40);

    gp.OnGameOver();  // declined
    EXPECT_EQ(t.prefs().get_int(t.key), 75) << "kept before the count-up, which is seconds away";
    EXPECT_EQ(gp.scoring.BestScore, 75)
        << "the game and its store agree from the end of the game on";
    EXPECT_TRUE(t.services().scores.empty()) << "posted only when the count-up shows it";

    std::vector<std::string> shown;  // the end screen's best, each time it changes
    for (int i = 0; i < 8 * 60; ++i) {
        t.Step();
        const std::string& text = gp.scoring.txtBestScore_Main_Layer->text->text;
        if (shown.empty() || shown.back() != text) shown.push_back(text);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"0", "40", "50", "60", "70", "75"}))
        << "the count-up still starts from the old best";
    EXPECT_EQ(gp.scoring.BestScore, 75);
    EXPECT_EQ(t.prefs().get_int(t.key), 75);
    ASSERT_EQ(t.services().scores.size(), 1u);
}

// The bot (and a quick player) starts the next game before the end screen is done: a lower score
// then must not replace the best just made.
TEST(GameOver, TheNextGameCannotLowerABestStillCountingUp) {
    EndedGame t(75, 40);
    GamePlay& gp = *t.h.gamePlay;
    t.StepSeconds(1.4);
    gp.OnGameOver();
    t.StepSeconds(0.5);
    t.h.tray->ResetGame();
    t.StepSeconds(1);
    gp.scoring.Score = 50;
    t.SetBoard({"########", "#.######", "########", "########", "########", "########", "########",
                "#######."});
    t.ClearTray();
    t.PutPiece(0, test::Kind("square3"));
    gp.CheckForRestObjectPlacing();
    t.StepSeconds(10);  // its offer runs out
    EXPECT_EQ(t.prefs().get_int(t.key), 75);
    EXPECT_EQ(gp.scoring.BestScore, 75);
}

TEST(GameOver, AStoredScoreBelowZeroIsDamagedAndReadsAsZero) {
    struct Scene : test::QuietLog, test::GameScene {
        Scene()
            : GameScene({.before_build = [](eng::Engine&) {
                  tess::seams().prefs().set_int(PrefKeys::bestscore(GameMode::classic), -1'000'000);
                  tess::seams().prefs().set_int(PrefKeys::latest, -3);
              }}) {}
    } t;
    t.StartGame();
    EXPECT_EQ(t.h.gamePlay->scoring.BestScore, 0);
    EXPECT_EQ(t.h.gamePlay->scoring.LatestScore, 0);
    EXPECT_EQ(t.h.gamePlay->scoring.txtBestScore->text->text, "0");
    EXPECT_TRUE(t.quiet_log.has_warning("bestscore_classic holds -1000000"));
    EXPECT_TRUE(t.quiet_log.has_warning("latest holds -3"));
}

TEST(GameOver, AScoreBelowTheBestLeavesTheStoredBestAlone) {
    EndedGame t(75, 90);
    t.StepSeconds(8);
    EXPECT_EQ(t.prefs().get_int(t.key), 90);
    EXPECT_EQ(t.h.gamePlay->scoring.BestScore, 90);
    EXPECT_TRUE(t.services().scores.empty());
}

}  // namespace
}  // namespace tess
