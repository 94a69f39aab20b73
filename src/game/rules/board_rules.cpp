#include "game/rules/board_rules.h"

#include <algorithm>
#include <array>
#include <bit>
#include <span>

namespace tess {

namespace {
inline bool MaskFitsAt(const ShapeMask& m, const BoardBits& board, int row, int column) {
    // Where the corner of the shape's box lands; it must be one of the shape's own corners.
    const long long r = static_cast<long long>(row) + m.top;
    const long long c = static_cast<long long>(column) + m.left;
    if (r < 0 || r > 7 || c < 0 || c > 7) return false;
    const auto at = static_cast<unsigned>(r * 8 + c);
    if (!((m.corners >> at) & 1)) return false;
    return ((m.bits << at) & ~board.Free()) == 0;
}

bool MaskFitsAnywhere(const ShapeMask& m, const BoardBits& board) {
    // Every corner at once: a corner stays while each of the shape's cells from it is free.
    const std::uint64_t free = board.Free();
    std::uint64_t corners = m.corners;
    for (std::uint64_t bits = m.bits; bits && corners; bits &= bits - 1)
        corners &= free >> std::countr_zero(bits);
    return corners != 0;
}

const BoardBits* Board() {
    BlockManager* board = BlockManager::instance;
    return board ? &board->Bits() : nullptr;
}

// The placement test's whole path, kept in one piece: it runs on every drag event.
inline bool MaskFitsOn(const ShapeMask& m, const eng::Node* target) {
    if (!target) return false;
    auto cell = ParseCellName(target->name);
    const BoardBits* board = Board();
    return cell && board && MaskFitsAt(m, *board, cell->first, cell->second);
}
}  // namespace

bool ShapeFitsAt(const ShapeBlocks& shape, int row, int column) {
    const BoardBits* board = Board();
    return board && MaskFitsAt(shape.Mask(), *board, row, column);
}

bool ShapeFitsOn(const ShapeBlocks& shape, const eng::Node* target) {
    return MaskFitsOn(shape.Mask(), target);
}

bool ShapeFitsAnywhere(const ShapeBlocks& shape) {
    const BoardBits* board = Board();
    return board && MaskFitsAnywhere(shape.Mask(), *board);
}

bool PieceFitsOn(const eng::Node* piece, const eng::Node* target) {
    const Block* b = BlockOf(piece);
    return b && MaskFitsOn(b->ObjectDetails.objectBlocksids.Mask(), target);
}

bool AnyPieceFitsAnywhere(std::span<eng::Node* const> pieces) {
    // The board is looked up once for the whole tray.
    const BoardBits* board = Board();
    if (!board) return false;
    for (const eng::Node* piece : pieces)
        if (const Block* b = BlockOf(piece);
            b && MaskFitsAnywhere(b->ObjectDetails.objectBlocksids.Mask(), *board))
            return true;
    return false;
}

bool CellFreeOn(const eng::Node* target) {
    static const ShapeBlocks anchorOnly;
    return ShapeFitsOn(anchorOnly, target);
}

std::optional<std::vector<BlockRecord>> ShapeCellsOn(const ShapeBlocks& shape,
                                                     const eng::Node* target) {
    if (!ShapeFitsOn(shape, target)) return std::nullopt;
    auto anchor = ParseCellName(target->name);
    std::vector<BlockRecord> cells;
    cells.reserve(shape.size());
    for (const auto& s : shape)
        cells.push_back(FindCellRecord(anchor->first + s.rowID, anchor->second + s.columnId));
    return cells;
}

namespace {
constexpr std::uint64_t kColumn0 = 0x0101010101010101ull;
constexpr std::uint64_t kRow0 = 0xffull;

// Every line (columns, then rows) that has cells, all of them filled by the bits, and for whose
// records `keep` holds. The records of a line are in board order, held shared: a clear still
// running when a new game rebuilds the board touches only its own old records.
template <class Keep>
std::vector<std::vector<BlockRecord>> LinesWhere(bool all_filled, Keep keep) {
    std::vector<std::vector<BlockRecord>> out;
    const BlockManager* board = BlockManager::instance;
    if (!board) return out;
    const BoardBits& bits = board->Bits();
    auto consider = [&](std::uint64_t line_bits, auto cell_of) {
        const std::uint64_t present = bits.cells & line_bits;
        if (!present || (all_filled && (bits.filled & present) != present)) return;
        std::array<const BlockRecord*, 8> recs{};
        std::size_t n = 0;
        for (int i = 0; i < 8; ++i)
            if (const BlockRecord* rec = cell_of(i)) recs[n++] = rec;
        const std::span<const BlockRecord* const> line(recs.data(), n);
        if (!keep(line)) return;
        std::vector<BlockRecord>& kept = out.emplace_back();
        kept.reserve(n);
        for (const BlockRecord* rec : line)
            kept.push_back(*rec);
    };
    for (int c = 0; c < board->TotalColumns; ++c)
        consider(kColumn0 << c, [&](int r) { return board->CellAt(r, c); });
    for (int r = 0; r < board->TotalRows; ++r)
        consider(kRow0 << (8 * r), [&](int c) { return board->CellAt(r, c); });
    return out;
}

bool Listed(const std::vector<BlockRecord>& list, const BlockRecord& rec) {
    return std::find(list.begin(), list.end(), rec) != list.end();
}
}  // namespace

std::vector<std::vector<BlockRecord>> FullLines(const std::vector<BlockRecord>& clearing) {
    return LinesWhere(true, [&clearing](std::span<const BlockRecord* const> line) {
        for (const BlockRecord* c : line)
            if (!Listed(clearing, *c)) return true;
        return false;
    });
}

std::uint64_t PreviewedLineCells() {
    // Runs on every drag event. A filled cell passes by its bit, so only a line's empty cells are
    // read, and the first of them not previewed rules the line out.
    const BlockManager* board = BlockManager::instance;
    if (!board) return 0;
    const BoardBits& bits = board->Bits();
    std::uint64_t out = 0;
    auto consider = [&](std::uint64_t line_bits) {
        const std::uint64_t present = bits.cells & line_bits;
        for (std::uint64_t open = present & ~bits.filled; open; open &= open - 1) {
            const int at = std::countr_zero(open);
            // A cell's bit is set only while it has a record.
            if (!(*board->CellAt(at / 8, at % 8))->isHint) return;
        }
        out |= present;
    };
    for (int c = 0; c < board->TotalColumns; ++c)
        consider(kColumn0 << c);
    for (int r = 0; r < board->TotalRows; ++r)
        consider(kRow0 << (8 * r));
    return out;
}

int LineBonus(int lines) {
    static const int bonus[] = {0, 10, 30, 60, 100, 150, 250, 500};
    if (lines <= 0) return 0;
    if (lines >= 8) return 1000;
    return bonus[lines];
}

}  // namespace tess
