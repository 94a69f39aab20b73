#pragma once
// The board's rules, on its records alone: where a shape fits, the cells it would take, the lines
// that are full or that a preview would complete, and what a clear earns. The game controller's
// rule operations are thin wrappers over these; nothing here knows the controller.
//
// The fit tests read the board's bits and the shape's mask; the answers are the records' own (the
// records keep the bits).
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "game/rules/block.h"

namespace tess {

// The fit rule: the anchor cell and every offset's cell exist and are empty. A list of offsets
// made on the spot gets its mask made on the spot; a piece's shape brings its own.
bool ShapeFitsAt(const ShapeBlocks& shape, int row, int column);
// The anchor on the cell named by `target` (a board cell's object).
bool ShapeFitsOn(const ShapeBlocks& shape, const eng::Node* target);
// Anywhere on the board, trying every cell as the anchor.
bool ShapeFitsAnywhere(const ShapeBlocks& shape);
// The placement test as the hand makes it: the piece's shape with its anchor on the target cell.
// A node without a Block fits nowhere.
bool PieceFitsOn(const eng::Node* piece, const eng::Node* target);
// The out-of-moves question: does any of these pieces fit anywhere? Nodes without a Block do not.
bool AnyPieceFitsAnywhere(std::span<eng::Node* const> pieces);

// The target names a cell of the board, and that cell is empty.
bool CellFreeOn(const eng::Node* target);

// The cells a shape anchored on `target` would take, in offset order; none when it does not fit.
std::optional<std::vector<BlockRecord>> ShapeCellsOn(const ShapeBlocks& shape,
                                                     const eng::Node* target);

// Lines are the columns, then the rows, each in board order.
// Every line whose cells are all filled, but for one whose every cell an earlier clear has still
// to visit (listed in `clearing`): that line is the earlier clear's.
std::vector<std::vector<BlockRecord>> FullLines(const std::vector<BlockRecord>& clearing);
// The cells (bit row * 8 + column) of every line whose cells are all filled or previewed: what
// the previewed drop would complete.
std::uint64_t PreviewedLineCells();

// The points for clearing `lines` lines with one drop.
int LineBonus(int lines);

}  // namespace tess
