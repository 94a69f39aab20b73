#pragma once
// One pointer, the keyboard, the back key and application pause, queued by a backend or a test
// and dispatched at the start of each frame step.
//
// A press goes to the topmost raycast-target image under the pointer; from there up, the first
// node with a button or with a behaviour that wants pointer events receives the press, the drags
// and the release. A drag starts once the pointer has moved `drag_threshold_px` from the press.
// Buttons fire on release over the button that was pressed.
//
// Keys other than the back key are only listed for the frame (keys()); the game decides what they
// do. A button focus for the keyboard lives here too, so that a pointer press can drop it.
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "engine/node.h"

namespace eng {

class Scene;
class Behaviour;

struct PointerEvent {
    Vec2 screen;           // pixels, y down
    Vec2 world;            // world units
    NodeRef press_object;  // the UI object under the pointer at the press
};

// The keys a game can be played with. Letters that move (WASD) arrive as the arrows.
enum class Key { left, right, up, down, slot1, slot2, slot3, enter, space, tab, back_tab };

// The node a press at this world point goes to: from the topmost raycast-target image up, the
// first with an interactable button or a behaviour that wants pointer events; null for none.
Node* press_receiver(Scene& scene, Vec2 world);

// Keyboard focus over the buttons a pointer could press right now. A button can be pressed when
// a tap at the centre of its rectangle, on screen, would reach it: hidden, inactive, covered
// (a popup's backdrop over it) and off-screen buttons are passed over.
class ButtonFocus {
  public:
    // Those buttons, in reading order: top to bottom, then left to right.
    static std::vector<Node*> pressable(Scene& scene);
    static bool can_press(Scene& scene, Node& button);

    // The focused button while it can be pressed; null otherwise (the focus is kept, so a button
    // a popup covered is focused again when the popup goes).
    Node* focused(Scene& scene) const;
    // Tab: the next pressable button (the previous one backwards), wrapping round; the first
    // (last) when the focus is on none of them.
    Node* step(Scene& scene, bool backwards = false);
    // Enter: clicks the focused button if it can be pressed. Whether it did.
    bool press(Scene& scene);
    void clear() { focused_ = {}; }

  private:
    NodeRef focused_;
};

class Input {
  public:
    void pointer_down(Vec2 px) { queue_.push_back({Kind::down, px, false}); }
    void pointer_move(Vec2 px) { queue_.push_back({Kind::move, px, false}); }
    void pointer_up(Vec2 px) { queue_.push_back({Kind::up, px, false}); }
    void back_key() { queue_.push_back({Kind::back, {}, false}); }
    void key_down(Key key) { queue_.push_back({Kind::key, {}, false, key}); }
    void application_pause(bool paused) { queue_.push_back({Kind::pause, {}, paused}); }

    void dispatch(Scene& scene);  // once per frame, first thing
    bool back_released() const { return back_this_frame_; }
    bool pointer_held() const { return pressed_; }
    bool has_pending() const { return !queue_.empty(); }
    // The keys pressed this frame, in order.
    const std::vector<Key>& keys() const { return keys_this_frame_; }
    // A pointer press came this frame (it may already have been released).
    bool pointer_pressed() const { return pressed_this_frame_; }
    ButtonFocus& focus() { return focus_; }

    // Something drawn over the game that the back key closes (a service's own screen) claims the
    // key while it is up: the newest claim that answers true takes the press, and
    // back_released() stays false that frame, so the game underneath does not also act on it.
    int claim_back(std::function<bool()> claim);
    void release_back(int claim_id);

    float drag_threshold_px = 10;

  private:
    enum class Kind { down, move, up, back, pause, key };
    struct Raw {
        Kind kind;
        Vec2 px;
        bool flag;
        Key key = Key::enter;
    };
    Behaviour* receiver_behaviour() const;
    PointerEvent make_event(Scene& scene, Vec2 px) const;

    bool back_claimed();

    std::deque<Raw> queue_;
    std::vector<std::pair<int, std::function<bool()>>> back_claims_;
    int next_claim_ = 1;
    bool back_this_frame_ = false;
    std::vector<Key> keys_this_frame_;
    bool pressed_this_frame_ = false;
    ButtonFocus focus_;
    bool pressed_ = false;
    bool dragging_ = false;
    Vec2 press_px_{};
    NodeRef press_object_;
    NodeRef receiver_;  // node of the behaviour or button that got the press
    bool receiver_is_button_ = false;
};

}  // namespace eng
