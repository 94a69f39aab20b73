#pragma once
// The engine a game runs in: one scene, one scheduler, one tween engine, one input queue, one
// random generator, the asset handles and the main-thread queue. One frame is one step(dt). The
// world outside (stores, services, the web) is not the engine's business: the game keeps it with
// its scene.
#include <cassert>
#include <functional>
#include <memory>

#include "engine/assets.h"
#include "engine/fly_off.h"
#include "engine/input.h"
#include "engine/main_thread.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/tween.h"

namespace eng {

class Engine {
  public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine the game code runs in: the one stepping, else the most recently created one
    // that is still alive.
    static Engine& current() {
        assert(current_ && "no engine is running");
        return *current_;
    }
    static Engine* current_or_null() { return current_; }
    // What the game keeps with the current engine's scene (Scene::state), in one load: the game
    // asks for it on every look at one of its flags or controllers.
    static SceneState* current_state() { return current_state_; }

    Scheduler& routines() { return routines_; }
    TweenEngine& tweens() { return tweens_; }
    Physics& physics() { return physics_; }
    FlyOffs& fly_offs() { return fly_offs_; }
    Input& input() { return input_; }
    Random& random() { return random_; }
    SpriteRegistry& sprites() { return sprites_; }
    Audio& audio() { return audio_; }
    Scene& scene() { return *scene_; }

    // From any thread: fn runs on the main thread at the top of the next step.
    void post(std::function<void()> fn) { main_thread_.post(std::move(fn)); }
    MainThreadQueue& main_thread() { return main_thread_; }

    // posted work -> input -> starts and per-frame calls -> routines -> tweens -> fly-offs ->
    // physics -> destruction
    void step(double dt);
    double time() const { return routines_.now(); }
    std::uint64_t frame() const { return routines_.frame(); }

    // True while something will change on the next step without new input.
    bool animating() const;
    int target_frame_rate = 60;

  private:
    // Declaration order is teardown order in reverse: the scene goes first, while the
    // scheduler, tweens and queue its behaviours talk to are still alive.
    Scheduler routines_;
    TweenEngine tweens_;
    Physics physics_;
    FlyOffs fly_offs_;
    Input input_;
    Random random_;
    SpriteRegistry sprites_;
    Audio audio_;
    MainThreadQueue main_thread_;
    std::unique_ptr<Scene> scene_;
    Engine* previous_ = nullptr;
    static inline Engine* current_ = nullptr;
    static inline SceneState* current_state_ = nullptr;  // current_'s scene's state
    friend class Scene;
    static void make_current(Engine* e);
};

}  // namespace eng
