#pragma once
// Small effect components: the fly-off of a cleared cell and of the praise text, and the intro.
#include <vector>

#include "platform/behaviour.h"

namespace tess {

// On a copy of the cleared-cell template: leaves upward, spins, shrinks, fades, destroys itself.
class DestroyBlock : public eng::Copyable<DestroyBlock> {
  public:
    void on_enable() override;
    void DestroyObject();
};

// The same for the praise text, spinning one way or the other.
class DestoryText : public eng::Copyable<DestoryText> {
  public:
    std::vector<float> torques;
    void awake() override;
    void on_enable() override;
    void DestroyObject();
};

// The splash: a bar fills, the screen fades, then the game controller sets up the home screen.
class Intro : public eng::Behaviour {
  public:
    void start() override;
    void complete_move();
};

}  // namespace tess
