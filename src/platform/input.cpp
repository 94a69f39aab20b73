/*
 * Turns queued pointer, back and pause events into calls on buttons, behaviours and the scene.
 * dispatch drains the queue in order; a press picks one receiver, and the moves and the release
 * that follow go to it wherever the pointer is by then. The receiver is held as a NodeRef and
 * looked up again for each call, because a handler may destroy nodes or change their behaviours.
 */
#include "platform/input.h"

#include <algorithm>
#include <cmath>

#include "platform/behaviour.h"
#include "platform/scene.h"

namespace eng {

namespace {
Behaviour* pointer_behaviour(Node* n) {
    if (!n) return nullptr;
    for (const auto& b : n->behaviours())
        if (b->wants_pointer()) return b.get();
    return nullptr;
}

// Climbs from the topmost hit, so a label lying on a button counts as that button. Buttons that
// are not interactable are passed over in favour of an ancestor.
Node* button_at(Scene& scene, Vec2 world) {
    for (Node* n = scene.raycast_ui(world); n; n = n->parent())
        if (n->button && n->button->interactable) return n;
    return nullptr;
}
}  // namespace

Behaviour* Input::receiver_behaviour() const {
    return pointer_behaviour(receiver_.get());
}

// The position is the current one, but the object is still the one hit at the press, also for
// drags and the release.
PointerEvent Input::make_event(Scene& scene, Vec2 px) const {
    return {px, scene.screen_to_world(px), press_object_};
}

int Input::claim_back(std::function<bool()> claim) {
    back_claims_.emplace_back(next_claim_, std::move(claim));
    return next_claim_++;
}

void Input::release_back(int claim_id) {
    std::erase_if(back_claims_, [&](const auto& c) { return c.first == claim_id; });
}

bool Input::back_claimed() {
    for (std::size_t i = back_claims_.size(); i-- > 0;) {
        // A claim may release itself, or others, while it runs.
        auto claim = back_claims_[i].second;
        if (claim && claim()) return true;
        // A claim that released others may have shortened the list. If the newest of three
        // releases all three, i drops from 2 to 0 and the loop ends; otherwise index 1 would be
        // read from an empty vector.
        i = std::min(i, back_claims_.size());
    }
    return false;
}

void Input::dispatch(Scene& scene) {
    back_this_frame_ = false;
    while (!queue_.empty()) {
        Raw ev = queue_.front();
        // Taken off before it is handled, so an event that a handler queues goes to the back and
        // is still dispatched in this call.
        queue_.pop_front();
        switch (ev.kind) {
            case Kind::back:
                if (!back_claimed()) back_this_frame_ = true;
                break;
            case Kind::pause:
                scene.broadcast_pause(ev.flag);
                break;
            case Kind::down: {
                if (pressed_) break;  // one pointer
                pressed_ = true;
                dragging_ = false;
                press_px_ = ev.px;
                Vec2 world = scene.screen_to_world(ev.px);
                Node* hit = scene.raycast_ui(world);
                press_object_ = NodeRef(hit);
                receiver_ = {};
                receiver_is_button_ = false;
                // The nearest node wins, and on one node an interactable button comes before a
                // behaviour.
                for (Node* n = hit; n; n = n->parent()) {
                    if (n->button && n->button->interactable) {
                        receiver_ = n->ref();
                        receiver_is_button_ = true;
                        n->button->pressed = true;
                        break;
                    }
                    if (pointer_behaviour(n)) {
                        receiver_ = n->ref();
                        break;
                    }
                }
                if (Behaviour* b = receiver_is_button_ ? nullptr : receiver_behaviour())
                    b->on_pointer_down(make_event(scene, ev.px));
                break;
            }
            case Kind::move: {
                if (!pressed_) break;
                if (receiver_is_button_) {
                    if (Node* b = receiver_.get())
                        b->button->pressed = button_at(scene, scene.screen_to_world(ev.px)) == b;
                    break;
                }
                Behaviour* b = receiver_behaviour();
                if (!dragging_) {
                    float dx = ev.px.x - press_px_.x, dy = ev.px.y - press_px_.y;
                    // Straight-line distance: at the default threshold of 10, a move of (6, 8) is
                    // exactly 10 and starts the drag. That same event then also gives the first
                    // on_drag.
                    if (std::sqrt(dx * dx + dy * dy) < drag_threshold_px) break;
                    dragging_ = true;
                    if (b) b->on_begin_drag(make_event(scene, ev.px));
                    b = receiver_behaviour();  // the handler may have changed the scene
                }
                if (b) b->on_drag(make_event(scene, ev.px));
                break;
            }
            case Kind::up: {
                if (!pressed_) break;
                // Cleared before the callbacks, so pointer_held() is already false inside them.
                pressed_ = false;
                dragging_ = false;
                if (receiver_is_button_) {
                    Node* b = receiver_.get();
                    if (b && b->button) {
                        b->button->pressed = false;
                        bool over = button_at(scene, scene.screen_to_world(ev.px)) == b;
                        if (over && b->button->interactable && b->active_in_hierarchy() &&
                            b->button->on_click)
                            b->button->on_click();
                    }
                } else if (Behaviour* b = receiver_behaviour()) {
                    b->on_pointer_up(make_event(scene, ev.px));
                }
                // Cleared only after the handlers, because make_event hands press_object_ to
                // on_pointer_up.
                receiver_ = {};
                press_object_ = {};
                break;
            }
        }
    }
}

}  // namespace eng
