#pragma once
// A scene component of which exactly one should exist. T derives from SingletonComponent<T> and
// names itself with `static constexpr const char* kTypeName`.
#include <string>

#include "engine/behaviour.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "game/records/game_context.h"

namespace tess {

template <class T>
class SingletonComponent : public eng::Behaviour {
  public:
    static constexpr SceneInstance<T> instance{};

    // The recorded instance; when none is recorded yet, the scene is searched for one.
    static T* Instance() {
        if (instance) return instance;
        if (auto* e = eng::Engine::current_or_null())
            for (eng::Behaviour* b : e->scene().behaviours())
                if (auto* t = dynamic_cast<T*>(b)) {
                    // Kept only when awake: one that never woke gets no on_destroy to clear it.
                    if (t->node().active_in_hierarchy()) instance.claim(t);
                    return t;
                }
        eng::log_warning(
            std::string("[SingletonComponent] Returning null instance for component of type ") +
            T::kTypeName + ".");
        return nullptr;
    }

    static bool Exists() { return instance != nullptr; }

    bool SetInstance() {
        if (instance.claim(static_cast<T*>(this))) return true;
        // The duplicate stays alive; it just is not the instance.
        eng::log_warning(std::string("[SingletonComponent] Instance already set for type ") +
                         T::kTypeName);
        return false;
    }

    void awake() override { SetInstance(); }
    void on_destroy() override { instance.release(static_cast<T*>(this)); }
};

}  // namespace tess
