// The piece generator: the weighted pool and its level bands, the deal when the tray is used up,
// the close-up deal of the any-use mode, and the new-game reset.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/easing.h"
#include "engine/log.h"
#include "game/build/piece_table.h"
#include "game/records/pref_keys.h"
#include "game_fixture.h"

namespace tess {
namespace {

using test::GameScene;
using test::GameSceneSetup;
using test::kFrame;
using test::Kind;
using test::KindOf;

// Counts how often each kind occurs, so that two pools compare by content whatever their order. A
// kind that is missing gets no entry: {0, 0, 5} gives {0: 2, 5: 1}.
std::map<int, int> Census(const std::vector<int>& pool) {
    std::map<int, int> n;
    for (int k : pool)
        ++n[k];
    return n;
}

// The pool a band should hold: kinds below `limit`, 0 and 14 `amount` times, the rest by weight.
std::map<int, int> ExpectedPool(int limit, int amount) {
    std::map<int, int> n;
    for (int k = 0; k < limit; ++k) {
        int w = (k == 0 || k == 14) ? amount : PieceKinds()[static_cast<std::size_t>(k)].weight;
        // A kind of weight zero gets no entry, because Census has none for a kind the pool lacks
        // and the two maps are compared whole.
        if (w > 0) n[k] = w;
    }
    return n;
}

// A game scene whose sounds are recorded. With first_frame set the constructor also starts the
// game, so a test begins with the first tray dealt. With it off, the test can change the scene
// first and call StartGame() itself.
struct Generator : test::QuietLog, GameScene {
    eng::RecordingAudioOut audio;
    explicit Generator(GameSceneSetup setup = {}) : GameScene(setup) {
        engine.audio().set_output(&audio);
        if (setup.first_frame) StartGame();
        // Drops what starting the game played, so that Appears() counts just the deals a test
        // makes.
        audio.clear();
    }
    BlockTrayManager& gen() { return *h.tray; }
    // Uses the whole tray up and lets the generator deal, as the last placement of a turn does.
    void NextDeal() {
        // Outside the any-use mode OnPlacingBlock() deals nothing while a piece is left, so the
        // slots have to be emptied first.
        ClearTray();
        gen().OnPlacingBlock();
    }
    int Appears() const { return static_cast<int>(audio.count("audio_clip_block_appear")); }
};

// --- the pool -------------------------------------------------------------------------------

TEST(GeneratorPool, OpeningPoolTakesWeightsFromTheTemplatesButFixesTheSingleAndTheSquare) {
    // The game is not started yet: the weights below must be in the templates before StartGame()
    // builds the pool from them.
    Generator g({.first_frame = false});
    // Returns a reference into the kind's template, so assigning to weight(k) changes what the
    // generator will read.
    auto weight = [&](int k) -> int& {
        return g.gen().blockList[static_cast<std::size_t>(k)]->get<Block>()->blockProbability;
    };
    weight(0) = 9;   // ignored: the generator's own amount counts
    weight(14) = 9;  // likewise
    weight(5) = 0;   // a kind with no weight is left out
    weight(6) = 7;
    g.StartGame();

    // The opening pool covers kinds 0 to 14, with 4 entries each for 0 and 14. The two changed
    // weights are then applied by hand: kind 5 disappears and kind 6 has 7 entries.
    std::map<int, int> expected = ExpectedPool(15, 4);
    expected.erase(5);
    expected[6] = 7;
    EXPECT_EQ(Census(g.gen().ProbabilityPool), expected);
    EXPECT_EQ(g.gen().block0_Amount, 4);
    EXPECT_EQ(g.gen().block14_Amount, 4);
}

TEST(GeneratorPool, FullDealsWidenThePoolAtEachBandAndOnlyThen) {
    Generator g;
    ASSERT_EQ(g.gen().Current_Turn, 1);
    struct Band {
        int deal, limit, amount;
    };
    // Most rows come in pairs around a band's edge: at deal 19 the limit is still 15, at deal 20
    // it is 17. Deal 260 lies well past the last edge at 200.
    const std::vector<Band> bands = {{19, 15, 4},  {20, 17, 5},  {39, 17, 5},  {40, 19, 6},
                                     {59, 19, 6},  {60, 21, 7},  {80, 23, 8},  {100, 25, 8},
                                     {120, 27, 8}, {140, 29, 8}, {160, 31, 8}, {180, 33, 8},
                                     {199, 33, 8}, {200, 35, 8}, {260, 35, 8}};
    eng::LogCapture log;
    std::vector<int> at200;
    for (const Band& b : bands) {
        // The first tray already counts as deal 1, so reaching deal 19 takes 18 calls. Rows must
        // stay in ascending order, as the counter only goes up here.
        while (g.gen().Current_Turn < b.deal)
            g.NextDeal();
        SCOPED_TRACE("deal " + std::to_string(b.deal));
        EXPECT_EQ(g.gen().block0_Amount, b.amount);
        EXPECT_EQ(g.gen().block14_Amount, b.amount);
        EXPECT_EQ(Census(g.gen().ProbabilityPool), ExpectedPool(b.limit, b.amount));
        // Keeps the pool itself and not its census, so the check after the loop also notices a
        // changed order.
        if (b.deal == 200) at200 = g.gen().ProbabilityPool;
        // Every deal fills the three slots from the pool.
        for (int s = 0; s < 3; ++s) {
            int kind = KindOf(g.PieceIn(s));
            EXPECT_TRUE(kind >= 0 && kind < b.limit) << "slot " << s << " got kind " << kind;
        }
    }
    EXPECT_EQ(g.gen().ProbabilityPool, at200) << "past the last band the pool is left alone";
    // The limits run 15, 17 and so on to 35, eleven in all. The last step may be logged once,
    // though sixty more deals follow it.
    EXPECT_EQ(log.count("level11"), 1);
}

// --- dealing when the tray is used up -------------------------------------------------------

TEST(GeneratorDeal, ThreeNewPiecesOnlyOnceAllAreUsedAndTheTraySlidesIn) {
    Generator g;
    // With one kind in the pool the random draw has a single possible result, so the kinds dealt
    // can be checked exactly.
    g.gen().ProbabilityPool = {Kind("square2")};
    const int turn = g.gen().Current_Turn;

    // One piece left: nothing happens.
    g.PieceIn(0)->destroy();
    g.PieceIn(1)->destroy();
    g.Step();
    // The node's address is kept to prove that the same piece stays, and not an equal one dealt in
    // its place.
    eng::Node* left = g.PieceIn(2);
    g.gen().OnPlacingBlock();
    g.Step();
    EXPECT_EQ(g.PieceIn(0), nullptr);
    EXPECT_EQ(g.PieceIn(1), nullptr);
    EXPECT_EQ(g.PieceIn(2), left);
    EXPECT_EQ(g.gen().Current_Turn, turn);
    EXPECT_EQ(g.Appears(), 0);

    g.NextDeal();
    EXPECT_EQ(g.gen().Current_Turn, turn + 1);
    EXPECT_EQ(g.Appears(), 1);
    for (int s = 0; s < 3; ++s) {
        eng::Node* p = g.PieceIn(s);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(KindOf(p), Kind("square2"));
        EXPECT_EQ(p->local_scale, (eng::Vec3{0.5f, 0.5f, 1}));
        EXPECT_EQ(p->anchored_position, (eng::Vec3{0, 0, 0}));
        EXPECT_TRUE(p->active_in_hierarchy());
        EXPECT_TRUE(p->get<Block>()->able);
        EXPECT_EQ(g.Slot(s).child_count(), 1);
    }
    eng::Node& tray = *g.gen().blockContainer;
    // The pieces sit at their slots' origins from the start. It is the container that moves, from
    // x = 560 to 0, with y unchanged.
    EXPECT_FLOAT_EQ(tray.local_position().x, 560);
    EXPECT_FLOAT_EQ(tray.local_position().y, Layout::kPlaces.tray.shown.y);
    float last = 560;
    int frames = 0;
    // The limit of 60 frames makes a tray that never arrives fail the test instead of hanging it.
    while (tray.local_position().x > 0 && frames < 60) {
        g.Step();
        ++frames;
        EXPECT_LT(tray.local_position().x, last);
        last = tray.local_position().x;
    }
    // At 60 frames a second, 0.3 s is 18 frames.
    EXPECT_EQ(frames, 18) << "0.3 s";
    EXPECT_FLOAT_EQ(tray.local_position().x, 0);
    EXPECT_FLOAT_EQ(tray.local_position().y, Layout::kPlaces.tray.shown.y);
}

TEST(GeneratorDeal, SilentWhileSoundIsOff) {
    Generator g;
    // Switched off after the scene is built, so this affects the next deal alone. The pieces must
    // still come, just without the sound.
    Entity::IsSound = false;
    g.NextDeal();
    EXPECT_EQ(g.h.gamePlay->TrayPieces().size(), 3u);
    EXPECT_EQ(g.Appears(), 0);
}

// --- the any-use mode: close up toward slot 0, a new piece at the end -----------------------

class AnyUseDeal : public ::testing::TestWithParam<int> {};

TEST_P(AnyUseDeal, OthersSlideTowardSlotZeroAndANewPieceEntersTheLastSlot) {
    const int used = GetParam();
    Generator g({.scene = {.fill_mode = UpcomingBlockFillMode::AddNewOnAnyUse}});
    ASSERT_EQ(g.h.gamePlay->upcomingBlockFillMode, UpcomingBlockFillMode::AddNewOnAnyUse);
    g.ClearTray();
    // Three different kinds, put in by hand, and none of them the kind the pool will deal.
    std::vector<eng::Node*> pieces = {&g.PutPiece(0, Kind("domino-h")),
                                      &g.PutPiece(1, Kind("domino-v")),
                                      &g.PutPiece(2, Kind("line3-h"))};
    const int turn = g.gen().Current_Turn;
    g.gen().ProbabilityPool = {Kind("square2")};

    pieces[static_cast<std::size_t>(used)]->destroy();
    // What remains is the two survivors in slot order, which is also the order they must have
    // afterwards. With slot 0 used, pieces[0] is the upright domino from slot 1.
    pieces.erase(pieces.begin() + used);
    g.Step();
    g.gen().OnPlacingBlock();

    const float T = g.gen().blockTransitionTime;
    // Checked before any frame runs: the pieces change slots within the call, and only their
    // positions are animated.
    ASSERT_EQ(g.PieceIn(0), pieces[0]);
    ASSERT_EQ(g.PieceIn(1), pieces[1]);
    eng::Node* fresh = g.PieceIn(2);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(KindOf(fresh), Kind("square2"));
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(g.Slot(s).child_count(), 1) << s;

    // Where each starts: a piece that moved left keeps its place on screen, the new one 50 right.
    std::vector<float> from(3);
    // Slots at or after the used one receive their right neighbour's piece, which starts one
    // spacing to the right. With slot 1 used, slot 0 starts at 0 and slot 1 at kSlotSpacing.
    for (int s = 0; s < 2; ++s)
        from[static_cast<std::size_t>(s)] = s >= used ? Layout::kSlotSpacing : 0;
    from[2] = 50;
    for (int s = 0; s < 3; ++s)
        EXPECT_NEAR(g.PieceIn(s)->local_position().x, from[static_cast<std::size_t>(s)], 1e-3) << s;
    // The bound of T plus one frame lets the loop include the first frame at or past T, where the
    // slide must have ended.
    for (int frame = 1; frame * kFrame < T + kFrame; ++frame) {
        g.Step();
        // The share of the way covered, set to exactly 1 once T is reached. The offset left is the
        // start times (1 - e): from 50, e = 0.5 leaves 25.
        float e =
            frame * kFrame >= T ? 1 : eng::ease::out_expo(static_cast<float>(frame * kFrame / T));
        for (int s = 0; s < 3; ++s)
            EXPECT_NEAR(g.PieceIn(s)->local_position().x,
                        from[static_cast<std::size_t>(s)] * (1 - e), 1e-2)
                << "slot " << s << " frame " << frame;
    }
    for (int s = 0; s < 3; ++s) {
        EXPECT_FLOAT_EQ(g.PieceIn(s)->local_position().x, 0);
        EXPECT_FLOAT_EQ(g.PieceIn(s)->local_position().y, 0);
    }
    EXPECT_EQ(g.gen().Current_Turn, turn) << "only full deals count";
}

INSTANTIATE_TEST_SUITE_P(UsedSlot, AnyUseDeal, ::testing::Values(0, 1, 2));

TEST(GeneratorAnyUse, PoolNeverGrowsHowEverManyPiecesAreUsed) {
    Generator g({.scene = {.fill_mode = UpcomingBlockFillMode::AddNewOnAnyUse}});
    const auto opening = Census(g.gen().ProbabilityPool);
    ASSERT_EQ(opening, ExpectedPool(15, 4));
    // 250 uses would carry a counter past the last band at 200 if they counted as full deals, so
    // an unchanged pool shows that they do not.
    for (int i = 0; i < 250; ++i) {
        // Takes the slots in turn. The size check at the end of each round ensures that the next
        // round finds a piece here.
        g.PieceIn(i % 3)->destroy();
        g.Step();
        g.gen().OnPlacingBlock();
        ASSERT_EQ(g.h.gamePlay->TrayPieces().size(), 3u) << "use " << i;
    }
    EXPECT_EQ(Census(g.gen().ProbabilityPool), opening);
    EXPECT_EQ(g.gen().block0_Amount, 4);
}

// --- a new game -----------------------------------------------------------------------------

TEST(GeneratorReset, MidGameResetStartsAFreshGame) {
    Generator g;
    GamePlay& gp = *g.h.gamePlay;
    // Goes one deal past the edge at 20, so the pool and the amounts have already grown and the
    // reset has something to undo.
    while (g.gen().Current_Turn < 21)
        g.NextDeal();
    ASSERT_EQ(g.gen().block0_Amount, 5);
    g.SetBoard({"##..#...", "", "...###..", "", "", "", "", "#......#"});
    // A bomb on (2, 3): an overlay on the cell and the bomb's sprite.
    eng::Node& cell = *FindCell(2, 3)->block;
    cell.add_child("bomb_overlay");
    cell.image->sprite = g.engine.sprites().id("bomb");
    gp.cells.bombPlacingDetails.emplace_back(FindCellRecord(2, 3), 3);
    gp.scoring.Score = 55;
    gp.scoring.TotalMoves = 12;
    GamePlay::SetLabel(gp.scoring.txtScore, "55");
    g.prefs().set_string(PrefKeys::GameData, "saved board");
    std::vector<eng::Node*> old = gp.TrayPieces();
    ASSERT_EQ(old.size(), 3u);

    g.gen().ResetGame();
    // From here to the loop over the cells no frame has run: the reset must do all this within the
    // call. The overlay and the tray are checked after a frame.
    EXPECT_EQ(Census(g.gen().ProbabilityPool), ExpectedPool(15, 4));
    EXPECT_EQ(g.gen().block0_Amount, 4);
    EXPECT_EQ(g.gen().block14_Amount, 4);
    EXPECT_EQ(gp.scoring.Score, 0);
    EXPECT_EQ(gp.scoring.TotalMoves, 0);
    EXPECT_EQ(gp.scoring.txtScore->text->text, "0");
    EXPECT_FALSE(g.prefs().has(PrefKeys::GameData));
    EXPECT_TRUE(gp.cells.bombPlacingDetails.empty());
    EXPECT_EQ(cell.image->sprite, gp.cells.blockImage);
    for (const auto& c : g.h.board->BlockList) {
        EXPECT_FALSE(c->isFilled);
        EXPECT_EQ(c->block->image->color, (eng::Color{0, 0, 0, 0}));
    }

    g.Step();
    EXPECT_EQ(cell.child_count(), 0) << "the overlay is gone";
    EXPECT_TRUE(gp.TrayPieces().empty());
    // One frame has passed already, so this stops two frames short of 0.5 s. The three steps that
    // follow go one frame beyond it.
    g.StepSeconds(0.5 - 3 * kFrame);
    EXPECT_TRUE(gp.TrayPieces().empty()) << "the new tray comes 0.5 s later";
    g.Step(3);
    ASSERT_EQ(gp.TrayPieces().size(), 3u);
    EXPECT_EQ(g.gen().Current_Turn, 1);
    for (eng::Node* p : gp.TrayPieces())
        EXPECT_LT(KindOf(p), 15);

    // The bands start over too.
    while (g.gen().Current_Turn < 20)
        g.NextDeal();
    // Deal 20 of the new game widens the pool again, which needs both the turn counter and the
    // amounts to have been reset.
    EXPECT_EQ(g.gen().block0_Amount, 5);
    EXPECT_EQ(Census(g.gen().ProbabilityPool), ExpectedPool(17, 5));
}

TEST(GeneratorReset, ResetWhileAMoveIsClearingKeepsThatMoveOutOfTheNewGame) {
    Generator g;
    GamePlay& gp = *g.h.gamePlay;
    g.SetBoard({"#####...", "#####...", "", "", "", "", "", ""});
    g.ClearTray();
    g.PutPiece(0, Kind("slab-wide"));  // completes both rows
    g.Release(g.HoldOver(0, 1, 5));    // by its lower left block
    // Far enough for the clearing routine to be under way but not finished, as the next check
    // confirms. Otherwise the reset would interrupt nothing.
    g.Step(10);
    ASSERT_EQ(g.engine.routines().running_count("CheckForRowColumn"), 1);

    g.gen().ResetGame();
    // Covers the 0.5 s wait for the new tray and leaves time for anything still running from the
    // old move to show up in the score or the turn counter.
    g.StepSeconds(3);
    EXPECT_EQ(gp.scoring.Score, 0);
    EXPECT_EQ(gp.scoring.TotalMoves, 0);
    EXPECT_EQ(gp.scoring.txtScore->text->text, "0");
    EXPECT_FALSE(gp.cells.UI_Count_Effect->active_self());
    EXPECT_EQ(g.gen().Current_Turn, 1) << "one deal, the new game's";
    EXPECT_EQ(gp.TrayPieces().size(), 3u);
    EXPECT_TRUE(gp.cells.clearingBlocks.empty());
    for (const auto& c : g.h.board->BlockList)
        EXPECT_FALSE(c->isFilled);

    // The new game clears and scores as usual.
    g.SetBoard({"", "", "", "", "", "", "", ".#######"});
    g.ClearTray();
    // The single fills the gap at (7, 0) and completes the bottom row.
    g.PutPiece(0, Kind("single"));
    g.Release(g.HoldOver(0, 7, 0));
    g.StepSeconds(1);
    EXPECT_EQ(gp.scoring.Score, 10);
    EXPECT_EQ(gp.scoring.TotalMoves, 1);
}

TEST(GeneratorReset, SameSeedDealsTheSamePieces) {
    auto deals = [](std::uint64_t seed) {
        // The seed is set before the scene is built, so that the very first tray is drawn from it
        // too.
        Generator g({.before_build = [seed](eng::Engine& e) { e.random().seed(seed); }});
        std::vector<int> kinds;
        for (int d = 0; d < 30; ++d) {
            for (eng::Node* p : g.h.gamePlay->TrayPieces())
                kinds.push_back(KindOf(p));
            // Each round records a tray before replacing it, giving 30 trays or 90 kinds. The last
            // deal is not recorded.
            g.NextDeal();
        }
        return kinds;
    };
    EXPECT_EQ(deals(11), deals(11));
    EXPECT_NE(deals(11), deals(12));
}

}  // namespace
}  // namespace tess
