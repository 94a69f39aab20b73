#pragma once
// The board's cells and the pieces' shapes.
//
// Beside the records the board keeps the same facts as bits, one per cell (bit row * 8 + column),
// for the fit tests; the records keep them up to date themselves, so whoever writes a record's
// isFilled or a shape's blocks, records and bits cannot disagree.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/behaviour.h"
#include "engine/math.h"
#include "engine/node.h"
#include "game/records/game_context.h"

namespace tess {

// Which cells a board has and which of them are filled. The board is 8 x 8 at most.
struct BoardBits {
    std::uint64_t cells = 0;
    std::uint64_t filled = 0;
    std::uint64_t Free() const { return cells & ~filled; }
};

// A cell's filled flag. It reads and writes as a bool; a write also sets the cell's bit on its
// board. A record that is no board's cell (a copy, one made by hand, one of a board rebuilt since)
// keeps a flag of its own.
class FilledFlag {
  public:
    FilledFlag(bool filled = false) : filled_(filled) {}
    FilledFlag(const FilledFlag& other) : filled_(other.filled_) {}
    FilledFlag& operator=(const FilledFlag& other) { return *this = static_cast<bool>(other); }
    FilledFlag& operator=(bool filled) {
        filled_ = filled;
        if (board_) board_->filled = filled ? board_->filled | bit_ : board_->filled & ~bit_;
        return *this;
    }
    operator bool() const { return filled_; }

  private:
    friend class BlockManager;
    bool filled_;
    std::shared_ptr<BoardBits> board_;  // shared: records outlive the board they were built for
    std::uint64_t bit_ = 0;
};

// One board cell.
struct BlockData {
    int blockId;
    int rowId;
    int columnId;
    FilledFlag isFilled;
    bool isHint;
    eng::Node* block;  // the cell's image

    BlockData(int blockId_, int rowId_, int columnId_, bool isFilled_, bool isHint_,
              eng::Node* block_)
        : blockId(blockId_),
          rowId(rowId_),
          columnId(columnId_),
          isFilled(isFilled_),
          isHint(isHint_),
          block(block_) {}
};

// Records are shared: a preview may still hold records of a board that was rebuilt since.
using BlockRecord = std::shared_ptr<BlockData>;

// One block of a piece, as an offset from the anchor block.
struct BlockShapeDetails {
    int rowID = 0;
    int columnId = 0;
};

// A shape as board bits: its blocks and its anchor, with the top-left corner of their box at bit
// 0. `top` and `left` say where that corner lies from the anchor (0 or less); `corners` are the
// cells where the corner may lie with the whole box on the board (none for a box over 8 wide).
struct ShapeMask {
    std::uint64_t bits = 1;
    std::uint64_t corners = ~std::uint64_t{0};
    int top = 0;
    int left = 0;
};

ShapeMask MaskOf(const std::vector<BlockShapeDetails>& offsets);

// A piece's blocks as offsets from its anchor, and their mask, made whenever the blocks are set.
// It reads as the list of offsets it holds.
class ShapeBlocks {
  public:
    ShapeBlocks() = default;
    ShapeBlocks(std::vector<BlockShapeDetails> offsets)
        : offsets_(std::move(offsets)), mask_(MaskOf(offsets_)) {}
    ShapeBlocks(std::initializer_list<BlockShapeDetails> offsets)
        : ShapeBlocks(std::vector<BlockShapeDetails>(offsets)) {}

    operator const std::vector<BlockShapeDetails>&() const { return offsets_; }
    std::vector<BlockShapeDetails>::const_iterator begin() const { return offsets_.begin(); }
    std::vector<BlockShapeDetails>::const_iterator end() const { return offsets_.end(); }
    std::size_t size() const { return offsets_.size(); }
    bool empty() const { return offsets_.empty(); }
    const BlockShapeDetails& operator[](std::size_t i) const { return offsets_[i]; }
    const ShapeMask& Mask() const { return mask_; }

  private:
    std::vector<BlockShapeDetails> offsets_;
    ShapeMask mask_;
};

struct BlockShape {
    int blockID = 0;
    int totalBlocks = 0;
    int totalRows = 0;
    int totalColumns = 0;
    ShapeBlocks objectBlocksids;
    eng::Color blockColor{1, 1, 1, 1};
    eng::Node* ColliderObject = nullptr;  // the anchor block's image

    BlockShape() = default;
    // Takes the colour from the anchor image, as the piece is drawn.
    BlockShape(int objectId, int totalBlocks_, int totalRows_, int totalColumns_,
               std::vector<BlockShapeDetails> objectBlocksids_, eng::Node* colliderObject,
               eng::Color blockColor_);
};

enum class BlockColorName : int {
    RED = 0,
    GREEN = 1,
    BLUE = 2,
    PURPLE = 3,
    YELLOW = 4,
    ORANGE = 5,
    BROWN = 6
};

// One row of a colour table: the colour a piece of that colour name takes.
struct colorData {
    BlockColorName blockColorName = BlockColorName::RED;
    eng::Color color{1, 1, 1, 1};
};

// The component on a piece's root object. Final: BlockOf finds it by its exact type.
class Block final : public eng::Copyable<Block> {
  public:
    bool able = true;
    BlockShape ObjectDetails;
    int blockProbability = 0;
    eng::Vec3 OrigionalScale{1, 1, 1};
    BlockColorName thisBlockColorName = BlockColorName::RED;  // not read
    colorData DarkColorData;
    colorData LightColorData;

    void awake() override;
    // Recolours the piece's block images, and its shape's colour, for that theme.
    void ThemeManager_OnThemeChangedEvent(bool isDarkTheme);
    void remap(const eng::NodeMap& map) override {
        eng::remap_node(ObjectDetails.ColliderObject, map);
    }

    // The inner "blocksContainer" gets back the scale it had when the piece was created.
    void ResetScaling();
    eng::Node* blocksContainer() const;
};

// The Block on a piece's root object, or null. Asked on every drag event: no cast per lookup.
const Block* BlockOf(const eng::Node* piece);
Block* BlockOf(eng::Node* piece);

class BlockManager : public eng::Behaviour {
  public:
    static constexpr SceneInstance<BlockManager> instance{};

    int TotalRows = 8;
    int TotalColumns = 8;
    std::vector<BlockRecord> BlockList;
    eng::Color blockColor{0, 0, 0, 0};  // the empty-cell colour in use
    // Empty-cell colours: entry 0 the dark theme's, entry 1 the light theme's.
    std::vector<eng::Color> ThemeColors;

    void awake() override;
    void start() override;
    void on_destroy() override;

    // InitializeBlocks appends a record for every cell found; the first record of a position is
    // that cell's, in the index and in the bits. ReInitializeBlocks starts both afresh.
    void InitializeBlocks();
    void ReInitializeBlocks();

    // Cells showing either theme's empty colour take that theme's; filled cells keep theirs.
    void OnThemeChangedEvent(bool isDarkTheme);

    const BoardBits& Bits() const { return *bits_; }
    const BlockRecord* CellAt(int row, int column) const {
        if (row < 0 || row >= 8 || column < 0 || column >= 8) return nullptr;
        const BlockRecord& rec = grid_[static_cast<std::size_t>(row * 8 + column)];
        return rec ? &rec : nullptr;
    }

  private:
    std::shared_ptr<BoardBits> bits_ = std::make_shared<BoardBits>();
    std::array<BlockRecord, 64> grid_{};
};

// "Block_3_5" -> (3, 5). Only the second and third parts are read; the prefix is the caller's test.
std::optional<std::pair<int, int>> ParseAnyCellName(std::string_view name);
inline std::optional<std::pair<int, int>> ParseCellName(std::string_view name) {
    // The board's own names, "Block_r_c" with one digit each, are read on every drag event.
    auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    if (name.size() == 9 && name.substr(0, 6) == "Block_" && digit(name[6]) && name[7] == '_' &&
        digit(name[8]))
        return std::pair{name[6] - '0', name[8] - '0'};
    return ParseAnyCellName(name);
}

// The record of (row, column) on the registered board; none off the board.
BlockData* FindCell(int row, int column);
BlockRecord FindCellRecord(int row, int column);

}  // namespace tess
