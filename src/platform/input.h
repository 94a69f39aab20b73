#pragma once
// One pointer, the back key and application pause, queued by a backend or a test and dispatched
// at the start of each frame step.
//
// A press goes to the topmost raycast-target image under the pointer; from there up, the first
// node with a button or with a behaviour that wants pointer events receives the press, the drags
// and the release. A drag starts once the pointer has moved `drag_threshold_px` from the press.
// Buttons fire on release over the button that was pressed.
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "platform/math.h"
#include "platform/node.h"

namespace eng {

class Scene;
class Behaviour;

struct PointerEvent {
    Vec2 screen;           // pixels, y down
    Vec2 world;            // world units
    NodeRef press_object;  // the UI object under the pointer at the press
};

class Input {
  public:
    void pointer_down(Vec2 px) { queue_.push_back({Kind::down, px, false}); }
    void pointer_move(Vec2 px) { queue_.push_back({Kind::move, px, false}); }
    void pointer_up(Vec2 px) { queue_.push_back({Kind::up, px, false}); }
    void back_key() { queue_.push_back({Kind::back, {}, false}); }
    void application_pause(bool paused) { queue_.push_back({Kind::pause, {}, paused}); }

    void dispatch(Scene& scene);  // once per frame, first thing
    bool back_released() const { return back_this_frame_; }
    bool pointer_held() const { return pressed_; }
    bool has_pending() const { return !queue_.empty(); }

    // Something drawn over the game that the back key closes (a service's own screen) claims the
    // key while it is up: the newest claim that answers true takes the press, and
    // back_released() stays false that frame, so the game underneath does not also act on it.
    int claim_back(std::function<bool()> claim);
    void release_back(int claim_id);

    float drag_threshold_px = 10;

  private:
    enum class Kind { down, move, up, back, pause };
    struct Raw {
        Kind kind;
        Vec2 px;
        bool flag;
    };
    Behaviour* receiver_behaviour() const;
    PointerEvent make_event(Scene& scene, Vec2 px) const;

    bool back_claimed();

    std::deque<Raw> queue_;
    std::vector<std::pair<int, std::function<bool()>>> back_claims_;
    int next_claim_ = 1;
    bool back_this_frame_ = false;
    bool pressed_ = false;
    bool dragging_ = false;
    Vec2 press_px_{};
    NodeRef press_object_;
    NodeRef receiver_;  // node of the behaviour or button that got the press
    bool receiver_is_button_ = false;
};

}  // namespace eng
