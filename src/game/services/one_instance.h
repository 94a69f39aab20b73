#pragma once
// The single-instance rule of the advertising and cloud-save controllers: the first one created
// becomes the static `instance`; a later one removes its own scene object. The instance is
// cleared when its object goes.
#include "engine/behaviour.h"
#include "engine/node.h"
#include "game/records/game_context.h"

namespace tess {

template <class T>
class OneInstance : public eng::Behaviour {
  public:
    static constexpr SceneInstance<T> instance{};

    void awake() override {
        if (!instance.claim(static_cast<T*>(this))) node().destroy();
    }
    void on_destroy() override { instance.release(static_cast<T*>(this)); }

  protected:
    // A removed duplicate still sees the rest of its frame; it does nothing in it.
    bool IsInstance() const { return instance == static_cast<const T*>(this); }
};

}  // namespace tess
