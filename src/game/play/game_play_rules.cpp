// The game controller's move: the placement test, placing the piece the hand let go of, and the
// out-of-moves test.
#include <algorithm>
#include <optional>
#include <string>

#include "engine/engine.h"
#include "game/play/game_play.h"
#include "game/play/sounds.h"
#include "game/records/entity.h"
#include "game/records/pref_keys.h"
#include "game/rules/board_rules.h"
#include "game/services/global.h"

namespace tess {

bool GamePlay::CheckForEmptyBlocks2(const eng::Node* BlockToCheck,
                                    const eng::Node* SelectedObj) const {
    return PieceFitsOn(SelectedObj, BlockToCheck);
}

int GamePlay::LineBonus(int lines) {
    return tess::LineBonus(lines);
}

void GamePlay::CheckForRestObjectPlacing() {
    // Another move's clear is still freeing cells; that move runs this test again when its clear
    // is over, so judging the board now could end a game that still has moves.
    if (!cells.clearingBlocks.empty()) return;
    const TrayPieceList pieces = TrayPieces();
    if (pieces.empty() || !BlockManager::instance) return;
    if (AnyPieceFitsAnywhere(pieces)) return;
    loadGameOver = start_routine("LoadGameOver", LoadGameOver());
}

eng::Routine GamePlay::PlaceObject(eng::NodeRef BlockToCheck) {
    eng::NodeRef placed = hand.SelectedObject;
    const Block* b = BlockOf(placed.get());
    eng::Node* target = BlockToCheck.get();
    std::string move = "piece=" + std::to_string(b ? b->ObjectDetails.blockID : -1);
    if (auto cell = target ? ParseCellName(target->name) : std::nullopt)
        move += " row=" + std::to_string(cell->first) + " col=" + std::to_string(cell->second);
    // The release has just found that the piece fits here.
    if (auto cells = b ? ShapeCellsOn(b->ObjectDetails.objectBlocksids, target) : std::nullopt) {
        for (const BlockRecord& cell : *cells) {
            if (cell->block && cell->block->image) cell->block->image->color = {1, 1, 1, 1};
            cell->isFilled = true;
        }
    }
    hand.blockSelected = false;
    if (eng::Node* piece = placed.get()) piece->destroy();
    hand.SelectedObject = {};
    co_await start_routine("CheckForRowColumn", CheckForRowColumn(placed));

    if (BlockTrayManager::instance) BlockTrayManager::instance->OnPlacingBlock();
    CheckTray();
    CheckForRestObjectPlacing();
    scoring.TotalMoves += 1;
    if (Entity::Achievement_first_move == 0)
        if (Global* g = Global::Instance()) g->RecordFirstAchievement();
    RecordMove("move=" + std::to_string(scoring.TotalMoves) + " " + move +
               " score=" + std::to_string(scoring.Score));
}

}  // namespace tess
