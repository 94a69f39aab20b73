#include "game/build/piece_table.h"

namespace tess {

// Kinds 0-14 open every game: small and straight shapes. Kinds 15-34 join two at a time as the
// level bands widen the pool. Kind 0 (one block) and kind 14 (the 3 x 3 square) balance each
// other: the single rescues a crowded board, the square punishes one.
const std::vector<PieceKind>& PieceKinds() {
    static const std::vector<PieceKind> kinds = {
        {"single", {"#"}, 0, 0},
        {"domino-h", {"##"}, 3, 1},
        {"domino-v", {"#", "#"}, 3, 1},
        {"line3-h", {"###"}, 3, 4},
        {"line3-v", {"#", "#", "#"}, 3, 4},
        {"corner-tl", {"##", "#."}, 2, 2},
        {"corner-tr", {"##", ".#"}, 2, 2},
        {"corner-bl", {"#.", "##"}, 2, 2},
        {"corner-br", {".#", "##"}, 2, 2},
        {"square2", {"##", "##"}, 3, 3},
        {"line4-h", {"####"}, 2, 5},
        {"line4-v", {"#", "#", "#", "#"}, 2, 5},
        {"line5-h", {"#####"}, 1, 1},
        {"line5-v", {"#", "#", "#", "#", "#"}, 1, 1},
        {"square3", {"###", "###", "###"}, 0, 3},
        {"tee-down", {"###", ".#."}, 2, 0},
        {"tee-up", {".#.", "###"}, 2, 0},
        {"skew-s", {".##", "##."}, 2, 2},
        {"skew-z", {"##.", ".##"}, 2, 2},
        {"ell-tall", {"#.", "#.", "##"}, 2, 4},
        {"jay-tall", {".#", ".#", "##"}, 2, 4},
        {"ell-wide", {"###", "#.."}, 2, 5},
        {"jay-wide", {"###", "..#"}, 2, 5},
        {"tee-right", {"#.", "##", "#."}, 2, 0},
        {"tee-left", {".#", "##", ".#"}, 2, 0},
        {"skew-s-tall", {"#.", "##", ".#"}, 2, 2},
        {"skew-z-tall", {".#", "##", "#."}, 2, 2},
        {"big-corner-tl", {"###", "#..", "#.."}, 1, 3},
        {"big-corner-tr", {"###", "..#", "..#"}, 1, 3},
        {"big-corner-bl", {"#..", "#..", "###"}, 1, 3},
        {"big-corner-br", {"..#", "..#", "###"}, 1, 3},
        {"slab-wide", {"###", "###"}, 1, 1},
        {"slab-tall", {"##", "##", "##"}, 1, 1},
        {"plus", {".#.", "###", ".#."}, 1, 4},
        {"cup", {"#.#", "###"}, 1, 5},
    };
    return kinds;
}

int KindNamed(std::string_view name) {
    const auto& kinds = PieceKinds();
    for (std::size_t k = 0; k < kinds.size(); ++k)
        if (kinds[k].name == name) return static_cast<int>(k);
    return -1;
}

}  // namespace tess
