/*
 * Turns piece shapes into 64-bit masks and keeps the board's grid of cell records, with lookups
 * into it. Shape and board both number a cell as row * 8 + column, so a shape's mask can be
 * shifted onto the board's bits. BlockManager's start builds the grid from child nodes named by
 * row and column, and the records in the grid share one BoardBits object. The free lookup
 * functions go through BlockManager's instance and return null while no manager holds it.
 */
#include "game/rules/block.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <typeinfo>

#include "engine/log.h"
#include "engine/scene.h"
#include "game/records/extention_methods.h"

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
    // The collider's image, when there is one, overrides the colour passed in.
    if (ColliderObject && ColliderObject->image) blockColor = ColliderObject->image->color;
}

eng::Node* Block::blocksContainer() const {
    return node().find_child("blocksContainer");
}

// ResetScaling restores the scale saved here, so this must run before anything resizes the
// container.
void Block::awake() {
    if (eng::Node* c = blocksContainer()) OrigionalScale = c->local_scale;
    able = true;
}

void Block::ThemeManager_OnThemeChangedEvent(bool isDarkTheme) {
    const colorData& data = isDarkTheme ? DarkColorData : LightColorData;
    eng::Node* images = node().first_child();
    if (!images) return;
    for (const auto& child : images->children()) {
        if (child->image) child->image->color = data.color;
        // Set for a child with or without an image; a piece whose first child is empty keeps its
        // old shape colour.
        ObjectDetails.blockColor = data.color;
    }
}

void Block::ResetScaling() {
    if (eng::Node* c = blocksContainer()) c->local_scale = OrigionalScale;
}

// Shifts the offsets so the shape's top-left corner is bit 0. Offsets (0,1) and (1,0) with the
// anchor give bits 0, 1 and 8, which is 259.
ShapeMask MaskOf(const std::vector<BlockShapeDetails>& offsets) {
    // The anchor is part of the shape whether or not the offsets list it.
    long long top = 0, bottom = 0, left = 0, right = 0;
    for (const auto& s : offsets) {
        top = std::min<long long>(top, s.rowID);
        bottom = std::max<long long>(bottom, s.rowID);
        left = std::min<long long>(left, s.columnId);
        right = std::max<long long>(right, s.columnId);
    }
    ShapeMask m;
    m.top = static_cast<int>(top);
    m.left = static_cast<int>(left);
    // Measured in long long because the difference of two distant int offsets could overflow an
    // int. A shape over 8 either way gets no corners, and returning here keeps the shifts below
    // within 64 bits.
    const long long height = bottom - top + 1, width = right - left + 1;
    if (height > 8 || width > 8) {
        m.corners = 0;
        return m;
    }
    auto bit = [&](long long r, long long c) {
        return std::uint64_t{1} << static_cast<unsigned>((r - top) * 8 + (c - left));
    };
    m.bits = bit(0, 0);
    for (const auto& s : offsets)
        m.bits |= bit(s.rowID, s.columnId);
    // One bit for each column where the left edge fits: width 3 gives (1 << 6) - 1, columns 0 to
    // 5. The loop repeats it for each top row that fits, so height 2 uses rows 0 to 6.
    const std::uint64_t row = (std::uint64_t{1} << static_cast<unsigned>(9 - width)) - 1;
    m.corners = 0;
    for (long long r = 0; r + height <= 8; ++r)
        m.corners |= row << static_cast<unsigned>(r * 8);
    return m;
}

namespace {
template <class B>
B* FindBlock(const eng::Node* piece) {
    if (!piece) return nullptr;
    for (const auto& b : piece->behaviours()) {
        const eng::Behaviour& behaviour = *b;
        // An exact type match: a behaviour derived from Block is passed over.
        if (typeid(behaviour) == typeid(Block)) return static_cast<B*>(b.get());
    }
    return nullptr;
}
}  // namespace

const Block* BlockOf(const eng::Node* piece) {
    return FindBlock<const Block>(piece);
}

Block* BlockOf(eng::Node* piece) {
    return FindBlock<Block>(piece);
}

void BlockManager::awake() {
    // The claim's result is not used, so a manager that fails to get the instance stays in the
    // scene.
    instance.claim(this);
}

void BlockManager::on_destroy() {
    instance.release(this);
}

void BlockManager::start() {
    // The board is 8 x 8 whatever the scene says.
    TotalRows = 8;
    TotalColumns = 8;
    blockColor = {0, 0, 0, 0};
    // Comes last because it loops over the sizes and paints cells with the colour set above.
    InitializeBlocks();
}

void BlockManager::InitializeBlocks() {
    assert(TotalRows <= 8 && TotalColumns <= 8 && "the bits hold an 8 x 8 board");
    for (int r = 0; r < TotalRows; ++r) {
        for (int c = 0; c < TotalColumns; ++c) {
            eng::Node* cell =
                node().find_child("Block_" + std::to_string(r) + "_" + std::to_string(c));
            if (!cell) continue;
            if (cell->image) cell->image->color = blockColor;
            auto rec = std::make_shared<BlockData>(r * TotalColumns + c, r, c, false, false, cell);
            BlockList.push_back(rec);
            BlockRecord& slot = grid_[static_cast<std::size_t>(r * 8 + c)];
            // The first record for a cell keeps the slot. On a repeated call the new record joins
            // BlockList only and is not tied to the board's bits.
            if (slot) continue;
            slot = rec;
            rec->isFilled.board_ = bits_;
            rec->isFilled.bit_ = std::uint64_t{1} << (r * 8 + c);
            bits_->cells |= rec->isFilled.bit_;
        }
    }
}

void BlockManager::OnThemeChangedEvent(bool isDarkTheme) {
    if (ThemeColors.size() < 2) {
        eng::log_warning("BlockManager: ThemeColors holds " + std::to_string(ThemeColors.size()) +
                         " colours, two are needed; the board keeps its colours");
        return;
    }
    const eng::Color dark = ThemeColors[0], light = ThemeColors[1];
    blockColor = isDarkTheme ? dark : light;
    // Only cells showing exactly one of the two theme colours change; any other colour stays.
    for (const auto& cell : node().children())
        if (cell->image && (cell->image->color == dark || cell->image->color == light))
            cell->image->color = blockColor;
}

void BlockManager::ReInitializeBlocks() {
    BlockList.clear();
    // The old records keep the old bits: a clear or preview still holding them writes there.
    bits_ = std::make_shared<BoardBits>();
    // Emptied before the rebuild, since InitializeBlocks skips occupied slots and would leave the
    // old records in place.
    grid_ = {};
    InitializeBlocks();
}

// "Block_3_5" gives (3, 5), and so does "Block_3_5_x". The first part is not checked, and neither
// is the range: "Block_9_9" gives (9, 9).
std::optional<std::pair<int, int>> ParseAnyCellName(std::string_view name) {
    // Parts split at every "_"; only the second and third are read, so no list is built.
    std::size_t first = name.find('_');
    if (first == std::string_view::npos) return std::nullopt;
    std::size_t second = name.find('_', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    std::size_t third = name.find('_', second + 1);
    std::string_view rowPart = name.substr(first + 1, second - first - 1);
    std::string_view columnPart = name.substr(
        second + 1, third == std::string_view::npos ? std::string_view::npos : third - second - 1);
    int row = ExtentionMethods::TryParseInt(rowPart, -1);
    int column = ExtentionMethods::TryParseInt(columnPart, -1);
    // -1 is the fallback for text that is no integer, so a part that really says -1 is refused
    // too.
    if (row == -1 || column == -1) return std::nullopt;
    return std::make_pair(row, column);
}

// Returns a shared record, which stays alive for the caller even after ReInitializeBlocks drops
// the manager's own references.
BlockRecord FindCellRecord(int row, int column) {
    const BlockRecord* rec =
        BlockManager::instance ? BlockManager::instance->CellAt(row, column) : nullptr;
    return rec ? *rec : nullptr;
}

// Returns a plain pointer with no share in ownership, so it must not be kept across
// ReInitializeBlocks.
BlockData* FindCell(int row, int column) {
    const BlockRecord* rec =
        BlockManager::instance ? BlockManager::instance->CellAt(row, column) : nullptr;
    return rec ? rec->get() : nullptr;
}

}  // namespace tess
