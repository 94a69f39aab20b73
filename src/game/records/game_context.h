#pragma once
// Everything the game keeps between its objects, in one owner per scene: the flags (Entity), the
// game mode, each controller's instance, and the seams the program handed it. The scene owns it
// and lets it go with itself, after its nodes, so a new scene starts from the start values and two
// scenes never see each other's.
//
//   GameContext::Attach(engine.scene(), std::move(seams));  // the program, before building
//   seams().prefs().set_int(key, 1);                         // anywhere in the game
//   GamePlay::instance->CheckForRowColumn();                 // instances keep their names
//
// A scene the program gave nothing gets a context of its own on first use, with the seams a bare
// run has (a memory store, recording services): what the tests and benchmarks build on.
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/engine.h"
#include "engine/scene.h"
#include "game/records/entity_state.h"
#include "game/records/pref_keys.h"
#include "game/text/texts.h"
#include "seams/seams.h"

namespace tess {

class GameContext final : public eng::SceneState {
  public:
    explicit GameContext(std::unique_ptr<eng::Seams> seams) : seams_(std::move(seams)) {
        assert(seams_ && "a game starts with its seams");
    }
    GameContext(const GameContext&) = delete;
    GameContext& operator=(const GameContext&) = delete;

    // The program's: the scene's context made now, with the seams it built. Before the scene is
    // built, as its controllers read the stores while they are made.
    static GameContext& Attach(eng::Scene& scene, std::unique_ptr<eng::Seams> seams);
    // The current engine's scene's context, made on first use.
    static GameContext& current() {
        if (eng::SceneState* s = eng::Engine::current_state()) return static_cast<GameContext&>(*s);
        return MakeFor(eng::Engine::current().scene());
    }

    eng::Seams& seams() { return *seams_; }
    EntityState entity{};
    GameMode mode = GameMode::classic;
    // Picked by the program as it starts, before the scene is built; kept for the run.
    Language language = Language::en;
    // A test hook: called right after each of the writes a game's end makes, in order ("best",
    // "counted", "removed"), so a test can stop the program at that very point. Unset in play.
    std::function<void(std::string_view step)> afterWrite;

    // Each controller type's instance pointer, numbered as the program starts.
    static constexpr std::size_t kInstanceSlots = 32;
    static std::size_t RegisterInstance(void** current);

  private:
    static GameContext& MakeFor(eng::Scene& scene);
    // The current context's instances are the controllers' own pointers, read as plainly as a
    // static (the placement test asks for the board on every drag event); the others keep theirs
    // here until they are current again.
    void enter() override;
    void leave() override;

    // Declared first, so the stores and services outlive whatever else the context holds.
    std::unique_ptr<eng::Seams> seams_;
    std::array<void*, kInstanceSlots> instances_{};
};

// The outside world as the game asks for it: stores, services, the web.
inline eng::Seams& seams() {
    return GameContext::current().seams();
}

// A text of the table in the current scene's language.
inline std::string Text(T key) {
    return std::string(Text(key, GameContext::current().language));
}

// A controller's `instance`, kept with the current scene's context under the name the game reads
// (`GamePlay::instance`). It reads and assigns as the pointer it stands for. The one way a
// controller becomes its scene's instance: claimed when it wakes, released when it goes; what a
// second one does (stays, or takes its object with it) is the controller's own rule.
//
//   static constexpr SceneInstance<GamePlay> instance{};
//   void awake() override { if (!instance.claim(this)) node().destroy(); }
//   void on_destroy() override { instance.release(this); }
template <class T>
class SceneInstance {
  public:
    // Null while the current scene has no context yet: then it has no controllers either.
    T* get() const { return static_cast<T*>(current_); }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    const SceneInstance& operator=(T* p) const {
        Current() = p;
        return *this;
    }
    // True when `self` is the instance now: it was free, or already `self`'s.
    bool claim(T* self) const {
        void*& slot = Current();
        if (!slot) slot = self;
        return slot == self;
    }
    // Free again, if `self` held it.
    void release(const T* self) const {
        void*& slot = Current();
        if (slot == self) slot = nullptr;
    }

  private:
    // A write is the current scene's: its context is made first if it has none.
    static void*& Current() {
        GameContext::current();
        static_cast<void>(slot_);  // names the slot, so the type is numbered
        return current_;
    }
    static inline void* current_ = nullptr;  // the current context's
    static inline const std::size_t slot_ = GameContext::RegisterInstance(&current_);
};

// A value kept in the current scene's context under a name the game reads as a variable
// (`Entity::IsSound`, `GamePlay::GamePlayMode`). It reads, assigns and counts as the value.
// Field points into the context or into its Entity values.
template <class T>
T& ContextField(GameContext& c, T GameContext::*field) {
    return c.*field;
}
template <class T>
T& ContextField(GameContext& c, T EntityState::*field) {
    return c.entity.*field;
}

template <auto Field>
class ContextValue {
  public:
    auto& get() const { return ContextField(GameContext::current(), Field); }
    using Value =
        std::remove_reference_t<decltype(ContextField(std::declval<GameContext&>(), Field))>;
    operator Value&() const { return get(); }
    const ContextValue& operator=(const Value& v) const {
        get() = v;
        return *this;
    }
    Value& operator++() const { return ++get(); }
};

}  // namespace tess
