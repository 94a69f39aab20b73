/*
 * Runs small visual effects on the nodes that carry them. The fly-offs launch whenever their node
 * is enabled, each with a fresh random impulse. The intro chains its tweens and then hands over to
 * the game controller, while the countdown digit and the rising plate follow their node's current
 * state on every update.
 */
#include "game/play/effects.h"

#include <algorithm>

#include "engine/engine.h"
#include "game/play/game_play.h"

namespace tess {

namespace {
// Up and a little aside, spinning; it shrinks, fades after a while and goes when the shrink ends.
void FlyOff(eng::Behaviour& self, float torque, float shrink_seconds, float fade_delay) {
    eng::Engine& e = self.engine();
    eng::Node& n = self.node();
    eng::FlyOffSpec spec;
    spec.impulse = {e.random().range(-4.0f, 4.0f), e.random().range(10.0f, 12.0f)};
    spec.torque = torque;
    spec.shrink_to = {0.7f, 0.7f, n.local_scale.z};
    spec.shrink_seconds = shrink_seconds;
    spec.fade_to = {0, 0, 0, 0};
    spec.fade_seconds = 0.2f;
    spec.fade_delay = fade_delay;
    e.fly_offs().launch(n, spec);
}
}  // namespace

void DestroyBlock::on_enable() {
    FlyOff(*this, 200, 0.8f, 0.4f);
}

void DestroyBlock::DestroyObject() {
    node().destroy();
}

void DestoryText::awake() {
    torques = {50, -50};
}

void DestoryText::on_enable() {
    // An empty list would leave the random pick below nothing to index.
    if (torques.empty()) torques = {50, -50};
    float torque = torques[static_cast<std::size_t>(
        engine().random().range(0, static_cast<int>(torques.size())))];
    FlyOff(*this, torque, 1.0f, 0.6f);
}

void DestoryText::DestroyObject() {
    node().destroy();
}

void Intro::start() {
    eng::Engine& e = engine();
    if (eng::Node* bar = node().find_child("bar")) e.tweens().scale_x(*bar, 1, 3);
    if (!node().group_alpha) node().group_alpha = 1;
    // The delay matches the bar's 3 seconds, so the fade starts once the bar is full and ends at
    // about 3.5.
    e.tweens().group_alpha(node(), 0, 0.5f).set_delay(3).on_complete([this] { complete_move(); });
}

void Intro::complete_move() {
    node().set_active(false);
    if (GamePlay::instance) GamePlay::instance->Start_Act();
}

void CountdownDigit::Show() {
    eng::Node& n = node();
    // shown_ starts empty, so without synced_ a label that is empty at first would pass for
    // already handled.
    if (!n.text || (synced_ && n.text->text == shown_)) return;
    shown_ = n.text->text;
    synced_ = true;
    eng::Node* digit = n.find_child("digit");
    const std::string& t = shown_;
    // With six sprites "5" is drawn, while "6" and "10" stay text.
    const bool drawn = digit && digit->image && t.size() == 1 && t[0] >= '0' &&
                       static_cast<std::size_t>(t[0] - '0') < digits.size();
    if (drawn) digit->image->sprite = digits[static_cast<std::size_t>(t[0] - '0')];
    if (digit) digit->set_active(drawn);
    n.text->color.a = drawn ? 0.0f : 1.0f;
}

void RisesIntoView::Show() {
    const float span = home_y - away_y;
    // Between 3.5 and 110, a plate at 56.75 has risen 0.5; equal ends would divide by zero and
    // count as fully shown.
    const float risen = span != 0 ? (node().local_position().y - away_y) / span : 1.0f;
    node().group_alpha = std::clamp(risen, 0.0f, 1.0f);
}

}  // namespace tess
