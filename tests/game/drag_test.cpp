// The player's hand, driven through real pointer events in screen pixels: picking a piece up,
// the cancel zones, drops that miss and drops that land, the first-move achievement, and the
// preview under the held piece.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "game/build/scene_designer.h"
#include "game/records/pref_keys.h"
#include "game/services/gpgs_ids.h"
#include "game_fixture.h"

namespace tess {
namespace {

using test::GameScene;
using test::GameSceneSetup;

constexpr eng::Color kOpaque{1, 1, 1, 1};
constexpr eng::Color kClear{0, 0, 0, 0};
constexpr eng::Color kHalf{1, 1, 1, 0.5f};

const BlockData& Cell(int r, int c) {
    return *FindCell(r, c);
}
eng::Color ColorOf(int r, int c) {
    return Cell(r, c).block->image->color;
}

// A known tray in the hand's reach.
struct Hand : test::DealtTray {
    explicit Hand(const std::vector<std::string_view>& kinds = {"line3-h", "single", "square2"},
                  const GameSceneSetup& setup = {})
        : DealtTray(kinds, setup) {}
    eng::Vec2 Press(int s) {
        eng::Vec2 px = ScreenOf(Slot(s));
        engine.input().pointer_down(px);
        Step();
        return px;
    }
    void MoveTo(eng::Vec2 px) {
        engine.input().pointer_move(px);
        Step();
    }
    // A finger position that holds the anchor below the board and away from the cancel zones.
    eng::Vec2 OffBoard(int s) {
        eng::Vec2 px = ScreenOf(Slot(s));
        return {px.x, px.y + 60};
    }
};

void ExpectInSlot(Hand& hand, int s, eng::Node* piece) {
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->parent(), &hand.Slot(s));
    EXPECT_EQ(piece->local_scale, (eng::Vec3{0.5f, 0.5f, 1}));
    EXPECT_EQ(piece->anchored_position, (eng::Vec3{0, 0, 0}));
    EXPECT_EQ(piece->pivot, (eng::Vec2{0.5f, 0.5f}));
    EXPECT_FALSE(piece->sorting && piece->sorting->enabled);
    EXPECT_EQ(piece->find_child("blocksContainer")->local_scale,
              (eng::Vec3{Layout::kTrayContainerScale, Layout::kTrayContainerScale, 1}));
    EXPECT_FALSE(hand.gp().hand.SelectedObject);
}

int HintCount() {
    int n = 0;
    for (const auto& c : BlockManager::instance->BlockList)
        n += c->isHint;
    return n;
}

// --- picking up -----------------------------------------------------------------------------

TEST(HandPickUp, PressOnASlotLiftsItsPieceAboveEverythingUnderTheFinger) {
    Hand hand;
    eng::Node* piece = hand.PieceIn(1);
    eng::Vec2 px = hand.Press(1);

    ASSERT_EQ(hand.gp().hand.SelectedObject.get(), piece);
    EXPECT_EQ(piece->local_scale, (eng::Vec3{0.9f, 0.9f, 0.9f}));
    EXPECT_EQ(piece->find_child("blocksContainer")->local_scale, (eng::Vec3{1, 1, 1}));
    EXPECT_EQ(piece->pivot, (eng::Vec2{0.5f, 0}));
    ASSERT_TRUE(piece->sorting);
    EXPECT_TRUE(piece->sorting->enabled);

    // Drawn last: nothing outside the piece comes after its first entry.
    std::vector<eng::DrawEntry> order;
    hand.engine.scene().collect_draw_order(order);
    std::size_t first = order.size();
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i].node == piece) first = i;
    ASSERT_LT(first, order.size());
    for (std::size_t i = first; i < order.size(); ++i)
        EXPECT_TRUE(order[i].node == piece || order[i].node->is_descendant_of(piece))
            << order[i].node->name;

    // Its pivot rides half a world unit above the finger, press and drag alike.
    for (eng::Vec2 at : {px, eng::Vec2{px.x - 150, px.y - 400}, eng::Vec2{px.x + 90, px.y - 550}}) {
        if (at.x != px.x) hand.MoveTo(at);
        eng::Vec2 f = hand.engine.scene().screen_to_world(at);
        EXPECT_NEAR(piece->world_position().x, f.x, 1e-4);
        EXPECT_NEAR(piece->world_position().y, f.y + 0.5f, 1e-4);
    }
}

TEST(HandPickUp, DimmedPieceStaysInItsSlot) {
    Hand hand({"square3", "single", ""});
    hand.SetBoard(
        {"..#..#..", "..#..#..", "..#..#..", "..#..#..", "..#..#..", "..#..#..", "..#..#..", ""});
    hand.gp().CheckTray();
    eng::Node* square = hand.PieceIn(0);
    ASSERT_FALSE(square->get<Block>()->able);

    eng::Vec2 px = hand.Press(0);
    EXPECT_FALSE(hand.gp().hand.SelectedObject);
    hand.MoveTo({px.x, px.y - 300});
    hand.Release({px.x, px.y - 300});
    ExpectInSlot(hand, 0, square);
    EXPECT_EQ(hand.Played("audio_clip_block_lay"), 0);
}

TEST(HandPickUp, PressOutsideTheSlotsPicksNothing) {
    Hand hand;
    eng::Vec2 board = hand.ScreenOf(*Cell(3, 3).block);
    hand.engine.input().pointer_down(board);
    hand.Step();
    EXPECT_FALSE(hand.gp().hand.SelectedObject);
    hand.Release(board);
    for (int s = 0; s < 3; ++s)
        ExpectInSlot(hand, s, hand.PieceIn(s));
}

// A press and release with no drag in between never places a piece: wherever on a slot the finger
// lands, the held piece's anchor stays below the board. Every kind, every slot, a grid of points
// over each slot, on the reference screen and on taller ones, where a world unit spans more canvas.
TEST(HandPickUp, ATapAnywhereOnASlotNeverPlacesItsPiece) {
    const std::pair<int, int> screens[] = {{720, 1280}, {1080, 2340}, {720, 1760}};
    for (const auto& screen : screens) {
        const int w = screen.first, h = screen.second;  // named, so the lambda below can take them
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Hand hand({},
                  {.before_build = [w, h](eng::Engine& e) { e.scene().set_screen_size(w, h); }});
        eng::Scene& scene = hand.engine.scene();
        const int kinds = static_cast<int>(hand.h.tray->blockList.size());
        int taps = 0;
        for (int kind = 0; kind < kinds; ++kind) {
            hand.Deal({PieceKinds()[static_cast<std::size_t>(kind)].name,
                       PieceKinds()[static_cast<std::size_t>(kind)].name,
                       PieceKinds()[static_cast<std::size_t>(kind)].name});
            for (int s = 0; s < 3; ++s) {
                eng::Node& slot = hand.Slot(s);
                const eng::Affine m = slot.world_matrix();
                const eng::Vec2 lo = slot.rect_min(), hi = slot.rect_max();
                for (int i = 0; i <= 4; ++i)
                    for (int j = 0; j <= 6; ++j) {
                        const eng::Vec2 local{lo.x + 0.5f + (hi.x - lo.x - 1) * i / 4.0f,
                                              lo.y + 0.5f + (hi.y - lo.y - 1) * j / 6.0f};
                        const eng::Vec2 px = scene.world_to_screen(m.apply(local));
                        hand.engine.input().pointer_down(px);
                        hand.Step();
                        ASSERT_EQ(hand.gp().hand.SelectedObject.get(), hand.PieceIn(s))
                            << test::KindNameOf(hand.PieceIn(s)) << " lifts";
                        hand.Release(px);
                        ++taps;
                        ASSERT_EQ(hand.gp().scoring.TotalMoves, 0)
                            << test::KindNameOf(hand.PieceIn(s)) << " in slot " << s << " at (" << i
                            << ", " << j << ") of the slot";
                        ExpectInSlot(hand, s, hand.PieceIn(s));
                    }
            }
        }
        EXPECT_EQ(taps, kinds * 3 * 35);
        for (const auto& c : hand.h.board->BlockList)
            EXPECT_FALSE(c->isFilled);
        EXPECT_EQ(hand.Played("audio_clip_block_lay"), 0);
    }
}

// --- sending it back ------------------------------------------------------------------------

class CancelZone : public ::testing::TestWithParam<const char*> {};

TEST_P(CancelZone, FingerInTheZoneSendsThePieceHomeAndClearsThePreview) {
    Hand hand;
    eng::Node* piece = hand.PieceIn(0);
    hand.HoldOver(0, 4, 2);
    ASSERT_EQ(HintCount(), 3) << "the preview shows before the zone is reached";

    eng::Node* zone = hand.engine.scene().find(GetParam());
    ASSERT_NE(zone, nullptr);
    eng::Vec2 px = hand.ScreenOf(*zone);
    hand.MoveTo(px);
    ExpectInSlot(hand, 0, piece);
    EXPECT_EQ(HintCount(), 0);
    EXPECT_EQ(ColorOf(4, 2), kClear);

    hand.Release(px);
    hand.StepSeconds(0.5);
    ExpectInSlot(hand, 0, piece);
    EXPECT_EQ(hand.gp().scoring.TotalMoves, 0);
    EXPECT_FALSE(Cell(4, 2).isFilled);
}

INSTANTIATE_TEST_SUITE_P(Zones, CancelZone,
                         ::testing::Values("DragCancel_Top", "DragCancel_Bottom"));

// A tall piece still reaches up over the board while the finger is already down in the bottom
// zone: the finger decides, not the blocks.
TEST(CancelZoneUnderTheFinger, WinsOverAPieceStillOverTheBoard) {
    Hand hand({"line5-v", "", ""});
    eng::Node* piece = hand.PieceIn(0);
    eng::Vec2 finger = hand.HoldOver(0, 7, 3);
    ASSERT_EQ(HintCount(), 5);

    // Straight down until the finger is in the zone; the piece's top block is then over row 7.
    eng::Scene& scene = hand.engine.scene();
    const eng::Node* top = piece->find_child("blocksContainer")->first_child();
    eng::Vec2 next = finger;
    while (true) {
        const eng::Node* zone = scene.probe_collider(scene.screen_to_world(next));
        if (zone && zone->name == "DragCancel_Bottom") break;
        next.y += 1;
        ASSERT_LT(next.y, 1280) << "no cancel zone below the tray";
    }
    const eng::Vec2 down{next.x - finger.x, next.y - finger.y};
    const eng::Vec2 top_then = hand.ScreenOf(*top) + down;
    ASSERT_EQ(scene.probe_collider(scene.screen_to_world(top_then)), Cell(7, 3).block)
        << "the piece would still reach over the board";

    hand.MoveTo(next);
    ExpectInSlot(hand, 0, piece);
    EXPECT_EQ(HintCount(), 0);
    EXPECT_EQ(ColorOf(3, 3), kClear);
    hand.Release(next);
    EXPECT_EQ(hand.gp().scoring.TotalMoves, 0);
    EXPECT_EQ(hand.Played("audio_clip_block_lay"), 0);
}

TEST(HandDrop, MissReturnsThePieceAndLeavesTheBoard) {
    struct Miss {
        const char* what;
        int row, column;
    };
    // The line of three, anchored on its left block.
    for (Miss m : {Miss{"overlaps a filled cell", 3, 2}, Miss{"hangs off the right edge", 3, 6},
                   Miss{"anchor on a filled cell", 3, 4}}) {
        SCOPED_TRACE(m.what);
        Hand hand;
        hand.SetBoard({"", "", "", "....#...", "", "", "", ""});
        eng::Node* piece = hand.PieceIn(0);
        hand.Release(hand.HoldOver(0, m.row, m.column));
        hand.StepSeconds(0.5);
        ExpectInSlot(hand, 0, piece);
        int filled = 0;
        for (const auto& c : hand.h.board->BlockList)
            filled += c->isFilled;
        EXPECT_EQ(filled, 1);
        EXPECT_EQ(ColorOf(3, 4), kOpaque);
        EXPECT_EQ(ColorOf(m.row, m.column), m.column == 4 ? kOpaque : kClear);
        EXPECT_EQ(hand.gp().scoring.TotalMoves, 0);
        EXPECT_EQ(hand.Played("audio_clip_block_lay"), 0);
    }
}

// Switching away with the piece over a place where it fits: the pause, then the release the
// desktop makes of the lost press, as it queues them. The piece goes home as a miss would; the
// piece can be lifted again after the return.
TEST(HandDrop, LosingFocusWhileHoldingSendsThePieceHomeInsteadOfPlacingIt) {
    Hand hand;
    eng::Node* piece = hand.PieceIn(0);
    const eng::Vec2 finger = hand.HoldOver(0, 4, 2);
    ASSERT_EQ(HintCount(), 3) << "it would fit here";
    hand.engine.input().application_pause(true);
    hand.Release(finger);
    hand.StepSeconds(0.5);
    ExpectInSlot(hand, 0, piece);
    EXPECT_EQ(HintCount(), 0);
    for (const auto& c : hand.h.board->BlockList) {
        EXPECT_FALSE(c->isFilled);
        EXPECT_EQ(c->block->image->color, kClear);
    }
    EXPECT_EQ(hand.gp().scoring.TotalMoves, 0);
    EXPECT_EQ(hand.Played("audio_clip_block_lay"), 0);

    hand.engine.input().application_pause(false);
    hand.Step();
    hand.Release(hand.HoldOver(0, 4, 2));
    hand.WaitForPlacement();
    EXPECT_TRUE(Cell(4, 2).isFilled) << "back in the game, the same piece places";
    EXPECT_EQ(hand.gp().scoring.TotalMoves, 1);
}

// --- drops that land ------------------------------------------------------------------------

// Row 0 lacks its three right-hand cells; below it columns 1, 4 and 6 are filled down to row 6,
// so no 3 x 3 square fits before or after the row clears.
const std::vector<std::string> kRowAndPosts = {
    "#####...", ".#..#.#.", ".#..#.#.", ".#..#.#.", ".#..#.#.", ".#..#.#.", ".#..#.#.", "........",
};

TEST(HandDrop, LandingFillsTheCellsThenClearsThenDealsChecksAndCounts) {
    Hand hand({"line3-h", "single", "square3"});
    hand.SetBoard(kRowAndPosts);
    hand.Release(hand.HoldOver(0, 0, 5));

    // The release frame: the piece is gone, its cells are filled and opaque, the lay sounds.
    EXPECT_EQ(hand.PieceIn(0), nullptr);
    EXPECT_FALSE(hand.gp().hand.SelectedObject);
    for (int c = 5; c < 8; ++c) {
        EXPECT_TRUE(Cell(0, c).isFilled) << c;
        EXPECT_EQ(ColorOf(0, c), kOpaque) << c;
    }
    EXPECT_EQ(hand.Played("audio_clip_block_lay"), 1);
    EXPECT_EQ(hand.gp().scoring.TotalMoves, 0) << "the move counts once its clear is over";

    hand.WaitForPlacement();
    for (int c = 0; c < 8; ++c)
        EXPECT_FALSE(Cell(0, c).isFilled) << c;
    EXPECT_EQ(hand.gp().scoring.TotalMoves, 1);
    EXPECT_EQ(hand.gp().scoring.Score, 10);
    // Two pieces left: no deal. The tray check has dimmed the square, which fits nowhere.
    EXPECT_EQ(hand.PieceIn(0), nullptr);
    const Block* square = hand.PieceIn(2)->get<Block>();
    EXPECT_FALSE(square->able);
    for (const auto& img : hand.PieceIn(2)->find_child("blocksContainer")->children())
        EXPECT_EQ(img->image->color, kHalf);
    EXPECT_TRUE(hand.PieceIn(1)->get<Block>()->able);
    EXPECT_FALSE(hand.gp().LoadingGameOver()) << "the single still fits";
}

TEST(HandDrop, LastPieceDealsThenTheNewTrayIsCheckedThenTheGameEnds) {
    Hand hand({"", "single", ""});
    hand.SetBoard(kRowAndPosts);
    hand.h.tray->ProbabilityPool = {
        test::Kind("square3")};  // the next deal is three squares, none fits
    hand.Release(hand.HoldOver(1, 7, 0));
    hand.WaitForPlacement();

    ASSERT_EQ(hand.gp().TrayPieces().size(), 3u);
    for (eng::Node* p : hand.gp().TrayPieces()) {
        EXPECT_EQ(test::KindNameOf(p), "square3");
        EXPECT_FALSE(p->get<Block>()->able);
    }
    EXPECT_TRUE(hand.gp().LoadingGameOver());
    EXPECT_EQ(hand.gp().gameOver.GameOverCount, 1);
    EXPECT_EQ(hand.gp().scoring.TotalMoves, 1);
    EXPECT_EQ(hand.gp().scoring.Score, 1);
}

TEST(HandDrop, FirstMoveIsReportedOncePerInstallation) {
    auto first_move_reports = [](Hand& hand) {
        int n = 0;
        for (const auto& p : hand.services().progress)
            n += p.achievement == GPGSIds::achievement_first_move;
        return n;
    };
    {
        Hand hand({"single", "single", "single"});
        hand.Release(hand.HoldOver(0, 2, 2));
        hand.WaitForPlacement();
        hand.Release(hand.HoldOver(1, 5, 5));
        hand.WaitForPlacement();
        EXPECT_EQ(hand.gp().scoring.TotalMoves, 2);
        EXPECT_EQ(first_move_reports(hand), 1);
        EXPECT_EQ(hand.prefs().get_int(PrefKeys::Achievement_first_move), 10);
    }
    {
        Hand hand({"single", "single", "single"}, {.before_build = [](eng::Engine&) {
                      tess::seams().prefs().set_int(PrefKeys::Achievement_first_move, 10);
                  }});
        hand.Release(hand.HoldOver(0, 2, 2));
        hand.WaitForPlacement();
        EXPECT_EQ(hand.gp().scoring.TotalMoves, 1);
        EXPECT_EQ(first_move_reports(hand), 0) << "reported from this installation before";
    }
}

// A quick hand drops the next piece while the last one's lines are still clearing.
class QuickSecondDrop : public ::testing::TestWithParam<UpcomingBlockFillMode> {};

TEST_P(QuickSecondDrop, LinesStillClearingCountOnceAndTheTrayStaysWhole) {
    Hand hand({"slab-wide", "single", "square2"}, {.scene = {.fill_mode = GetParam()}});
    hand.SetBoard({"#####...", "#####...", "", "", "", "", "", ""});
    hand.Release(hand.HoldOver(0, 1, 5));  // the slab by its lower left block
    ASSERT_EQ(hand.engine.routines().running_count("CheckForRowColumn"), 1);
    hand.Release(hand.HoldOver(1, 5, 0));
    ASSERT_TRUE(Cell(1, 7).isFilled) << "the second drop lands while row 1 waits its turn";
    hand.WaitForPlacement();
    for (int guard = 0; guard < 600 && hand.engine.routines().running_count("UpdateScore") > 0;
         ++guard)
        hand.Step();

    EXPECT_EQ(hand.gp().scoring.Score, 30 + 1) << "two rows, then one block";
    EXPECT_EQ(hand.gp().scoring.TotalMoves, 2);
    EXPECT_TRUE(Cell(5, 0).isFilled);
    for (int c = 0; c < 8; ++c)
        EXPECT_FALSE(Cell(0, c).isFilled || Cell(1, c).isFilled) << c;
    const std::size_t left = GetParam() == UpcomingBlockFillMode::AddNewOnAnyUse ? 3 : 1;
    EXPECT_EQ(hand.gp().TrayPieces().size(), left);
}

INSTANTIATE_TEST_SUITE_P(FillModes, QuickSecondDrop,
                         ::testing::Values(UpcomingBlockFillMode::AddNewOnAllEmpty,
                                           UpcomingBlockFillMode::AddNewOnAnyUse),
                         [](const auto& info) {
                             return info.param == UpcomingBlockFillMode::AddNewOnAnyUse
                                        ? "AddNewOnAnyUse"
                                        : "AddNewOnAllEmpty";
                         });

// --- the preview under the held piece -------------------------------------------------------

TEST(HandPreview, FollowsTheAnchorAndSkipsTheLastCellWhenComingBack) {
    Hand hand;
    eng::Vec2 a = hand.HoldOver(0, 4, 2);
    auto hinted = [](int r, int c0) {
        for (int c = c0; c < c0 + 3; ++c)
            if (!Cell(r, c).isHint || ColorOf(r, c) != kHalf) return false;
        return HintCount() == 3;
    };
    EXPECT_TRUE(hinted(4, 2));

    // Another cell replaces the preview.
    float pitch = hand.ScreenOf(*Cell(0, 1).block).x - hand.ScreenOf(*Cell(0, 0).block).x;
    hand.MoveTo({a.x + pitch, a.y});
    EXPECT_TRUE(hinted(4, 3));
    EXPECT_EQ(ColorOf(4, 2), kClear);

    // Off the board and back onto the same cell: no preview until another cell.
    hand.MoveTo(hand.OffBoard(0));
    EXPECT_EQ(HintCount(), 0);
    hand.MoveTo({a.x + pitch, a.y});
    EXPECT_EQ(HintCount(), 0);
    EXPECT_EQ(ColorOf(4, 3), kClear);
    hand.MoveTo(a);
    EXPECT_TRUE(hinted(4, 2));
    hand.MoveTo({a.x + pitch, a.y});
    EXPECT_TRUE(hinted(4, 3));

    // Letting go over the board ends the preview: what is filled is opaque, the rest clear.
    hand.Release({a.x + pitch, a.y});
    EXPECT_EQ(HintCount(), 0);
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(ColorOf(4, c), c >= 3 && c < 6 ? kOpaque : kClear) << c;
}

struct PreviewCase {
    const char* what;
    std::vector<std::string> board;
    std::string_view kind;
    int row, column;
    std::vector<std::pair<int, int>> hinted;
    std::vector<int> rows, columns;  // lines the drop would complete
};

void PrintTo(const PreviewCase& c, std::ostream* os) {
    *os << c.what << " (" << c.kind << " at " << c.row << "," << c.column << ")";
}

class Preview : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(Preview, MarksTheCellsAndTheLinesADropWouldCompleteAndResetUndoesIt) {
    const PreviewCase& p = GetParam();
    Hand hand({p.kind});
    GamePlay& gp = hand.gp();
    hand.SetBoard(p.board);
    gp.hand.SelectedObject = hand.PieceIn(0)->ref();

    // A preview elsewhere first: the next one replaces it.
    gp.CheckForHintBlocks(Cell(6, 0).block);
    ASSERT_TRUE(Cell(6, 0).isHint);
    gp.CheckForHintBlocks(Cell(p.row, p.column).block);

    auto in = [](const auto& list, auto v) {
        return std::find(list.begin(), list.end(), v) != list.end();
    };
    for (const auto& c : hand.h.board->BlockList) {
        SCOPED_TRACE("cell " + std::to_string(c->rowId) + "," + std::to_string(c->columnId));
        const bool hint = in(p.hinted, std::pair{c->rowId, c->columnId});
        const bool line = in(p.rows, c->rowId) || in(p.columns, c->columnId);
        EXPECT_EQ(c->isHint, hint);
        const eng::ImagePart& img = *c->block->image;
        EXPECT_EQ(img.sprite, line ? gp.hand.BlockImage2 : gp.hand.BlockImage1);
        EXPECT_EQ(img.color, line || c->isFilled ? kOpaque : hint ? kHalf : kClear);
    }
    EXPECT_EQ(gp.hand.hintBlockData.size(), p.hinted.size());

    gp.ResetBlockColor();
    EXPECT_EQ(HintCount(), 0);
    EXPECT_TRUE(gp.hand.hintBlockData.empty());
    EXPECT_TRUE(gp.hand.hintColorBlocks.empty());
    for (const auto& c : hand.h.board->BlockList) {
        EXPECT_EQ(c->block->image->sprite, gp.hand.BlockImage1);
        EXPECT_EQ(c->block->image->color, c->isFilled ? kOpaque : kClear);
    }
}

const std::vector<std::string> kRow2Gap = {"", "", "##...###", "", "", "", "", ""};
const std::vector<std::string> kRow2AndColumn3 = {"...#", "...#", "##...###", "...#",
                                                  "...#", "...#", "...#",     "...#"};

INSTANTIATE_TEST_SUITE_P(
    Drops, Preview,
    ::testing::Values(
        PreviewCase{"empty_board", {}, "line3-h", 2, 2, {{2, 2}, {2, 3}, {2, 4}}, {}, {}},
        PreviewCase{"one_block_off_the_right_edge", {}, "line3-h", 2, 6, {}, {}, {}},
        PreviewCase{"one_block_off_the_top", {}, "domino-v", 0, 0, {}, {}, {}},
        PreviewCase{"anchor_on_a_filled_cell", {"", "", "..#"}, "line3-h", 2, 2, {}, {}, {}},
        PreviewCase{"overlaps_a_filled_cell", {"", "", "....#"}, "line3-h", 2, 2, {}, {}, {}},
        PreviewCase{
            "completes_a_row", kRow2Gap, "line3-h", 2, 2, {{2, 2}, {2, 3}, {2, 4}}, {2}, {}},
        PreviewCase{"completes_a_row_and_a_column",
                    kRow2AndColumn3,
                    "line3-h",
                    2,
                    2,
                    {{2, 2}, {2, 3}, {2, 4}},
                    {2},
                    {3}},
        PreviewCase{"single_completes_the_crossing",
                    {"...#", "...#", "###.####", "...#", "...#", "...#", "...#", "...#"},
                    "single",
                    2,
                    3,
                    {{2, 3}},
                    {2},
                    {3}}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace tess
