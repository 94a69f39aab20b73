/*
 * Keeps the board's cells as records and gives access to the shape data on pieces. BlockManager
 * registers itself in awake, then start finds the cell nodes by name and builds BlockList from
 * them; FindCell and FindCellRecord search that list through the registered instance, so they find
 * nothing before start has run or after the manager is destroyed. ParseCellName goes the other
 * way, from a node's name to its row and column.
 */
#include "board/block.h"

#include <string>

#include "platform/scene.h"
#include "records/extention_methods.h"

namespace tess {

BlockShape::BlockShape(int objectId, int totalBlocks_, int totalRows_, int totalColumns_,
                       std::vector<BlockShapeDetails> objectBlocksids_, eng::Node* colliderObject,
                       eng::Color blockColor_)
    : blockID(objectId),
      totalBlocks(totalBlocks_),
      totalRows(totalRows_),
      totalColumns(totalColumns_),
      objectBlocksids(std::move(objectBlocksids_)),
      blockColor(blockColor_),
      ColliderObject(colliderObject) {
    // The image's colour wins over the one passed in, which stands only when there is no anchor or
    // it has no image.
    if (ColliderObject && ColliderObject->image) blockColor = ColliderObject->image->color;
}

eng::Node* Block::blocksContainer() const {
    return node().find_child("blocksContainer");
}

void Block::awake() {
    // ResetScaling restores this value, so it must be read before anything scales the container.
    if (eng::Node* c = blocksContainer()) OrigionalScale = c->local_scale;
    able = true;
}

void Block::ResetScaling() {
    if (eng::Node* c = blocksContainer()) c->local_scale = OrigionalScale;
}

const Block* BlockOf(const eng::Node* piece) {
    return piece ? piece->get<Block>() : nullptr;
}

Block* BlockOf(eng::Node* piece) {
    return piece ? piece->get<Block>() : nullptr;
}

void BlockManager::awake() {
    // The first manager to wake stays registered; a later one doesn't replace it, and on_destroy
    // clears the pointer only for the registered one.
    if (!instance) instance = this;
}

void BlockManager::on_destroy() {
    if (instance == this) instance = nullptr;
}

void BlockManager::start() {
    // The board is 8 x 8 whatever the scene says.
    TotalRows = 8;
    TotalColumns = 8;
    // Zero alpha, so InitializeBlocks makes every cell image it finds fully transparent.
    blockColor = {0, 0, 0, 0};
    InitializeBlocks();
}

// Appends without clearing, so a second call on its own would list each cell twice; a rebuild goes
// through ReInitializeBlocks, whose new records start unfilled and without hints.
void BlockManager::InitializeBlocks() {
    for (int r = 0; r < TotalRows; ++r) {
        for (int c = 0; c < TotalColumns; ++c) {
            eng::Node* cell =
                node().find_child("Block_" + std::to_string(r) + "_" + std::to_string(c));
            // A cell missing from the scene gets no record, so blockId is not a safe index into
            // BlockList. With 8 columns, row 2, column 3 has blockId 2 * 8 + 3 = 19.
            if (!cell) continue;
            if (cell->image) cell->image->color = blockColor;
            BlockList.push_back(
                std::make_shared<BlockData>(r * TotalColumns + c, r, c, false, false, cell));
        }
    }
}

void BlockManager::ReInitializeBlocks() {
    BlockList.clear();
    InitializeBlocks();
}

std::optional<std::pair<int, int>> ParseCellName(std::string_view name) {
    // Parts split at every "_"; only the second and third are read, so no list is built.
    std::size_t first = name.find('_');
    if (first == std::string_view::npos) return std::nullopt;
    std::size_t second = name.find('_', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    std::size_t third = name.find('_', second + 1);
    std::string_view rowPart = name.substr(first + 1, second - first - 1);
    std::string_view columnPart = name.substr(
        second + 1, third == std::string_view::npos ? std::string_view::npos : third - second - 1);
    // -1 stands for a part that isn't a number, so a name that really says -1 is refused as well.
    // Further parts are ignored: "Block_3_5_x" still gives (3, 5).
    int row = ExtentionMethods::TryParseInt(rowPart, -1);
    int column = ExtentionMethods::TryParseInt(columnPart, -1);
    if (row == -1 || column == -1) return std::nullopt;
    return std::make_pair(row, column);
}

namespace {
// The one linear search of the board; callers take the record shared or as a plain pointer.
const BlockRecord* Lookup(int row, int column) {
    // The result points at the shared pointer inside BlockList, so it must be used before the list
    // changes; both callers below copy or unwrap it at once.
    if (!BlockManager::instance) return nullptr;
    for (const auto& rec : BlockManager::instance->BlockList)
        if (rec->rowId == row && rec->columnId == column) return &rec;
    return nullptr;
}
}  // namespace

BlockRecord FindCellRecord(int row, int column) {
    const BlockRecord* rec = Lookup(row, column);
    return rec ? *rec : nullptr;
}

// The plain pointer doesn't keep the record alive; code that holds a cell across a rebuild needs
// FindCellRecord.
BlockData* FindCell(int row, int column) {
    const BlockRecord* rec = Lookup(row, column);
    return rec ? rec->get() : nullptr;
}

}  // namespace tess
