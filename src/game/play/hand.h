#pragma once
// The player's hand: the piece held by the finger or picked by key, the preview of where it
// would land, and the keyboard's marks (the board cursor, and the ring round the button Enter
// presses). The controller's pointer events come straight here, and the preview works on the
// hand's own lists, so a drag costs what it cost before the hand was a part.
#include <optional>
#include <vector>

#include "engine/assets.h"
#include "engine/input.h"
#include "engine/node.h"
#include "game/play/game_part.h"
#include "game/rules/block.h"

namespace tess {

class Hand : public GamePart {
  public:
    using GamePart::GamePart;

    eng::Node* UI_Key_Cursor = nullptr;
    eng::Node* UI_Key_Focus = nullptr;
    eng::SpriteId BlockImage1 = 0;  // a cell's own sprite, and the one a line to clear shows
    eng::SpriteId BlockImage2 = 0;
    std::vector<eng::Node*> hintColorBlocks;
    std::vector<BlockRecord> hintBlockData;
    bool blockSelected = false;
    eng::NodeRef SelectedObject;
    eng::NodeRef LastCheckedBlock;
    // The keyboard's hand: the cell under the held piece's anchor block (or just marked), and
    // whether the piece in hand was picked by key.
    int KeyRow = 4, KeyColumn = 3;
    bool KeyCursorShown = false;
    bool KeyHand = false;

    bool CheckForEmptyBlocks(const eng::Node* BlockToCheck) const;  // for the piece held

    // Preview
    void CheckForHintBlocks(const eng::Node* BlockToCheck);
    void ResetBlockColor();

    // Drag and drop (hand.cpp)
    void on_pointer_down(const eng::PointerEvent& e);
    void on_begin_drag(const eng::PointerEvent& e);
    void on_drag(const eng::PointerEvent& e);
    void on_pointer_up(const eng::PointerEvent& e);
    void on_application_pause(bool paused);  // a held piece goes back to its slot

    // The keyboard (hand_keys.cpp): this frame's keys, then the marks where they belong.
    void OnKeys();
    void KeyMove(int rows, int columns);
    void KeyPick(int slot);  // refused as a press on that slot would be
    void KeyPlace();         // where the piece fits; elsewhere it stays in hand
    bool KeyPutBack();       // the piece picked by key goes home; whether there was one
    bool KeyHolding() const { return KeyHand && blockSelected && SelectedObject; }
    bool BoardUp() const;  // playing, and a press on the cursor's cell would reach the board
    void PlaceKeyMarks();

  private:
    void FollowFinger(const eng::PointerEvent& e);
    eng::Node* AnchorProbe() const;
    // What lies under the finger and under the held piece's anchor, in one probe.
    struct HandProbe {
        eng::Vec2 screen;
        eng::Node* underFinger = nullptr;
        eng::Node* underAnchor = nullptr;
    };
    HandProbe ProbeUnderHand(const eng::PointerEvent& e) const;
    // The drag's start probes for the drag event that the same pointer move brings next: nothing
    // moves in between, so that event takes this answer instead of probing again.
    std::optional<HandProbe> dragStartProbe;
    // Where the held piece's anchor is; none while nothing with an anchor is held.
    std::optional<eng::Vec2> AnchorPoint() const;
    void BackToSlot();
    bool PlaceHeld();  // the drop: the piece held goes where its anchor is, if it fits there
    void HoldAtCursor();
    void ClampCursor();
};

}  // namespace tess
