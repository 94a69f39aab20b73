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
    eng::Routine More_Chance_Counter();
    void DoMoreCounter();
    void OnMoreChance();
    void OnGameOver();
    eng::Routine GameOverActive();
    void CloseContinuePop();
    void CloseContinuePop_Complete();
};

}  // namespace tess
