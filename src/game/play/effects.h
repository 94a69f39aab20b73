#pragma once
// Small effect components: the fly-off of a cleared cell and of the praise text, the intro, and
// the countdown's digit.
#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/behaviour.h"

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

// Draws its node's label as the child "digit": the sprite of that number while there is one, the
// label's own text (made opaque) for anything else. The game only ever writes the text.
class CountdownDigit : public eng::Behaviour {
  public:
    std::vector<eng::SpriteId> digits;  // the sprite of 0, 1, 2, ...
    void on_enable() override { Show(); }
    void update(float) override { Show(); }

  private:
    void Show();
    std::string shown_;
    bool synced_ = false;
};

// A home plate shows only as far as it has risen from its place in a game (where it waits, out of
// use) toward its home place, as if it came up from behind the panels: a plate that no score
// brought home never shows, and one that sinks away fades as it goes.
class RisesIntoView : public eng::Behaviour {
  public:
    float away_y = 0;  // local y: hidden here and below
    float home_y = 0;  // fully shown here and above
    void awake() override { Show(); }
    void update(float) override { Show(); }

  private:
    void Show();
};

}  // namespace tess
