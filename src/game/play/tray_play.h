#pragma once
// The tray as play sees it: its pieces in slot order, the check that dims a piece with no room
// on the board and marks it with a padlock, the pool's kinds that would fit, and the exchange a
// reward buys.
#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "engine/assets.h"
#include "engine/node.h"
#include "engine/routine.h"
#include "game/play/game_part.h"

namespace tess {

// The pieces in the tray, slot order, held in place: the out-of-moves test asks for them after
// every move, and a list on the heap each time cost more than the question.
class TrayPieceList {
  public:
    static constexpr std::size_t kMaxSlots = 8;
    using value_type = eng::Node*;
    using const_iterator = eng::Node* const*;
    using iterator = const_iterator;

    void push_back(eng::Node* piece) {
        if (count_ < kMaxSlots) pieces_[count_++] = piece;
    }
    const_iterator begin() const { return pieces_.data(); }
    const_iterator end() const { return pieces_.data() + count_; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    eng::Node* operator[](std::size_t i) const { return pieces_[i]; }
    operator std::vector<eng::Node*>() const { return {begin(), end()}; }
    operator std::span<eng::Node* const>() const { return {pieces_.data(), count_}; }
    friend bool operator==(const TrayPieceList& a, const std::vector<eng::Node*>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

  private:
    std::array<eng::Node*, kMaxSlots> pieces_{};
    std::size_t count_ = 0;
};

class TrayPlay : public GamePart {
  public:
    using GamePart::GamePart;

    eng::Node* UI_TrayBLock = nullptr;
    // The padlock a locked piece shows on its well's corner, beside its washed-out colour.
    eng::SpriteId LockMark = 0;
    static constexpr std::string_view kLockMarkName = "LockMark";

    TrayPieceList TrayPieces() const;  // first child of each occupied slot, slot order
    eng::Node* TrayContainer() const;
    void CheckTray();
    std::vector<eng::Node*> Select_able_block() const;
    void On_change_tray_blocks();
    eng::Routine change_tray_active();

  private:
    mutable eng::NodeRef trayContainer_;  // found by name once, while it stays where it was
};

}  // namespace tess
