/*
 * Turns queued raw events into presses, drags, releases, key lists and back claims, and works out
 * which buttons the keyboard may focus. dispatch() empties the queue in arrival order; a down
 * event picks the receiver, and the moves and the release that follow go to it wherever the
 * pointer is by then. Pointer and keyboard share one upward walk from the raycast hit, so a button
 * takes the focus only if a press at its centre would land on it. The receiver and the focus are
 * kept as NodeRef and looked up again for each event, since a handler may remove nodes in between.
 */
#include "engine/input.h"

#include <algorithm>
#include <cmath>

#include "engine/behaviour.h"
#include "engine/scene.h"

namespace eng {

namespace {
// The first in attach order wins; a second behaviour on the same node that also wants the pointer
// gets nothing.
Behaviour* pointer_behaviour(Node* n) {
    if (!n) return nullptr;
    for (const auto& b : n->behaviours())
        if (b->wants_pointer()) return b.get();
    return nullptr;
}

// Unlike takes_press(), this walks past pointer behaviours, so a held button still counts as under
// the pointer when a child with its own behaviour is what the ray hit.
Node* button_at(Scene& scene, Vec2 world) {
    for (Node* n = scene.raycast_ui(world); n; n = n->parent())
        if (n->button && n->button->interactable) return n;
    return nullptr;
}

bool takes_press(Node* n) {
    return (n->button && n->button->interactable) || pointer_behaviour(n);
}

// The midpoint is taken in local space and then transformed, so rotation, scale and an off-centre
// pivot are all accounted for.
Vec2 rect_centre(const Node& n) {
    return n.world_matrix().apply((n.rect_min() + n.rect_max()) * 0.5f);
}

// An inactive node cuts off its whole subtree. Parents come before their children, an order the
// stable sort in pressable() keeps for ties.
void collect_buttons(Node& n, std::vector<Node*>& out) {
    if (!n.active_self()) return;
    if (n.button && n.button->interactable && n.button->on_click) out.push_back(&n);
    for (const auto& c : n.children())
        collect_buttons(*c, out);
}
}  // namespace

Node* press_receiver(Scene& scene, Vec2 world) {
    for (Node* n = scene.raycast_ui(world); n; n = n->parent())
        if (takes_press(n)) return n;
    return nullptr;
}

// --- keyboard focus -------------------------------------------------------------------------

bool ButtonFocus::can_press(Scene& scene, Node& button) {
    if (!button.button || !button.button->interactable || !button.button->on_click ||
        !button.active_in_hierarchy() || button.destroy_pending())
        return false;
    const Vec2 centre = rect_centre(button);
    const Vec2 px = scene.world_to_screen(centre);
    const Vec2 screen = scene.screen_size();
    if (px.x < 0 || px.y < 0 || px.x > screen.x || px.y > screen.y) return false;
    // It must be this very node: a child that takes presses itself, or another image hit first
    // outside the button's subtree, makes the answer false.
    return press_receiver(scene, centre) == &button;
}

std::vector<Node*> ButtonFocus::pressable(Scene& scene) {
    std::vector<Node*> all;
    collect_buttons(scene.root(), all);
    std::vector<Node*> out;
    for (Node* b : all)
        if (can_press(scene, *b)) out.push_back(b);
    // Rows a quarter of a world unit tall, so buttons side by side that sit a little apart in
    // height (a wiggle, a socket) still read left to right.
    auto row = [](const Node* n) { return static_cast<int>(std::floor(-rect_centre(*n).y * 4)); };
    // World y points up, so the row negates it. Heights 1.30 and 1.45 give floor(-5.2) and
    // floor(-5.8), both row -6, and x decides; 1.55 gives row -7 and comes earlier.
    std::stable_sort(out.begin(), out.end(), [&](const Node* a, const Node* b) {
        const int ra = row(a), rb = row(b);
        if (ra != rb) return ra < rb;
        return rect_centre(*a).x < rect_centre(*b).x;
    });
    return out;
}

Node* ButtonFocus::focused(Scene& scene) const {
    Node* n = focused_.get();
    return n && can_press(scene, *n) ? n : nullptr;
}

Node* ButtonFocus::step(Scene& scene, bool backwards) {
    std::vector<Node*> list = pressable(scene);
    if (list.empty()) {
        focused_ = {};
        return nullptr;
    }
    const auto at = std::find(list.begin(), list.end(), focused_.get());
    const auto count = static_cast<std::ptrdiff_t>(list.size());
    std::ptrdiff_t i = 0;
    // Going back adds count - 1 instead of subtracting 1, since % on a negative number gives a
    // negative result. With three buttons, back from 0 is (0 + 2) % 3 = 2, and forward from 2 is
    // (2 + 1) % 3 = 0.
    if (at == list.end())
        i = backwards ? count - 1 : 0;
    else
        i = ((at - list.begin()) + (backwards ? count - 1 : 1)) % count;
    Node* next = list[static_cast<std::size_t>(i)];
    focused_ = next->ref();
    return next;
}

bool ButtonFocus::press(Scene& scene) {
    // focused() runs can_press() again, so a button covered or disabled since it got the focus is
    // not clicked.
    Node* n = focused(scene);
    if (!n) return false;
    // Copied: the handler may take the button away.
    std::function<void()> click = n->button->on_click;
    click();
    return true;
}

// --- the queue ------------------------------------------------------------------------------

Behaviour* Input::receiver_behaviour() const {
    return pointer_behaviour(receiver_.get());
}

PointerEvent Input::make_event(Scene& scene, Vec2 px) const {
    return {px, scene.screen_to_world(px), press_object_};
}

// Ids count up and new claims go to the end, which is why back_claimed() walks from the end to ask
// the newest first.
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
        // If the call released claims, i may lie past the end. With five claims, i = 4 and three
        // released, i becomes 2 and the next turn reads index 1, the last one left.
        i = std::min(i, back_claims_.size());
    }
    return false;
}

void Input::dispatch(Scene& scene) {
    // Reset here and not at the end of the frame, so the game can read these until the next
    // dispatch.
    back_this_frame_ = false;
    pressed_this_frame_ = false;
    keys_this_frame_.clear();
    while (!queue_.empty()) {
        // Copied and popped before it is handled, so an event that a handler queues goes to the
        // back and is still handled in this dispatch.
        Raw ev = queue_.front();
        queue_.pop_front();
        switch (ev.kind) {
            case Kind::back:
                if (!back_claimed()) back_this_frame_ = true;
                break;
            case Kind::pause:
                scene.broadcast_pause(ev.flag);
                break;
            case Kind::key:
                keys_this_frame_.push_back(ev.key);
                break;
            case Kind::down: {
                if (pressed_) break;  // one pointer
                pressed_ = true;
                pressed_this_frame_ = true;
                focus_.clear();  // the pointer's turn: the keyboard's focus ring goes
                dragging_ = false;
                press_px_ = ev.px;
                Vec2 world = scene.screen_to_world(ev.px);
                Node* hit = scene.raycast_ui(world);
                press_object_ = NodeRef(hit);
                receiver_ = {};
                receiver_is_button_ = false;
                for (Node* n = hit; n; n = n->parent()) {
                    if (!takes_press(n)) continue;
                    receiver_ = n->ref();
                    receiver_is_button_ = n->button && n->button->interactable;
                    if (receiver_is_button_) n->button->pressed = true;
                    break;
                }
                // A button receiver gets no pointer events, even when its node also has a
                // behaviour that wants them.
                if (Behaviour* b = receiver_is_button_ ? nullptr : receiver_behaviour())
                    b->on_pointer_down(make_event(scene, ev.px));
                break;
            }
            case Kind::move: {
                if (!pressed_) break;
                // A button never starts a drag; sliding off it only clears its pressed look, and
                // sliding back on restores it.
                if (receiver_is_button_) {
                    if (Node* b = receiver_.get())
                        b->button->pressed = button_at(scene, scene.screen_to_world(ev.px)) == b;
                    break;
                }
                Behaviour* b = receiver_behaviour();
                if (!dragging_) {
                    float dx = ev.px.x - press_px_.x, dy = ev.px.y - press_px_.y;
                    // At the default threshold of 10, a move of (6, 8) has length 10 and starts
                    // the drag, while (6, 7), about 9.2, does not. Once started, the drag goes on
                    // even if the pointer comes back near the press.
                    if (std::sqrt(dx * dx + dy * dy) < drag_threshold_px) break;
                    dragging_ = true;
                    if (b) b->on_begin_drag(make_event(scene, ev.px));
                    b = receiver_behaviour();  // the handler may have changed the scene
                }
                // The move that crosses the threshold sends on_begin_drag and then on_drag with
                // the same position.
                if (b) b->on_drag(make_event(scene, ev.px));
                break;
            }
            case Kind::up: {
                if (!pressed_) break;
                // Cleared before the handlers run, so pointer_held() is already false inside them.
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
                // Dropped only after the handlers, because make_event() puts press_object_ in the
                // release event.
                receiver_ = {};
                press_object_ = {};
                break;
            }
        }
    }
}

}  // namespace eng
