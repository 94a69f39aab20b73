// The game controller's board rules: the placement test and the out-of-moves test.
#include <algorithm>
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
    std::vector<eng::Node*> pieces = TrayPieces();
    if (pieces.empty() || !BlockManager::instance) return;
    if (AnyPieceFitsAnywhere(pieces)) return;
    start_routine("LoadGameOver", LoadGameOver());
}

}  // namespace tess
