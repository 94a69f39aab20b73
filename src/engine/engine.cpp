#include "engine/engine.h"

namespace eng {

void Engine::make_current(Engine* e) {
    current_ = e;
    SceneState* state = e && e->scene_ ? e->scene_->state() : nullptr;
    if (state == current_state_) return;
    if (current_state_) current_state_->leave();
    current_state_ = state;
    if (state) state->enter();
}

Engine::Engine() : previous_(current_) {
    make_current(this);
    scene_ = std::make_unique<Scene>(*this);
}

Engine::~Engine() {
    // The nodes go while the scene is still the engine's, so their last calls can reach it and
    // what the game keeps with it; then the scene itself.
    make_current(this);
    scene_->destroy_all();
    if (current_state_) current_state_->leave();
    current_state_ = nullptr;
    scene_.reset();
    make_current(previous_);
}

void Engine::step(double dt) {
    // Whatever runs in this step finds this engine current, even while a younger one lives.
    struct Current {
        Engine* outer;
        explicit Current(Engine* e) : outer(current_) { make_current(e); }
        ~Current() { make_current(outer); }
    } const running(this);
    if (dt < 0) dt = 0;
    routines_.advance_clock(dt);
    // Completions see the frame they land in, and input after them sees what they changed.
    main_thread_.drain();
    input_.dispatch(*scene_);
    scene_->run_starts();
    scene_->run_updates(static_cast<float>(dt));
    routines_.resume_due();
    tweens_.step(dt);
    fly_offs_.step(dt, physics_);
    physics_.step(dt);
    scene_->flush_destroyed();
}

bool Engine::animating() const {
    if (!tweens_.idle() || !fly_offs_.idle() || physics_.moving_count() > 0 ||
        fly_offs_.moving_count() > 0 || input_.has_pending() || main_thread_.has_pending())
        return true;
    double wake = routines_.next_wake_in();
    return wake == 0;
}

}  // namespace eng
