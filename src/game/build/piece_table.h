#pragma once
// The piece kinds: shape, weight in the generator's pool, and wood tone. One table, one place.
#include <array>
#include <string_view>
#include <vector>

namespace tess {

struct PieceKind {
    std::string_view name;
    // Rows of the shape, '#' for a block, top row first; the anchor is the lowest row's leftmost
    // block.
    std::vector<std::string_view> rows;
    int weight;  // entries in the pool (kinds 0 and 14 take theirs from the generator)
    int tone;    // which wood: piece_<tone> sprite
};

const std::vector<PieceKind>& PieceKinds();

// The kind (its index in the table) of that name, or -1 when the table has none.
int KindNamed(std::string_view name);

}  // namespace tess
