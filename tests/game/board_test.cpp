// The board: building the grid from the scene's cells, cell names, lookups, the placement test
// (both the held-piece and the passed-piece form) and a piece's scale reset.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bot/autoplay.h"
#include "game/play/game_play.h"
#include "game/rules/block.h"
#include "game/rules/board_rules.h"
#include "game_fixture.h"

namespace tess {
namespace {

using test::GameScene;
using test::GameSceneSetup;
using Offsets = std::vector<BlockShapeDetails>;

// Row first, then column: CellName(3, 5) is "Block_3_5". The same helper finds the scene's cells
// and names the extra nodes the tests create, so the order here has to match what ParseCellName
// reads.
std::string CellName(int r, int c) {
    return "Block_" + std::to_string(r) + "_" + std::to_string(c);
}

const eng::Color kClear{0, 0, 0, 0};

// --- building the grid ----------------------------------------------------------------------

TEST(BoardBuild, FirstFrameGivesEveryCellAnEmptyRecordAndClearsItsImage) {
    // Holding back the first frame leaves the grid unbuilt, so the test can dirty the images
    // before the build reads the scene.
    GameScene game({.first_frame = false});
    eng::Node& board = game.boardNode();
    EXPECT_TRUE(game.h.board->BlockList.empty()) << "the grid is built on the first frame";
    for (const auto& c : board.children())
        if (c->image) c->image->color = {0.3f, 0.4f, 0.5f, 1};  // as a finished game leaves them

    // The build happens in this frame. The dirtied colours make the kClear check below show that
    // the build wrote each image, not that it was clear to begin with.
    game.Step();
    const auto& list = game.h.board->BlockList;
    ASSERT_EQ(list.size(), 64u);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            SCOPED_TRACE(CellName(r, c));
            const BlockData* d = FindCell(r, c);
            ASSERT_NE(d, nullptr);
            // Ids run row by row: row 2, column 3 is 2 * 8 + 3 = 19.
            EXPECT_EQ(d->blockId, r * 8 + c);
            EXPECT_EQ(d->rowId, r);
            EXPECT_EQ(d->columnId, c);
            EXPECT_FALSE(d->isFilled);
            EXPECT_FALSE(d->isHint);
            // Compares node pointers, not names: the record has to point at the board's own child.
            ASSERT_EQ(d->block, board.find_child(CellName(r, c)));
            EXPECT_EQ(d->block->image->color, kClear);
        }
}

// The scene asks for ten by ten and even has cells named for three positions past the eighth row
// or column. The lookups of those still come back empty, so it is the size that shuts them out and
// not a missing node.
TEST(BoardBuild, SceneSizeOfTenIsOverriddenToEight) {
    GameScene game({.first_frame = false});
    eng::Node& board = game.boardNode();
    game.h.board->TotalRows = 10;
    game.h.board->TotalColumns = 10;
    for (auto [r, c] : {std::pair{8, 0}, {0, 8}, {9, 9}})
        board.add_child(CellName(r, c)).image.emplace();

    game.Step();
    EXPECT_EQ(game.h.board->TotalRows, 8);
    EXPECT_EQ(game.h.board->TotalColumns, 8);
    EXPECT_EQ(game.h.board->BlockList.size(), 64u);
    EXPECT_EQ(FindCell(8, 0), nullptr);
    EXPECT_EQ(FindCell(0, 8), nullptr);
    EXPECT_EQ(FindCell(9, 9), nullptr);
    // 7 * 8 + 7 = 63. An id worked out with the scene's width of ten would be 77.
    EXPECT_EQ(FindCell(7, 7)->blockId, 63);
}

TEST(BoardBuild, MissingCellIsSkippedAndCountsAsBlocked) {
    GameScene game({.first_frame = false});
    eng::Node& board = game.boardNode();
    // Only direct children of the board are cells: one moved one level down, one renamed.
    eng::Node* moved = board.find_child(CellName(2, 3));
    // The node keeps its name but becomes a grandchild of the board, so a search that went deeper
    // than direct children would still find it.
    moved->set_parent(board.find_child(CellName(0, 0)));
    board.find_child(CellName(5, 6))->name = "Spare";

    game.Step();
    EXPECT_EQ(game.h.board->BlockList.size(), 62u);
    EXPECT_EQ(FindCell(2, 3), nullptr);
    EXPECT_EQ(FindCell(5, 6), nullptr);
    // Position gives 20. Numbering the cells as they are found would give 19 here, because (2, 3)
    // just before it is missing.
    EXPECT_EQ(FindCell(2, 4)->blockId, 2 * 8 + 4) << "ids follow the position, not the count";

    // Even a shape with no offsets needs its anchor to be a cell, so the gap at (2, 3) refuses it.
    EXPECT_FALSE(ShapeFitsAt({}, 2, 3));
    EXPECT_FALSE(ShapeFitsOn({}, moved)) << "the name alone does not make a cell";
    // The anchors of these two are real cells. It is the second block that lands in a gap: (2, 2)
    // plus {0, 1} is (2, 3), and (4, 6) plus {1, 0} is (5, 6).
    EXPECT_FALSE(ShapeFitsAt({{0, 0}, {0, 1}}, 2, 2));
    EXPECT_FALSE(ShapeFitsAt({{0, 0}, {1, 0}}, 4, 6));
    EXPECT_TRUE(ShapeFitsAt({{0, 0}, {0, 1}}, 2, 4));
}

TEST(BoardBuild, RebuildReplacesEveryRecordWithAFreshEmptyOne) {
    GameScene game;
    BlockManager& board = *game.h.board;
    for (const auto& rec : board.BlockList) {
        // Flags are spread by id, so some records are filled, some hinted, some both (0 and 15)
        // and many neither. The rebuild has to reset each combination.
        rec->isFilled = rec->blockId % 3 == 0;
        rec->isHint = rec->blockId % 5 == 0;
        rec->block->image->color = {1, 1, 1, 1};
    }
    // Copies the shared pointers, which keeps the old records alive past the rebuild. That also
    // keeps their addresses in use, so a fresh record cannot land on an old one's address and
    // spoil the pointer comparison below.
    std::vector<BlockRecord> old = board.BlockList;  // as a running clear or a preview holds them

    board.ReInitializeBlocks();
    ASSERT_EQ(board.BlockList.size(), 64u);
    for (std::size_t i = 0; i < old.size(); ++i) {
        const BlockRecord& fresh = board.BlockList[i];
        SCOPED_TRACE(CellName(fresh->rowId, fresh->columnId));
        EXPECT_EQ(fresh->blockId, fresh->rowId * 8 + fresh->columnId);
        EXPECT_FALSE(fresh->isFilled);
        EXPECT_FALSE(fresh->isHint);
        EXPECT_EQ(fresh->block->image->color, kClear);
        EXPECT_EQ(FindCellRecord(fresh->rowId, fresh->columnId), fresh);
        // Compares with the whole old list and not just the same index, so an old record reused at
        // another position would be caught too.
        for (const BlockRecord& o : old)
            EXPECT_NE(fresh, o) << "an old record is still on the board";
    }
    // The old records live on for whoever holds them, untouched.
    EXPECT_TRUE(old[0]->isFilled);
    // Ids 0 and 5 are multiples of 3 and 5 respectively, so these two were marked before the
    // rebuild and still are.
    EXPECT_TRUE(old[5]->isHint);
    // Cell (0, 0) was filled before the rebuild. The line fits there now, so the placement test
    // reads the fresh records.
    EXPECT_TRUE(ShapeFitsAt({{0, 0}, {0, 1}, {0, 2}}, 0, 0));
}

// --- cell names -----------------------------------------------------------------------------

struct ParseCase {
    const char* name;
    // Empty when the name is to be refused as a cell name.
    std::optional<std::pair<int, int>> cell;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase. It makes a failing case show its name instead of raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << '"' << c.name << '"';
}

class CellNameParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CellNameParse, ReadsRowAndColumnFromSecondAndThirdPart) {
    EXPECT_EQ(ParseCellName(GetParam().name), GetParam().cell) << '"' << GetParam().name << '"';
}

using RC = std::pair<int, int>;
// The first part may be anything, even empty, and parts after the third are ignored. Row and
// column must each be a whole number that fits an int. The board's size plays no part:
// "Block_12_40" is read as it stands. A -1 in either place is refused although -2 is read, so a
// parsed position can still be off the board and needs its own range check.
INSTANTIATE_TEST_SUITE_P(
    Names, CellNameParse,
    ::testing::Values(ParseCase{"Block_3_5", RC{3, 5}}, ParseCase{"Block_0_0", RC{0, 0}},
                      ParseCase{"Block_7_7", RC{7, 7}}, ParseCase{"Block_12_40", RC{12, 40}},
                      ParseCase{"Block_3_5_b", RC{3, 5}}, ParseCase{"Block_3_5_", RC{3, 5}},
                      ParseCase{"Tile_3_5", RC{3, 5}}, ParseCase{"_3_5", RC{3, 5}},
                      ParseCase{"Block_+3_5", RC{3, 5}}, ParseCase{"Block_-2_5", RC{-2, 5}},
                      ParseCase{"Block_3", std::nullopt}, ParseCase{"Block", std::nullopt},
                      ParseCase{"", std::nullopt}, ParseCase{"3_5", std::nullopt},
                      ParseCase{"Block_x_5", std::nullopt}, ParseCase{"Block_3_x", std::nullopt},
                      ParseCase{"Block_3x_5", std::nullopt}, ParseCase{"Block__3_5", std::nullopt},
                      ParseCase{"Block_3__5", std::nullopt}, ParseCase{"Block_3_", std::nullopt},
                      ParseCase{"Block_-1_5", std::nullopt}, ParseCase{"Block_3_-1", std::nullopt},
                      ParseCase{"Block_99999999999_1", std::nullopt}));

// --- lookups --------------------------------------------------------------------------------

struct LookupCase {
    int row, column;
    bool found;
};

void PrintTo(const LookupCase& c, std::ostream* os) {
    *os << "(" << c.row << ", " << c.column << ")";
}

class CellLookup : public ::testing::TestWithParam<LookupCase> {
  protected:
    // Built anew for each case, with its first frame run, so the grid is there when the test body
    // starts.
    GameScene game;
};

TEST_P(CellLookup, FindsTheRecordOfThatPositionOrNone) {
    const auto [row, column, found] = GetParam();
    const BlockData* d = FindCell(row, column);
    BlockRecord rec = FindCellRecord(row, column);
    ASSERT_EQ(d != nullptr, found);
    // Holds for misses as well: both forms must then be null.
    EXPECT_EQ(rec.get(), d);
    // Everything below reads through the record, so a miss has to stop here.
    if (!found) return;
    EXPECT_EQ(d->rowId, row);
    EXPECT_EQ(d->columnId, column);
    EXPECT_EQ(d->block->name, CellName(row, column));
}

// Both axes are tried one step outside each edge. The column needs its own check: with row * 8 +
// column alone, (0, 8) would give 8, which is the id of (1, 0).
INSTANTIATE_TEST_SUITE_P(Positions, CellLookup,
                         ::testing::Values(LookupCase{0, 0, true}, LookupCase{7, 7, true},
                                           LookupCase{3, 5, true}, LookupCase{7, 0, true},
                                           LookupCase{8, 0, false}, LookupCase{-1, 0, false},
                                           LookupCase{0, 8, false}, LookupCase{0, -1, false},
                                           LookupCase{8, 8, false}, LookupCase{100, 3, false}));

TEST(CellLookupOrder, FirstRecordOfAPositionWins) {
    GameScene game;
    BlockRecord first = FindCellRecord(3, 5);
    // A second record for (3, 5), unlike the real one in id and filled flag and with no node. It
    // goes at the end of the list, so the lookup has to keep the one found first.
    game.h.board->BlockList.push_back(std::make_shared<BlockData>(99, 3, 5, true, false, nullptr));
    EXPECT_EQ(FindCellRecord(3, 5), first);
    EXPECT_EQ(FindCell(3, 5), first.get());
}

TEST(CellLookupOrder, NoBoardFindsNothingAndFitsNowhere) {
    // An engine without a GameScene, so there is no board for these free functions to look in.
    eng::Engine engine;
    EXPECT_EQ(FindCell(0, 0), nullptr);
    EXPECT_EQ(FindCellRecord(0, 0), nullptr);
    EXPECT_FALSE(ShapeFitsAt({}, 0, 0));
    EXPECT_FALSE(ShapeFitsAnywhere({{0, 0}}));
}

// --- the placement test ---------------------------------------------------------------------

// The fit rule worked out on a plain grid of filled cells, cell by cell.
using Grid = std::array<std::array<bool, 8>, 8>;
// Deliberately shares nothing with the game's fit test, so the two can be checked against each
// other. It reads a plain array and knows nothing of hints, which is how previewed cells come to
// count as free.
bool CellByCellFits(const Grid& filled, const Offsets& offsets, int r, int c) {
    auto free = [&filled](int rr, int cc) {
        // The range checks must come before the lookup: && stops at the first false one, and a row
        // of -1 cast to size_t would index far outside the array.
        return rr >= 0 && rr < 8 && cc >= 0 && cc < 8 &&
               !filled[static_cast<std::size_t>(rr)][static_cast<std::size_t>(cc)];
    };
    // The anchor is tested by itself because a shape may have no offsets, and then this is the
    // whole rule.
    if (!free(r, c)) return false;
    for (const auto& o : offsets)
        if (!free(r + o.rowID, c + o.columnId)) return false;
    return true;
}

// A piece of our own making: the root with a Block, nothing else.
eng::Node& MakePiece(eng::Engine& engine, const Offsets& offsets) {
    // The node belongs to the scene, so the returned reference is good until the piece is
    // destroyed. The piece has no blocks container, which the fit tests do not need.
    eng::Node& piece = engine.scene().create("TestPiece");
    piece.add<Block>().ObjectDetails.objectBlocksids = offsets;
    return piece;
}

// The target the hand would drop on: the board's own cell, or a node of that name elsewhere
// for positions the board does not have.
eng::Node& TargetFor(GameScene& game, int r, int c) {
    // Asks the board first, so a position on the board gives the real cell. Off the board, (8, 0)
    // gives a loose node named "Block_8_0", whose name parses but has no record.
    if (eng::Node* cell = game.boardNode().find_child(CellName(r, c))) return *cell;
    return game.engine.scene().create(CellName(r, c));
}

// Offsets are row, then column, counted from the anchor, which is the first entry in each of these
// shapes.
const Offsets kLine3H{{0, 0}, {0, 1}, {0, 2}};
const Offsets kLine3V{{0, 0}, {1, 0}, {2, 0}};
const Offsets kCornerBR{{0, 0}, {1, -1}, {1, 0}};  // ".#" over "##": the anchor is top right
// The anchor is the single block on top, with three below it, so it needs a free column on both
// sides and a row underneath.
const Offsets kTeeUp{{0, 0}, {1, -1}, {1, 0}, {1, 1}};
// Reaches above its own anchor, which the other shapes here do not.
const Offsets kUpward{{0, 0}, {-1, 0}};
const Offsets kSquare3{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}};

struct FitCase {
    const char* what;
    Offsets offsets;
    RC anchor;
    // Positions in both lists must be on the board: the test writes through FindCell without
    // checking for null.
    std::vector<RC> filled;
    std::vector<RC> hints;
    bool fits;
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.what;
}

class PlacementTest : public ::testing::TestWithParam<FitCase> {
  protected:
    GameScene game;
};

// Four ways to ask the same question: by position, by target node, with the piece passed in, and
// with the piece taken from the hand. They have to agree, or a preview and a drop could be judged
// differently.
TEST_P(PlacementTest, EveryFormAnswersTheSame) {
    const FitCase& c = GetParam();
    for (auto [r, col] : c.filled)
        FindCell(r, col)->isFilled = true;
    for (auto [r, col] : c.hints)
        FindCell(r, col)->isHint = true;
    eng::Node& piece = MakePiece(game.engine, c.offsets);
    eng::Node& target = TargetFor(game, c.anchor.first, c.anchor.second);
    GamePlay& gp = *game.h.gamePlay;
    // CheckForEmptyBlocks is given just the target and takes the piece from here, so the hand must
    // be set before the calls.
    gp.hand.SelectedObject = piece.ref();

    EXPECT_EQ(ShapeFitsAt(c.offsets, c.anchor.first, c.anchor.second), c.fits);
    EXPECT_EQ(ShapeFitsOn(c.offsets, &target), c.fits);
    EXPECT_EQ(gp.CheckForEmptyBlocks2(&target, &piece), c.fits);
    EXPECT_EQ(gp.CheckForEmptyBlocks(&target), c.fits);
}

// Edge cases come in pairs that differ by one step: a three-wide line at column 5 covers 5, 6 and
// 7 and fits, while at column 6 it needs column 8. The filled cases aim at one block each: the
// corner at (2, 4) has its {1, -1} block on (3, 3). The hint cases show that a preview does not
// block, and that a filled cell does even when it is also previewed.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementTest,
    ::testing::Values(
        FitCase{"line3 at column 5 ends on the edge", kLine3H, {0, 5}, {}, {}, true},
        FitCase{"line3 at column 6 runs off", kLine3H, {0, 6}, {}, {}, false},
        FitCase{"line3 at column 7 runs off", kLine3H, {3, 7}, {}, {}, false},
        FitCase{"vertical line3 at row 5", kLine3V, {5, 7}, {}, {}, true},
        FitCase{"vertical line3 at row 6 runs off", kLine3V, {6, 0}, {}, {}, false},
        FitCase{"corner reaching left from column 1", kCornerBR, {0, 1}, {}, {}, true},
        FitCase{"corner reaching left from column 0", kCornerBR, {0, 0}, {}, {}, false},
        FitCase{"tee reaching both ways", kTeeUp, {6, 1}, {}, {}, true},
        FitCase{"tee off the right edge", kTeeUp, {6, 7}, {}, {}, false},
        FitCase{"tee off the bottom", kTeeUp, {7, 3}, {}, {}, false},
        FitCase{"upward piece on row 1", kUpward, {1, 3}, {}, {}, true},
        FitCase{"upward piece on row 0", kUpward, {0, 3}, {}, {}, false},
        FitCase{"square3 in the corner", kSquare3, {5, 5}, {}, {}, true},
        FitCase{"square3 one row too low", kSquare3, {6, 5}, {}, {}, false},
        FitCase{"one filled cell under the piece", kLine3H, {4, 2}, {{4, 4}}, {}, false},
        FitCase{"filled cell just past the piece", kLine3H, {4, 2}, {{4, 5}}, {}, true},
        FitCase{"filled anchor", kLine3H, {4, 2}, {{4, 2}}, {}, false},
        FitCase{"filled cell under the negative offset", kCornerBR, {2, 4}, {{3, 3}}, {}, false},
        FitCase{"one filled cell inside square3", kSquare3, {2, 2}, {{4, 4}}, {}, false},
        FitCase{
            "previewed cells count as free", kLine3H, {4, 2}, {}, {{4, 2}, {4, 3}, {4, 4}}, true},
        FitCase{"previewed and filled is filled", kLine3H, {4, 2}, {{4, 3}}, {{4, 3}}, false},
        FitCase{"empty offsets on a free cell", {}, {3, 3}, {}, {}, true},
        FitCase{"empty offsets on a previewed cell", {}, {3, 3}, {}, {{3, 3}}, true},
        FitCase{"empty offsets on a filled cell", {}, {3, 3}, {{3, 3}}, {}, false},
        FitCase{"empty offsets off the board", {}, {8, 0}, {}, {}, false},
        FitCase{"anchor off the board", kLine3H, {-1, 0}, {}, {}, false}));

TEST(PlacementTargets, NoTargetNoCellNameOrNoPieceNeverFits) {
    GameScene game;
    GamePlay& gp = *game.h.gamePlay;
    eng::Node& piece = MakePiece(game.engine, {{0, 0}});
    eng::Node& plain = game.engine.scene().create("Plain");  // no Block on it
    eng::Node& cell = *game.boardNode().find_child(CellName(2, 2));

    // The accepted case comes first, so each refusal after it is down to the one argument that
    // changed.
    EXPECT_TRUE(gp.CheckForEmptyBlocks2(&cell, &piece));
    EXPECT_FALSE(gp.CheckForEmptyBlocks2(nullptr, &piece));
    EXPECT_FALSE(gp.CheckForEmptyBlocks2(&cell, nullptr));
    EXPECT_FALSE(gp.CheckForEmptyBlocks2(&cell, &plain));
    // One name for each way to fail: no parts, too few parts, a row that is no number, and the
    // refused -1.
    for (const char* name : {"Board", "Block_2", "Block_x_2", "Block_-1_2"}) {
        eng::Node& n = game.engine.scene().create(name);
        EXPECT_FALSE(gp.CheckForEmptyBlocks2(&n, &piece)) << name;
        gp.hand.SelectedObject = piece.ref();
        EXPECT_FALSE(gp.CheckForEmptyBlocks(&n)) << name;
    }

    gp.hand.SelectedObject = {};
    EXPECT_FALSE(gp.CheckForEmptyBlocks(&cell)) << "nothing held";
    gp.hand.SelectedObject = piece.ref();
    EXPECT_TRUE(gp.CheckForEmptyBlocks(&cell));
    // The hand still holds its ref to this piece. The check after the next frame shows that a ref
    // to a destroyed piece counts as holding nothing.
    piece.destroy();
    game.Step();
    EXPECT_FALSE(gp.CheckForEmptyBlocks(&cell)) << "the held piece is gone";
}

// Every real piece kind against every target, on a board with filled and previewed cells: both
// operations agree with each other and with the rule worked out on a plain grid.
TEST(PlacementTargets, BothOperationsAgreeOverEveryTargetAndPiece) {
    GameScene game;
    GamePlay& gp = *game.h.gamePlay;
    Grid filled{};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            BlockData* d = FindCell(r, c);
            // Scattered cells plus a solid patch at the lower left. For example (1, 5) gives 3 +
            // 25 = 28, a multiple of 7, so it is filled.
            filled[r][c] = (r * 3 + c * 5) % 7 == 0 || (r >= 5 && c <= 1);
            d->isFilled = filled[r][c];
            // Hints go on free cells alone and are left out of the plain grid, so the expected
            // answer treats them as free.
            d->isHint = !filled[r][c] && (r + c) % 4 == 0;
        }
    auto expected = [&filled](const Offsets& offsets, int r, int c) {
        return CellByCellFits(filled, offsets, r, c);
    };

    // Made once, before the pieces are tried: 100 targets, the 64 cells and a ring of 36 positions
    // around them. Building them inside the loop would add new ring nodes to the scene for each
    // piece.
    std::vector<eng::Node*> targets;
    for (int r = -1; r <= 8; ++r)
        for (int c = -1; c <= 8; ++c)
            targets.push_back(&TargetFor(game, r, c));

    ASSERT_FALSE(game.h.tray->blockList.empty());
    int fits = 0;
    for (eng::Node* piece : game.h.tray->blockList) {
        const Offsets& offsets = piece->get<Block>()->ObjectDetails.objectBlocksids;
        gp.hand.SelectedObject = piece->ref();
        for (eng::Node* target : targets) {
            // Names with a -1 are no cell at all; the rest are positions on or off the board.
            auto rc = ParseCellName(target->name);
            // The && matters: a name with a -1 gives no position to read, and the answer wanted is
            // then false.
            bool want = rc && expected(offsets, rc->first, rc->second);
            SCOPED_TRACE(piece->name + " on " + target->name);
            EXPECT_EQ(gp.CheckForEmptyBlocks(target), want);
            EXPECT_EQ(gp.CheckForEmptyBlocks2(target, piece), want);
            fits += want;
        }
    }
    EXPECT_GT(fits, 0) << "the board leaves some room, or the test shows nothing";
}

// --- the bits beside the records -------------------------------------------------------------

// The board as the records have it, as bits.
BoardBits BitsOfRecords() {
    BoardBits b;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            if (const BlockData* d = FindCell(r, c)) {
                // Bit r * 8 + c, the same number as the cell's id: (5, 6) is bit 46. The 1 must be
                // 64 bits wide, since shifting a plain int that far is undefined.
                const std::uint64_t bit = std::uint64_t{1} << (r * 8 + c);
                // A cell that exists is marked here whether filled or not, so a missing cell can
                // be told from an empty one.
                b.cells |= bit;
                if (d->isFilled) b.filled |= bit;
            }
    return b;
}

// Rows top down: '#' filled, '.' empty, ' ' no cell.
std::string Picture(const BoardBits& b) {
    std::string s;
    for (int i = 0; i < 64; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        s += !(b.cells & bit) ? ' ' : (b.filled & bit) ? '#' : '.';
        if (i % 8 == 7) s += '\n';
    }
    return s;
}

// Compares the bits the board keeps with bits rebuilt from the records. It reads through
// BlockManager::instance, so a board must exist when it is called.
bool BitsAgree() {
    const BoardBits& have = BlockManager::instance->Bits();
    const BoardBits want = BitsOfRecords();
    return have.cells == want.cells && have.filled == want.filled;
}

// Prints both boards on failure, so the cell that differs can be read off the two pictures.
void ExpectBitsAgree(const std::string& when) {
    EXPECT_TRUE(BitsAgree()) << when << "\nbits:\n"
                             << Picture(BlockManager::instance->Bits()) << "records:\n"
                             << Picture(BitsOfRecords());
}

// Looks at the board on every frame of whatever runs.
struct BitsWatch : eng::Behaviour {
    int frames = 0, disagreements = 0;
    void update(float) override {
        ++frames;
        // The null test comes first because BitsAgree needs a board. Mismatches are counted, not
        // reported on the spot, so a long run gives one failure and not one per frame.
        if (BlockManager::instance && !BitsAgree()) ++disagreements;
    }
};

// Every writer of a cell's flag (drops, clears, new games, a reset in the middle of a clear, the
// tests' own boards) leaves the bits as the records say.
TEST(BoardBits, AgreeWithTheRecordsThroughGamesClearsAndNewGames) {
    for (std::uint64_t seed : {3u, 8u, 21u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The seed is set before the scene is built, so anything drawn at random during the build
        // follows it too.
        test::DealtTray game({},
                             {.before_build = [seed](eng::Engine& e) { e.random().seed(seed); }});
        BitsWatch& watch = game.engine.scene().create("BitsWatch").add<BitsWatch>();
        Autoplayer bot(game.engine, game.h, test::kFrame);
        for (int g = 0; g < 2; ++g) {
            GameResult result = bot.PlayGame(40);
            EXPECT_GT(result.moves, 0);
            ExpectBitsAgree("after game " + std::to_string(g));
        }
        // A move that clears two rows, and a new game while they are still clearing.
        if (!Entity::IsPlaying) {
            // The games above may leave play running or stopped, so a new game is started just
            // when none is on.
            ASSERT_TRUE(bot.StartGame());
        }
        game.StepSeconds(2.0);  // the playing screen is in
        // Rows 0 and 1 each lack columns 5 to 7, which is what the slab fills, so one drop
        // completes both rows.
        game.SetBoard({"#####...", "#####...", "..#....#", "", "", ".##.....", "", "#......#"});
        ExpectBitsAgree("the test's board");
        game.Deal({"slab-wide", "single", ""});
        game.Release(game.HoldOver(0, 1, 5));  // the slab by its lower left block
        game.Step(5);
        // Guards the point of the test: if the clear had already finished, the reset below would
        // not interrupt anything.
        ASSERT_EQ(game.engine.routines().running_count("CheckForRowColumn"), 1);
        game.h.tray->ResetGame();
        ExpectBitsAgree("a new game in the middle of a clear");
        // Time for whatever the interrupted clear might still do, with the watch comparing on each
        // frame.
        game.StepSeconds(2);
        bot.PlayGame(20);
        // Without this the zero below could mean that the watch did not run.
        EXPECT_GT(watch.frames, 500);
        EXPECT_EQ(watch.disagreements, 0);
        ExpectBitsAgree("the end");
    }
}

TEST(BoardBits, RecordsOfNoBoardWriteOnlyThemselves) {
    GameScene game;
    BlockManager& board = *game.h.board;
    BlockRecord old = FindCellRecord(2, 2);
    // A copy by value of a record that is on the board. Filling the copy must change neither the
    // original nor the board's bits.
    BlockData copy = *FindCell(3, 3);
    board.BlockList.push_back(std::make_shared<BlockData>(99, 4, 4, false, false, nullptr));
    board.BlockList.back()->isFilled = true;  // a second record of (4, 4): not the cell's
    copy.isFilled = true;
    EXPECT_FALSE(FindCell(3, 3)->isFilled);
    EXPECT_FALSE(FindCell(4, 4)->isFilled);
    ExpectBitsAgree("a copy and a stray record filled");
    EXPECT_EQ(board.Bits().filled, 0u);

    FindCell(5, 6)->isFilled = true;
    // The right side is the flag itself and not a plain bool, so this goes through assignment from
    // another flag. Bit 46 has to stay set.
    FindCell(5, 6)->isFilled = FindCell(5, 6)->isFilled;  // assigned from a flag
    EXPECT_EQ(board.Bits().filled, std::uint64_t{1} << (5 * 8 + 6));

    board.ReInitializeBlocks();
    // This record was the one for (2, 2) before the rebuild. Writing to it now must leave bit 18
    // of the new board alone.
    old->isFilled = true;  // a clear of the last game still holding its records
    EXPECT_EQ(board.Bits().filled, 0u);
    // All 64 bits set: each position has a cell again.
    EXPECT_EQ(board.Bits().cells, ~std::uint64_t{0});
    ExpectBitsAgree("after the rebuild");
}

// The fit tests on bits against the rule worked out cell by cell, for every piece kind on boards
// from nearly empty to nearly full.
TEST(BoardBits, EveryKindFitsWhereTheCellByCellRuleSaysAndNowhereElse) {
    GameScene game;
    eng::Random random;
    // A generator of the test's own with a fixed seed, so the boards are the same on each run.
    random.seed(5);
    int fitted = 0, refused = 0;
    for (int round = 0; round < 60; ++round) {
        // Goes through 0 to 9 six times in the 60 rounds, from an empty board to one with about
        // nine cells in ten filled.
        const int density = round % 10;  // filled cells in ten
        Grid filled{};
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                filled[r][c] = random.range(0, 10) < density;
                FindCell(r, c)->isFilled = filled[r][c];
            }
        for (eng::Node* piece : game.h.tray->blockList) {
            const ShapeBlocks& shape = piece->get<Block>()->ObjectDetails.objectBlocksids;
            // Gathered over all 100 anchors. Those outside the board add nothing, as the anchor
            // itself must be a free cell, so this is the answer ShapeFitsAnywhere has to give.
            bool anywhere = false;
            for (int r = -1; r <= 8; ++r)
                for (int c = -1; c <= 8; ++c) {
                    const bool want = CellByCellFits(filled, shape, r, c);
                    ASSERT_EQ(ShapeFitsAt(shape, r, c), want)
                        << piece->name << " at " << r << "," << c << "\n"
                        << Picture(game.h.board->Bits());
                    anywhere = anywhere || want;
                }
            ASSERT_EQ(ShapeFitsAnywhere(shape), anywhere) << piece->name << "\n"
                                                          << Picture(game.h.board->Bits());
            anywhere ? ++fitted : ++refused;
        }
    }
    // Both answers must turn up often, or a test that gave the same reply each time could pass
    // unnoticed.
    EXPECT_GT(fitted, 100);
    EXPECT_GT(refused, 100);
}

TEST(BoardBits, AShapeGivenNewBlocksTestsWithTheNewOnes) {
    GameScene game;
    // The one free cell is (7, 7): no room for a three by three square, but room for a single
    // block.
    game.SetBoard({"########", "########", "########", "########", "########", "########",
                   "########", "#######."});
    eng::Node& piece = MakePiece(game.engine, kSquare3);
    Block& b = *piece.get<Block>();
    EXPECT_FALSE(ShapeFitsAnywhere(b.ObjectDetails.objectBlocksids));
    // Assigned after the shape has already been tested once, so anything worked out from the old
    // nine blocks must not linger.
    b.ObjectDetails.objectBlocksids = Offsets{{0, 0}};
    EXPECT_TRUE(ShapeFitsAnywhere(b.ObjectDetails.objectBlocksids));
    EXPECT_TRUE(PieceFitsOn(&piece, FindCell(7, 7)->block));
    Block copy = b;  // as a template is copied into the tray
    EXPECT_TRUE(ShapeFitsAt(copy.ObjectDetails.objectBlocksids, 7, 7));
    // Row 7 + 100 = 107 is far beyond the 64 bits, and has to be refused instead of wrapping round
    // onto a real cell.
    EXPECT_FALSE(ShapeFitsAt(Offsets{{100, 0}}, 7, 7)) << "a block far off the board";
}

// --- a piece's scale ------------------------------------------------------------------------

TEST(BlockScale, ResetGivesTheContainerBackItsScaleAtCreation) {
    GameScene game;
    game.StartGame();
    std::vector<eng::Node*> pieces = game.h.gamePlay->TrayPieces();
    ASSERT_EQ(pieces.size(), 3u);
    for (eng::Node* piece : pieces) {
        Block* b = piece->get<Block>();
        eng::Node* container = b->blocksContainer();
        ASSERT_NE(container, nullptr);
        // Taken by value: the container's scale is overwritten two lines down, and a reference
        // would change with it.
        const eng::Vec3 dealt = container->local_scale;
        EXPECT_EQ(dealt.x, Layout::kTrayContainerScale);
        container->local_scale = {1, 1, 1};  // picked up
        b->ResetScaling();
        EXPECT_EQ(container->local_scale, dealt) << piece->name;
    }
}

TEST(BlockScale, ScaleIsTakenWhenThePieceIsCreatedNotLater) {
    GameScene game;
    eng::Node& holder = game.engine.scene().create("Holder");
    // The template sits under an inactive parent, while its copy goes under the scene's root.
    holder.set_active(false);
    eng::Node& tmpl = holder.add_child("Piece");
    // Different values for x and y, so a reset that restored one number for both axes would show.
    tmpl.add_child("blocksContainer").local_scale = {0.6f, 0.7f, 1};
    tmpl.add<Block>();

    eng::Node& copy = game.engine.scene().instantiate(tmpl, &game.engine.scene().root());
    Block* b = copy.get<Block>();
    // Set after the copy exists. The reset must return to the 0.6 and 0.7 it was created with, not
    // to this later value.
    b->blocksContainer()->local_scale = {2, 2, 2};
    b->ResetScaling();
    EXPECT_EQ(b->blocksContainer()->local_scale, (eng::Vec3{0.6f, 0.7f, 1}));

    eng::Node& bare = game.engine.scene().create("Bare");
    bare.add<Block>().ResetScaling();  // no container: nothing to do, nothing breaks
    EXPECT_EQ(bare.child_count(), 0);
}

}  // namespace
}  // namespace tess
