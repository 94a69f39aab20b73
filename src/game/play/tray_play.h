#pragma once
// The tray as play sees it: its pieces in slot order, the check that dims a piece with no room
// on the board and marks it with a padlock, the pool's kinds that would fit, and the exchange a
// reward buys.
#include <vector>

#include "engine/assets.h"
#include "engine/node.h"
#include "engine/routine.h"
#include "game/play/game_part.h"

namespace tess {

class TrayPlay : public GamePart {
  public:
    using GamePart::GamePart;

    eng::Node* UI_TrayBLock = nullptr;
    // The padlock a locked piece shows on its well's corner, beside its washed-out colour.
    eng::SpriteId LockMark = 0;
    static constexpr std::string_view kLockMarkName = "LockMark";

    std::vector<eng::Node*> TrayPieces() const;  // first child of each occupied slot, slot order
    eng::Node* TrayContainer() const;
    void CheckTray();
    std::vector<eng::Node*> Select_able_block() const;
    void On_change_tray_blocks();
    eng::Routine change_tray_active();
};

}  // namespace tess
