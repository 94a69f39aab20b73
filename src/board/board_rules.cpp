/*
 * Answers where a shape may land and which lines a move fills, reading the registered board
 * without changing it. The placement tests all come down to ShapeFitsAt, reached from a row and
 * column, a target node's name or a scan of the whole board. FullLines and PreviewedLines both
 * pass a condition to LinesWhere, which gathers each column and row in turn. With no board
 * registered, nothing fits and no lines are returned.
 */
#include "board/board_rules.h"

#include <algorithm>

namespace tess {

bool ShapeFitsAt(const ShapeOffsets& offsets, int row, int column) {
    // The anchor cell is tested apart from the offsets, so it must be free even when the list is
    // empty or lacks (0, 0).
    const BlockData* anchor = FindCell(row, column);
    if (!anchor || anchor->isFilled) return false;
    for (const auto& s : offsets) {
        const BlockData* cell = FindCell(row + s.rowID, column + s.columnId);
        // Off the board there is no record, which also serves as the bounds check: from row 7, an
        // offset of one row down asks for row 8 and fails.
        if (!cell || cell->isFilled) return false;
    }
    return true;
}

bool ShapeFitsOn(const ShapeOffsets& offsets, const eng::Node* target) {
    if (!target) return false;
    auto cell = ParseCellName(target->name);
    if (!cell) return false;
    return ShapeFitsAt(offsets, cell->first, cell->second);
}

bool ShapeFitsAnywhere(const ShapeOffsets& offsets) {
    if (!BlockManager::instance) return false;
    for (const auto& c : BlockManager::instance->BlockList) {
        if (!c->block) continue;
        // The position is read from the node's name, as in ShapeFitsOn, so a cell whose name
        // doesn't parse is never tried as an anchor.
        auto rc = ParseCellName(c->block->name);
        if (!rc) continue;
        if (ShapeFitsAt(offsets, rc->first, rc->second)) return true;
    }
    return false;
}

bool PieceFitsOn(const eng::Node* piece, const eng::Node* target) {
    const Block* b = BlockOf(piece);
    return b && ShapeFitsOn(b->ObjectDetails.objectBlocksids, target);
}

bool CellFreeOn(const eng::Node* target) {
    // With no offsets, only the anchor test is left.
    return ShapeFitsOn({}, target);
}

std::optional<std::vector<BlockRecord>> ShapeCellsOn(const ShapeOffsets& offsets,
                                                     const eng::Node* target) {
    // Passing this test guarantees that the name parses and that every record looked up below
    // exists. The anchor's own record is listed only if the offsets contain (0, 0).
    if (!ShapeFitsOn(offsets, target)) return std::nullopt;
    auto anchor = ParseCellName(target->name);
    std::vector<BlockRecord> cells;
    cells.reserve(offsets.size());
    for (const auto& s : offsets)
        cells.push_back(FindCellRecord(anchor->first + s.rowID, anchor->second + s.columnId));
    return cells;
}

namespace {
// The records of one column (or row), in board order.
// Records are held shared, so a clear still running when a new game rebuilds the board touches
// only its own old records.
template <class Pred>
std::vector<BlockRecord> Line(Pred in_line) {
    std::vector<BlockRecord> out;
    // Reads the instance unchecked; LinesWhere has already returned when there is none.
    for (const auto& rec : BlockManager::instance->BlockList)
        if (in_line(*rec)) out.push_back(rec);
    return out;
}

// Every line (columns, then rows) for which `keep` holds.
template <class Keep>
std::vector<std::vector<BlockRecord>> LinesWhere(Keep keep) {
    std::vector<std::vector<BlockRecord>> out;
    BlockManager* board = BlockManager::instance;
    if (!board) return out;
    for (int c = 0; c < board->TotalColumns; ++c) {
        auto line = Line([c](const BlockData& d) { return d.columnId == c; });
        if (keep(line)) out.push_back(std::move(line));
    }
    for (int r = 0; r < board->TotalRows; ++r) {
        auto line = Line([r](const BlockData& d) { return d.rowId == r; });
        if (keep(line)) out.push_back(std::move(line));
    }
    return out;
}

bool Listed(const std::vector<BlockRecord>& list, const BlockRecord& rec) {
    // Compares the pointers, not row and column, so a record from an earlier board never matches
    // the new cell in its place.
    return std::find(list.begin(), list.end(), rec) != list.end();
}
}  // namespace

std::vector<std::vector<BlockRecord>> FullLines(const std::vector<BlockRecord>& clearing) {
    return LinesWhere([&clearing](const std::vector<BlockRecord>& line) {
        // A line with no records would pass the loops below as if complete.
        if (line.empty()) return false;
        for (const auto& c : line)
            if (!c->isFilled) return false;
        // A full line is left out only when all its cells are already being cleared. A column that
        // shares just one cell with a row being cleared is still reported.
        for (const auto& c : line)
            if (!Listed(clearing, c)) return true;
        return false;
    });
}

std::vector<std::vector<BlockRecord>> PreviewedLines() {
    return LinesWhere([](const std::vector<BlockRecord>& line) {
        if (line.empty()) return false;
        // Hinted cells count as filled, so this gives the lines that would be full if the
        // previewed piece were dropped.
        for (const auto& c : line)
            if (!c->isFilled && !c->isHint) return false;
        return true;
    });
}

int LineBonus(int lines) {
    // Indexed by the number of lines: 3 gives 60 and 7 gives 500. The two guards keep the index
    // inside the table, and 8 or more give a flat 1000.
    static const int bonus[] = {0, 10, 30, 60, 100, 150, 250, 500};
    if (lines <= 0) return 0;
    if (lines >= 8) return 1000;
    return bonus[lines];
}

}  // namespace tess
