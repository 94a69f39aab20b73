// The piece templates, one per kind of the piece table, kept out of sight; the generator deals
// copies of them.
#include <algorithm>
#include <string>

#include "game/build/piece_table.h"
#include "game/build/screen_builders.h"
#include "game/play/themes.h"
#include "game/rules/block.h"

namespace tess {

namespace {
constexpr float P = Layout::kPiecePitch;

constexpr NodeDef kTemplates{.name = "Templates", .active = false};

// One template: root (Block, sorting layer) > blocksContainer > one image per block.
constexpr NodeDef kPieceRoot{};
constexpr NodeDef kBlocksContainer{
    .scale = {Layout::kTrayContainerScale, Layout::kTrayContainerScale, 1}};
constexpr NodeDef kPieceBlock{.size = {P, P}, .image = ImageDef{}};

void BuildPiece(SceneBuild& build, eng::Node& holder, int kind, const PieceKind& def) {
    const int rows = static_cast<int>(def.rows.size());
    int cols = 0;
    for (auto r : def.rows)
        cols = std::max(cols, static_cast<int>(r.size()));

    eng::Node& root = BuildNodeUnder(build, holder, kPieceRoot,
                                     "Piece_" + std::to_string(kind) + "_" + std::string(def.name));
    root.size = {cols * P, rows * P};
    root.sorting = eng::SortOverride{false, 10};
    eng::Node& container = BuildNodeUnder(build, root, kBlocksContainer, "blocksContainer");
    container.size = root.size;

    const eng::SpriteId sprite = build.engine.sprites().id("piece_" + std::to_string(def.tone));
    // The anchor is the lowest row's leftmost block: a lifted piece's lowest blocks then ride a
    // fixed height above the finger, whatever the shape, and a tap on the tray cannot reach the
    // board.
    int anchorRow = -1, anchorCol = 0;
    for (int r = 0; r < rows; ++r) {
        const std::string_view row = def.rows[static_cast<std::size_t>(r)];
        if (const auto c = row.find('#'); c != std::string_view::npos) {
            anchorRow = r;
            anchorCol = static_cast<int>(c);
        }
    }
    std::vector<BlockShapeDetails> offsets;
    eng::Node* anchor = nullptr;
    int index = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < static_cast<int>(def.rows[static_cast<std::size_t>(r)].size()); ++c) {
            if (def.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] != '#') continue;
            eng::Node& img =
                BuildNodeUnder(build, container, kPieceBlock, "b" + std::to_string(index++));
            img.anchored_position = {(c - (cols - 1) / 2.0f) * P, -(r - (rows - 1) / 2.0f) * P, 0};
            img.image->sprite = sprite;
            if (r == anchorRow && c == anchorCol) anchor = &img;
            offsets.push_back({r - anchorRow, c - anchorCol});
        }

    Block& block = root.add<Block>();
    block.ObjectDetails = BlockShape(kind, static_cast<int>(offsets.size()), rows, cols, offsets,
                                     anchor, {1, 1, 1, 1});
    block.blockProbability = def.weight;
    block.thisBlockColorName = ColorNameOfTone(def.tone);
    // Each theme's row of the piece's colour name, from the one table.
    if (const GameBlockColors* table = GameBlockColors::instance) {
        for (const colorData& row : table->DarkThemeBlockColorData)
            if (row.blockColorName == block.thisBlockColorName) block.DarkColorData = row;
        for (const colorData& row : table->LightThemeBlockColorData)
            if (row.blockColorName == block.thisBlockColorName) block.LightColorData = row;
    }
}
}  // namespace

void BuildPieceTemplates(SceneBuild& build) {
    eng::Node& templates = BuildNode(build, kTemplates);
    const auto& kinds = PieceKinds();
    for (std::size_t k = 0; k < kinds.size(); ++k)
        BuildPiece(build, templates, static_cast<int>(k), kinds[k]);
}

}  // namespace tess
