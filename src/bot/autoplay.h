#pragma once
// A simple bot that plays through the real pointer handlers: press on a slot, drag, release over
// the cell under the anchor, with simulated time in between. Used by --autoplay, the end-to-end
// tests and the benchmarks.
#include <optional>

#include "engine/engine.h"
#include "game/build/scene_designer.h"

namespace tess {

struct GameResult {
    int score = 0;
    int moves = 0;
    int lines = 0;
    int continues = 0;  // rewarded continues taken
};

struct PlannedMove {
    int slot = 0;
    int row = 0;
    int column = 0;
    int lines = 0;  // lines this placement completes
};

class Autoplayer {
  public:
    Autoplayer(eng::Engine& engine, SceneHandles scene, double dt = 1.0 / 60.0);

    // From the home or end screen: presses the start button (and, when the rate-us popup takes
    // its place, "later"), plays the game to its end, answers a continue offer, and waits for
    // the end screen to count the score up and store it.
    GameResult PlayGame(int max_moves = 1000000);
    // Offers are declined ("No thanks") unless this is set: then the bot presses the continue
    // button, watches the rewarded ad to its end and plays on with the exchanged tray.
    bool accept_continue = false;
    // Presses the first button in the node's subtree where a player would: its centre.
    bool Press(const eng::Node& node);
    // From the home or end screen into a game whose first tray is dealt.
    bool StartGame();
    // The placement that clears the most lines, else the first that fits; none if nothing fits.
    std::optional<PlannedMove> Choose() const;
    // Drags the piece of the planned move onto its cell and lets the move run to its end.
    bool Perform(const PlannedMove& move);
    // Picks the piece up and drags it over its cell, without letting go.
    bool Hold(const PlannedMove& move);
    // Steps until the tray is dealt and no placement is running (or the game is over).
    void WaitUntilReady(double max_seconds = 10);
    void Step(int frames = 1);
    bool GameOver() const;
    // The game-over sequence, its offer and the end screen's count-up have all run.
    bool AtEndScreen() const;

  private:
    // The offer is up: takes it through the rewarded ad; false when no continue came of it.
    // `pressed` tells whether the continue button was pressed.
    bool TakeContinue(bool& pressed);
    eng::Vec2 ToScreen(eng::Vec3 world) const;
    // Presses the slot and drags until the anchor is over the cell; where the finger ended up.
    std::optional<eng::Vec2> DragOver(const PlannedMove& move);
    // Steps until `done` holds, at most `max_seconds` of game time; whether it came to hold.
    template <class F>
    bool StepUntil(F done, double max_seconds) {
        for (double t = 0; t < max_seconds; t += dt_) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    eng::Engine& engine_;
    SceneHandles scene_;
    double dt_;
    int game_over_seen_ = 0;
};

}  // namespace tess
