#pragma once
// The popups over the screens: rate us, quit, a new game over a waiting one, the cloud save, the
// statistics panel, and the
// cross-promotion (its popup and the two posters). Each popup has a "bg" that dims what lies under
// it and an "in_layer" that scales in and out.
#include <functional>

#include "engine/node.h"
#include "game/play/game_part.h"

namespace tess {

class Popups : public GamePart {
  public:
    using GamePart::GamePart;

    eng::Node* UI_pop_rateus = nullptr;
    eng::Node* UI_pop_quit = nullptr;
    eng::Node* UI_pop_newgame = nullptr;
    eng::Node* UI_pop_gamesave = nullptr;
    eng::Node* UI_pop_stats = nullptr;
    eng::Node* UI_pop_cross = nullptr;  // the promotion popup (CrossPop)
    eng::Node* UI_Cross_Driftstone = nullptr;
    eng::Node* UI_Cross_Quillmere = nullptr;

    void OpenRateUsPop();
    void OnRateUs();
    void CloseRateUsPop();
    void CloseRateUsPop_Complete();
    void OpenQuitPop();
    void CloseQuitPop();
    void CloseQuitPop_Complete();
    void OnQuitGameYes();
    void OnQuitGameNo();
    // Asked by the start control while a game waits: yes gives it up and starts anew, no (or the
    // back key) keeps it.
    void OpenNewGamePop();
    void CloseNewGamePop();
    void CloseNewGamePop_Complete(bool startNew);
    void OnNewGameYes();
    void OnNewGameNo();
    void OpenGameSavePop();
    void CloseGameSavePop();
    void CloseGameSavePop_Complete();
    void OnGameSaveUI();
    void OnGameSave();
    void OnGameLoad();
    // The statistics panel from the home screen (statistics_panel.cpp)
    void OpenStatsPop();
    void CloseStatsPop();
    void CloseStatsPop_Complete();
    void FillStatsPop();
    void OnCrossGoDriftstone();
    void OnCrossGoQuillmere();
    void OnCrossClose();

  private:
    void OpenPopup(eng::Node& popup);
    void ClosePopup(eng::Node& popup, std::function<void()> complete);
};

}  // namespace tess
