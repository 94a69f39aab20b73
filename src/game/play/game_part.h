#pragma once
// The base of the game controller's parts. A part does one of the controller's jobs and holds the
// scene references that job uses; it lives inside the controller, for as long as it, and reaches
// the engine, the controller's routines and its sounds through it, by the names the controller's
// own code uses. Nothing here is virtual: a call into a part costs what a call on the controller
// cost.
#include <string>
#include <string_view>

#include "engine/routine.h"

namespace eng {
class Engine;
class Node;
class TweenEngine;
}  // namespace eng

namespace tess {

class GamePlay;

class GamePart {
  public:
    explicit GamePart(GamePlay& game) : game_(game) {}
    GamePart(const GamePart&) = delete;
    GamePart& operator=(const GamePart&) = delete;

  protected:
    ~GamePart() = default;

    // The controller's, defined in game_play.h where it is complete. Routines started here are the
    // controller's: they stop by name with its own and die with it.
    eng::Engine& engine() const;
    eng::Node& node() const;
    eng::TweenEngine& Tw() const;
    auto start_routine(std::string_view name, eng::Routine routine) const;
    int stop_routines(std::string_view name) const;
    void PlaySound(std::string_view kind) const;
    static void SetLabel(eng::Node* label, const std::string& text);
    static void SetChildActive(eng::Node* parent, std::string_view child, bool active);

    GamePlay& game_;
};

}  // namespace tess
