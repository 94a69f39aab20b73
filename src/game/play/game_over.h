#pragma once
// Game over: the dimmed board, the continue offer with its countdown, the new-best celebration and
// the way to the end screen.
#include "engine/node.h"
#include "engine/routine.h"
#include "game/play/game_part.h"

namespace tess {

class GameOver : public GamePart {
  public:
    using GamePart::GamePart;

    // The continue offer, and the new-best effect.
    eng::Node* UI_GameOver_Title = nullptr;
    eng::Node* UI_GameOver_Btn = nullptr;
    eng::Node* UI_GameOver_All_Btn = nullptr;
    eng::Node* UI_GameOver_Counter = nullptr;
    eng::Node* UI_Best_Effect = nullptr;

    int GameOverCount = 0;  // game-over sequences started in this process

    eng::Routine LoadGameOver();
    void OpenContinuePop();
    // The countdown, `gone` seconds of its six already counted.
    eng::Routine More_Chance_Counter(double gone = 0);
    void DoMoreCounter();
    void OnMoreChance();
    void OnGameOver();
    eng::Routine GameOverActive();
    eng::Routine NewBestCelebration();  // the burst and its sounds, 1.9 s
    void CloseContinuePop();
    void CloseContinuePop_Complete();
    // Whether the continue button would find a rewarded ad loaded.
    bool RewardedAdLoaded() const;

  private:
    void StartCounter(double gone);
    eng::RoutineHandle counter;
    double counterStartedAt = 0;  // engine time of the countdown's "5"
    double counterGone = 0;       // seconds counted when the continue button stopped it
    bool counterHeld = false;     // stopped by the continue button while the offer stands
};

}  // namespace tess
