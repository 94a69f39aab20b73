#pragma once
// The board's cells as play changes them: full lines cleared, with the fly-offs, the praise and
// the count they set off; the filled cells dimmed under a panel or the game over; the colour and
// sprite an emptied cell takes; and the bombs' records.
#include <vector>

#include "engine/assets.h"
#include "engine/node.h"
#include "engine/routine.h"
#include "game/play/game_part.h"
#include "game/rules/block.h"

namespace tess {

// A bomb placed on a board cell (the bomb mode keeps the record; no rule uses it yet).
struct BombModedetails {
    BlockRecord block;
    int counter = 0;
    BombModedetails(BlockRecord _block, int _counter)
        : block(std::move(_block)), counter(_counter) {}
};

class BoardCells : public GamePart {
  public:
    using GamePart::GamePart;

    // The clear's effects: the copied cell, the praise and its sprites, the count's sprites.
    eng::Node* sampleBlock = nullptr;
    eng::Node* sampleEffect = nullptr;
    std::vector<eng::SpriteId> Sp_Text;
    std::vector<eng::SpriteId> Sp_Num;
    eng::Node* UI_Count_Effect = nullptr;
    eng::SpriteId blockImage = 0;  // the cells' normal sprite, for undoing bomb overlays
    eng::Color blockColor{0, 0, 0, 0};
    std::vector<BombModedetails> bombPlacingDetails;
    // Cells that running clears have still to visit (a crossing twice). A full line made only of
    // these is already being cleared and must not count again for a piece dropped meanwhile.
    std::vector<BlockRecord> clearingBlocks;

    eng::Routine CheckForRowColumn(eng::NodeRef sObj);
    void all_block_off();
    void all_block_on();
    void ClearBombs();  // a new game's board: the overlays off, the records gone

  private:
    void FadeFilledCells(float alpha);
};

}  // namespace tess
