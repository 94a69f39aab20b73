// The tray after a move: dimming what fits nowhere, the selectable kinds, the exchange of the
// tray's pieces, the out-of-moves test and the game-over sequence it starts.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/log.h"
#include "game/records/pref_keys.h"
#include "game_fixture.h"

namespace tess {
namespace {

using test::GameScene;
using test::kFrame;

// The two tints of a white image: locking and the game-over dimming halve the alpha, 1 to 0.5, and
// leave the colour channels alone.
constexpr eng::Color kOpaque{1, 1, 1, 1};
constexpr eng::Color kHalf{1, 1, 1, 0.5f};

using Rows = std::vector<std::string>;
// Parentheses pick the vector constructor that repeats one string, here eight full rows.
const Rows kFull(8, "########");
const Rows kAllButLast = {"########", "########", "########", "########",
                          "########", "########", "########", "#######."};
// Free: a horizontal pair at (3,3)-(3,4) and a lone cell at (6,0).
const Rows kPairAndSingle = {"########", "########", "########", "###..###",
                             "########", "########", ".#######", "########"};

using test::KindNameOf;

struct Tray : test::DealtTray {
    bool GameOverStarted() { return gp().LoadingGameOver(); }
};

// Looks at the block images alone, so the padlock, which hangs on the piece beside the container,
// does not have to share the tint.
void ExpectTint(eng::Node& piece, eng::Color c) {
    for (const auto& img : piece.find_child("blocksContainer")->children())
        EXPECT_EQ(img->image->color, c);
}

// The padlock a locked piece wears beside its faded colour; null while it has none showing.
const eng::Node* LockMark(const eng::Node& piece) {
    // A mark that exists but is switched off counts as none, so a test does not depend on whether
    // an unlocked piece drops its padlock or hides it.
    const eng::Node* mark = piece.find_child(TrayPlay::kLockMarkName);
    return mark && mark->active_self() ? mark : nullptr;
}

// --- dimming --------------------------------------------------------------------------------

TEST(TrayCheck, PieceThatFitsNowhereIsDimmedAndComesBackWhenItFitsAgain) {
    Tray t;
    t.Deal({"square3", "square2", "single"});
    t.SetBoard(
        {"..#..#..", "..#..#..", "..#..#..", "..#..#..", "..#..#..", "..#..#..", "..#..#..", ""});
    // Each row but the last is cut by columns 2 and 5 into runs of two. The 3 x 3 square needs
    // three rows, so the open bottom row does not help it, while the 2 x 2 square fits at the top
    // left corner.
    t.gp().CheckTray();
    const std::vector<bool> able = {false, true, true};
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(t.PieceIn(s)->get<Block>()->able, able[static_cast<std::size_t>(s)]);
        ExpectTint(*t.PieceIn(s), able[static_cast<std::size_t>(s)] ? kOpaque : kHalf);
        EXPECT_EQ(LockMark(*t.PieceIn(s)) != nullptr, !able[static_cast<std::size_t>(s)]);
    }

    // The same pieces on an empty board: alpha must return to 1 from 0.5, and the padlock must
    // stop showing.
    t.SetBoard({});
    t.gp().CheckTray();
    for (int s = 0; s < 3; ++s) {
        EXPECT_TRUE(t.PieceIn(s)->get<Block>()->able) << s;
        ExpectTint(*t.PieceIn(s), kOpaque);
        EXPECT_EQ(LockMark(*t.PieceIn(s)), nullptr) << s;
    }
}

// The second sign of a locked piece: a padlock on its well's corner, drawn over the piece at the
// same size whatever the piece, taking no press from the slot, and gone with the piece.
TEST(TrayCheck, ALockedPieceWearsAPadlockThatStaysOnItsWellAndGoesWithIt) {
    // A long bar and a square, both locked, stand on either side of a free single, so the marks
    // can be compared across two very different shapes.
    Tray t;
    t.Deal({"line5-h", "single", "square3"});
    t.SetBoard({"..#..#..", "..#..#..", "..#..#..", "..#..#..", "..#..#..", "..#..#..", "..#..#..",
                "..#..#.."});
    t.gp().CheckTray();
    // The padlocks are looked up next, so the test stops here if either piece is not locked.
    ASSERT_FALSE(t.PieceIn(0)->get<Block>()->able);
    ASSERT_FALSE(t.PieceIn(2)->get<Block>()->able);
    const eng::Node* first = LockMark(*t.PieceIn(0));
    const eng::Node* third = LockMark(*t.PieceIn(2));
    ASSERT_TRUE(first && third);
    EXPECT_EQ(first->image->sprite, t.engine.sprites().id("mark_locked"));
    EXPECT_FALSE(first->image->raycast_target);
    // Where it shows, in canvas terms: the same corner of each well, the same size.
    const auto box = [&](const eng::Node& n, int slot) {
        // Measured from the slot's centre and with the node's size multiplied by its world scale,
        // so the slot's position and the piece's own scaling both drop out of the comparison.
        const eng::Vec2 a = t.ScreenOf(n), slot_at = t.ScreenOf(t.Slot(slot));
        const eng::Vec2 s = n.world_matrix().scale();
        return std::vector<float>{a.x - slot_at.x, a.y - slot_at.y, n.size.x * s.x, n.size.y * s.y};
    };
    const auto a = box(*first, 0), b = box(*third, 2);
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], 0.01f) << i;
    EXPECT_GT(a[0], 0) << "right of the slot's centre";
    // Screen y grows downwards, so a negative offset lies above the centre.
    EXPECT_LT(a[1], 0) << "above it";
    // A press on the padlock is a press on the slot: refused, as for any locked piece.
    t.engine.input().pointer_down(t.ScreenOf(*first));
    t.Step();
    EXPECT_FALSE(t.gp().hand.SelectedObject);
    t.engine.input().pointer_up(t.ScreenOf(*first));
    t.Step();

    // Checked again, one mark still: the piece keeps the one it had.
    t.gp().CheckTray();
    // Counts by name over the piece's direct children, each match adding one, so a second padlock
    // from the repeated check would give 2.
    int marks = 0;
    for (const auto& c : t.PieceIn(0)->children())
        marks += c->name == TrayPlay::kLockMarkName;
    EXPECT_EQ(marks, 1);
    // A NodeRef reads as null once its node is destroyed. A plain pointer kept across ClearTray
    // could not be tested.
    eng::NodeRef gone = t.PieceIn(0)->find_child(TrayPlay::kLockMarkName)->ref();
    t.ClearTray();
    EXPECT_FALSE(gone.get()) << "it went with its piece";
}

// --- the selectable kinds -------------------------------------------------------------------

struct SelectCase {
    // A board and the number of entries expected for each kind, not the number of places where it
    // fits. An empty board takes its expectation from the pool itself.
    const char* what;
    Rows board;
    std::map<std::string, int> kinds;  // kind -> entries; empty map: the whole pool
};

// Found by the test library through the argument's type, so a failing case prints its name instead
// of raw bytes.
void PrintTo(const SelectCase& c, std::ostream* os) {
    *os << c.what;
}

class SelectAble : public ::testing::TestWithParam<SelectCase> {};

TEST_P(SelectAble, OneEntryPerPoolEntryThatFitsSomewhere) {
    Tray t;
    t.SetBoard(GetParam().board);
    std::map<std::string, int> got;
    for (eng::Node* tmpl : t.gp().Select_able_block()) {
        // The kind is the template's index in blockList, so pointer equality shows that the entry
        // is the shared template itself.
        ASSERT_EQ(tmpl, t.h.tray->blockList[static_cast<std::size_t>(test::KindOf(tmpl))])
            << "a template, not a copy";
        ++got[KindNameOf(tmpl)];
    }
    std::map<std::string, int> expected = GetParam().kinds;
    // The choice goes by the board, not by the empty map: a full board also has an empty map, and
    // there it really means that nothing fits. Each pool entry is an index into blockList, so
    // repeated entries add up to the kind's weight.
    if (GetParam().board.empty())
        for (int k : t.h.tray->ProbabilityPool)
            ++expected[KindNameOf(t.h.tray->blockList[static_cast<std::size_t>(k)])];
    EXPECT_EQ(got, expected);
}

// In pair_and_single the single fits three cells but counts 4, its entries in the pool. The corner
// hole is (2,1), (3,1) and (3,2): it takes the single, a domino each way and the one corner piece
// of that shape, and no other kind.
INSTANTIATE_TEST_SUITE_P(
    Boards, SelectAble,
    ::testing::Values(
        SelectCase{"empty_board_everything", {}, {}},
        SelectCase{"pair_and_single", kPairAndSingle, {{"single", 4}, {"domino-h", 3}}},
        SelectCase{"last_cell_only", kAllButLast, {{"single", 4}}},
        SelectCase{"corner_hole",
                   {"########", "########", "#.######", "#..#####", "########", "########",
                    "########", "########"},
                   {{"single", 4}, {"domino-h", 3}, {"domino-v", 3}, {"corner-bl", 2}}},
        SelectCase{"full_board_nothing", kFull, {}}),
    [](const auto& info) { return std::string(info.param.what); });

// --- the exchange ---------------------------------------------------------------------------

TEST(TrayExchange, ReplacesEachPieceWithAFittingKindOnItsOwnTimeline) {
    Tray t;
    t.SetBoard(kPairAndSingle);
    // Dimmed by hand, so the check at the end can see the exchange bring the board back.
    for (const auto& c : t.h.board->BlockList)
        if (c->isFilled) c->block->image->color = kHalf;  // dimmed, as a game over leaves it
    t.Deal({"square3", "", "square2"});
    // Taken as references because the nodes are destroyed on the way, and the moment the first
    // turns null is the moment of the swap.
    std::vector<eng::NodeRef> old = {t.PieceIn(0)->ref(), t.PieceIn(2)->ref()};
    eng::Node& tray = *t.gp().trayPlay.UI_TrayBLock;
    // Raised by hand, as a game over would have it. The exchange call itself must not lower it.
    Entity::IsSelectingReward = true;

    const double t0 = t.engine.time();
    t.gp().On_change_tray_blocks();
    EXPECT_TRUE(Entity::IsSelectingReward) << "until the popup has closed";

    double first_sound = -1, second_sound = -1, replaced = -1, out = -1, back = -1;
    // Each moment is recorded the first time its condition holds, so it can be late by about a
    // frame, which the tolerances below allow for.
    for (int frame = 0; frame < 150; ++frame) {
        t.Step();
        const double at = t.engine.time() - t0;
        int sounds = t.Played("audio_clip_block_appear");
        if (sounds >= 1 && first_sound < 0) first_sound = at;
        if (sounds >= 2 && second_sound < 0) second_sound = at;
        if (replaced < 0 && !old[0]) replaced = at;
        if (out < 0 && tray.local_position().x >= 560) out = at;
        // Counts as back once it has been out; the tray also stands at 0 before it leaves, and
        // that must not be taken for the return.
        if (out >= 0 && back < 0 && tray.local_position().x <= 0) back = at;
        if (first_sound < 0) {
            EXPECT_EQ(tray.local_position().x, 0) << at;
        }
    }
    // The first sound comes at 0.6 s and the tray slides out over 0.3 s, to 0.9. The pieces change
    // at 0.92 with the second sound, while the tray is away, and the slide back takes 0.3 s more,
    // to 1.22.
    EXPECT_NEAR(first_sound, 0.6, kFrame);
    EXPECT_NEAR(out, 0.9, 1.5 * kFrame);
    EXPECT_NEAR(replaced, 0.92, kFrame);
    EXPECT_NEAR(second_sound, 0.92, kFrame);
    EXPECT_NEAR(back, 1.22, 1.5 * kFrame);
    EXPECT_EQ(t.Played("audio_clip_block_appear"), 2);

    EXPECT_FALSE(old[1]);
    EXPECT_EQ(t.PieceIn(1), nullptr) << "an empty slot stays empty";
    for (int s : {0, 2}) {
        SCOPED_TRACE(s);
        eng::Node* p = t.PieceIn(s);
        ASSERT_NE(p, nullptr);
        // One child means that the old piece has left the slot and that a single new one came in.
        EXPECT_EQ(t.Slot(s).child_count(), 1);
        EXPECT_TRUE(KindNameOf(p) == "single" || KindNameOf(p) == "domino-h") << KindNameOf(p);
        EXPECT_EQ(p->local_scale, (eng::Vec3{0.5f, 0.5f, 1}));
        EXPECT_EQ(p->anchored_position, (eng::Vec3{0, 0, 0}));
        EXPECT_TRUE(p->active_in_hierarchy());
        EXPECT_TRUE(p->get<Block>()->able);
        ExpectTint(*p, kOpaque);
    }
    // The board comes back up.
    for (const auto& c : t.h.board->BlockList) {
        // Empty cells were not dimmed above, so they have nothing to come back from.
        if (!c->isFilled) continue;
        EXPECT_EQ(c->block->image->color, kOpaque);
    }
}

TEST(TrayExchange, DrawsUniformlyOverTheFittingPoolEntries) {
    Tray t;
    t.SetBoard(kPairAndSingle);
    std::map<std::string, int> drawn;
    for (int round = 0; round < 150; ++round) {
        // Two pieces are exchanged in each of 150 rounds, giving the 300 draws that the share
        // below is divided by. The empty slot draws nothing.
        t.Deal({"square3", "", "square3"});
        t.gp().On_change_tray_blocks();
        // One second is past the swap at 0.92 s, so the slots already hold the new pieces when
        // they are counted.
        t.StepSeconds(1.0);
        for (int s : {0, 2})
            ++drawn[KindNameOf(t.PieceIn(s))];
    }
    ASSERT_EQ(drawn.size(), 2u);
    // The pool holds the single four times and the domino three times.
    const double single_share = drawn["single"] / 300.0;
    // Four entries of seven are about 0.571, so the share must lie between 0.471 and 0.671. With
    // 300 draws the standard deviation is about 0.029, which puts each bound some three and a half
    // deviations away.
    EXPECT_GT(single_share, 4.0 / 7 - 0.1);
    EXPECT_LT(single_share, 4.0 / 7 + 0.1);
}

TEST(TrayExchange, NothingFitsKeepsThePiecesSaysSoAndStillSlidesBack) {
    Tray t;
    t.SetBoard(kFull);
    t.Deal({"square3", "single", "square2"});
    // The pointers are compared afterwards, so the pieces must be the very same nodes, not new
    // ones of the same kinds.
    std::vector<eng::Node*> before = t.gp().TrayPieces();
    eng::LogCapture log;
    t.gp().On_change_tray_blocks();
    // Long enough for the whole timeline, whose slide back ends at about 1.22 s, so the tray must
    // be home and the exchange over.
    t.StepSeconds(1.5);
    EXPECT_TRUE(log.has_warning("no piece kind fits"));
    EXPECT_EQ(t.gp().TrayPieces(), before);
    EXPECT_EQ(t.Played("audio_clip_block_appear"), 2);
    EXPECT_FLOAT_EQ(t.gp().trayPlay.UI_TrayBLock->local_position().x, 0);
    EXPECT_FALSE(t.gp().ExchangingTray());
}

// --- out of moves ---------------------------------------------------------------------------

struct OutCase {
    // A board, the kinds in the three slots with an empty name for an empty slot, and whether the
    // check must end the game.
    const char* what;
    Rows board;
    std::vector<std::string_view> tray;
    bool over;
};

// Writes the tray after the case's name, with a dash for an empty slot, so a failure shows what
// was dealt.
void PrintTo(const OutCase& c, std::ostream* os) {
    *os << c.what << " (tray";
    for (auto k : c.tray)
        *os << ' ' << (k.empty() ? "-" : k);
    *os << ")";
}

class OutOfMoves : public ::testing::TestWithParam<OutCase> {};

TEST_P(OutOfMoves, GameEndsOnlyWhenNoPieceInTheTrayFitsAnywhere) {
    Tray t;
    t.SetBoard(GetParam().board);
    t.Deal(GetParam().tray);
    // Called directly, without a move before it, so the result depends on just the board and the
    // tray set above.
    t.gp().CheckForRestObjectPlacing();
    EXPECT_EQ(t.GameOverStarted(), GetParam().over);
    EXPECT_EQ(t.gp().gameOver.GameOverCount, GetParam().over ? 1 : 0);
}

// One fitting piece in any slot keeps the game going, as with the single in the last slot and its
// one free cell. Empty slots do not count as fitting: a lone 3 x 3 square on the striped board
// ends it. A tray with no pieces at all does not, even on a full board.
INSTANTIATE_TEST_SUITE_P(
    Trays, OutOfMoves,
    ::testing::Values(OutCase{"last_slot_fits_only_at_the_last_cell",
                              kAllButLast,
                              {"square3", "square2", "single"},
                              false},
                      OutCase{"single_on_full_but_one", kAllButLast, {"", "single", ""}, false},
                      OutCase{"only_bigger_pieces_on_full_but_one",
                              kAllButLast,
                              {"domino-h", "square2", "square3"},
                              true},
                      OutCase{"one_misfit_and_two_empty_slots",
                              {"..#..#..", "..#..#..", "..#..#..", "..#..#..", "..#..#..",
                               "..#..#..", "..#..#..", ""},
                              {"", "square3", ""},
                              true},
                      OutCase{"corner_fits_its_hole_only",
                              {"########", "########", "#.######", "#..#####", "########",
                               "########", "########", "########"},
                              {"square3", "corner-bl", "square2"},
                              false},
                      OutCase{"empty_tray_never_ends_it", kFull, {"", "", ""}, false},
                      OutCase{"empty_board", {}, {"square3", "square3", "square3"}, false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(GameOver, DimsPlaysWaitsThenCountsTheScoreUp) {
    Tray t;
    GamePlay& gp = t.gp();
    t.SetBoard(kAllButLast);
    t.Deal({"square2", "", ""});
    // Set directly, so the expected totals do not depend on how moves are scored.
    gp.scoring.Score = 25;
    ASSERT_TRUE(Entity::IsPlaying);

    const double t0 = t.engine.time();
    gp.CheckForRestObjectPlacing();
    // The flag and the sound are checked before any step: both belong to the call itself, not to
    // the routine that follows.
    EXPECT_TRUE(Entity::IsSelectingReward);
    EXPECT_EQ(t.Played("audio_clip_game_over"), 1);
    double cleared = -1;
    // Stepped frame by frame to catch when the flag drops, and run a little past the expected 1.9
    // s, by which time the dimming must also be done.
    while (t.engine.time() - t0 < 2.1) {
        t.Step();
        if (cleared < 0 && !Entity::IsSelectingReward) cleared = t.engine.time() - t0;
    }
    // No best yet, so no offer: 1.3 s of the dimmed board, then the (unopened) popup's 0.6 s.
    EXPECT_NEAR(cleared, 1.9, 2 * kFrame);
    // Every filled cell has been dimmed (each after its own short delay).
    for (const auto& c : t.h.board->BlockList) {
        // The one free cell at the bottom right is left out; the other 63 must all be at half
        // alpha.
        if (!c->isFilled) continue;
        EXPECT_EQ(c->block->image->color, kHalf);
    }
    EXPECT_FALSE(Entity::IsPlaying);

    // Gives the displayed score time to count up to its end. With no earlier best, 25 becomes the
    // latest score and the classic mode's best, both in memory and in the preferences.
    t.StepSeconds(3);
    EXPECT_EQ(gp.scoring.txtScore_Main_Layer->text->text, "25");
    EXPECT_EQ(t.prefs().get_int(PrefKeys::latest), 25);
    EXPECT_EQ(t.prefs().get_int(PrefKeys::bestscore(GameMode::classic)), 25);
    EXPECT_EQ(gp.scoring.BestScore, 25);
    // The sequence reports itself finished, but its count stays at 1: it records the game over
    // that happened, not one in progress.
    EXPECT_FALSE(t.GameOverStarted());
    EXPECT_EQ(gp.gameOver.GameOverCount, 1);
    EXPECT_EQ(gp.TrayPieces().size(), 1u) << "the end screen leaves the tray as it was";
}

TEST(GameOver, ClosingTheContinuePopupClearsTheFlagOnceItHasClosed) {
    Tray t;
    t.SetBoard(kPairAndSingle);
    Entity::IsSelectingReward = true;
    // The baseline is taken before the close starts its work, so the comparison at the end shows
    // that no routine is left running.
    const int routines = t.engine.routines().running_count();
    t.gp().CloseContinuePop();
    // The popup takes 0.6 s to close, so the two reads at 0.55 s and 0.65 s stand on either side
    // of that moment.
    t.StepSeconds(0.55);
    EXPECT_TRUE(Entity::IsSelectingReward);
    t.StepSeconds(0.1);
    EXPECT_FALSE(Entity::IsSelectingReward);
    EXPECT_EQ(t.engine.routines().running_count(), routines);
    // Closing the popup is not the end of the game: play is still on and the three pieces remain.
    EXPECT_TRUE(Entity::IsPlaying);
    EXPECT_EQ(t.gp().TrayPieces().size(), 3u);
}

}  // namespace
}  // namespace tess
