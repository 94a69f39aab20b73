#pragma once
// The board's cells and the pieces' shapes.
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/behaviour.h"
#include "platform/math.h"
#include "platform/node.h"

namespace tess {

// One board cell.
struct BlockData {
    int blockId;
    int rowId;
    int columnId;
    bool isFilled;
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

struct BlockShape {
    int blockID = 0;
    int totalBlocks = 0;
    int totalRows = 0;
    int totalColumns = 0;
    std::vector<BlockShapeDetails> objectBlocksids;
    eng::Color blockColor{1, 1, 1, 1};
    eng::Node* ColliderObject = nullptr;  // the anchor block's image

    BlockShape() = default;
    // Takes the colour from the anchor image, as the piece is drawn.
    BlockShape(int objectId, int totalBlocks_, int totalRows_, int totalColumns_,
               std::vector<BlockShapeDetails> objectBlocksids_, eng::Node* colliderObject,
               eng::Color blockColor_);
};

enum class BlockColorName { Maple, Oak, Cherry, Walnut, Teak, Ash };

// A piece's colours under one theme.
struct colorData {
    eng::Color blockColor{1, 1, 1, 1};
    eng::Color shadowColor{0, 0, 0, 0.35f};
};

// The component on a piece's root object.
class Block : public eng::Copyable<Block> {
  public:
    bool able = true;
    BlockShape ObjectDetails;
    int blockProbability = 0;
    eng::Vec3 OrigionalScale{1, 1, 1};
    BlockColorName thisBlockColorName = BlockColorName::Maple;
    colorData DarkColorData;
    colorData LightColorData;

    void awake() override;
    void remap(const eng::NodeMap& map) override {
        eng::remap_node(ObjectDetails.ColliderObject, map);
    }

    // The inner "blocksContainer" gets back the scale it had when the piece was created.
    void ResetScaling();
    eng::Node* blocksContainer() const;
};

// The Block on a piece's root object, or null.
const Block* BlockOf(const eng::Node* piece);
Block* BlockOf(eng::Node* piece);

class BlockManager : public eng::Behaviour {
  public:
    static inline BlockManager* instance = nullptr;

    int TotalRows = 8;
    int TotalColumns = 8;
    std::vector<BlockRecord> BlockList;
    eng::Color blockColor{0, 0, 0, 0};
    std::vector<eng::Color> ThemeColors;

    void awake() override;
    void start() override;
    void on_destroy() override;

    void InitializeBlocks();
    void ReInitializeBlocks();
};

// "Block_3_5" -> (3, 5). Only the second and third parts are read; the prefix is the caller's test.
std::optional<std::pair<int, int>> ParseCellName(std::string_view name);

// The record of (row, column) on the registered board, by a linear search; none off the board.
BlockData* FindCell(int row, int column);
BlockRecord FindCellRecord(int row, int column);

}  // namespace tess
