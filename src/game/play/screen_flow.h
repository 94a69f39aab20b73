#pragma once
// The flow between the screens: the home screen's panels and plates, the playing screen's top bar,
// the pause panels, and the buttons that turn and wiggle on them; the controls that stand in for
// the start button while a game waits to go on; the sound switch on the pause panel.
#include <string>

#include "engine/node.h"
#include "engine/routine.h"
#include "game/play/game_part.h"

namespace tess {

class ScreenFlow : public GamePart {
  public:
    using GamePart::GamePart;

    // Home panels and plates, the top bar, the pause panels, the buttons that turn.
    eng::Node* UI_wood_top = nullptr;
    eng::Node* UI_wood_bottom = nullptr;
    eng::Node* UI_wood_center = nullptr;
    eng::Node* UI_wood_puzzle = nullptr;
    eng::Node* UI_WC_best = nullptr;
    eng::Node* UI_WC_score = nullptr;
    eng::Node* UI_WT_best = nullptr;
    eng::Node* UI_WT_score = nullptr;
    eng::Node* UI_WT_puase = nullptr;
    eng::Node* UI_Button_start = nullptr;
    // While a game waits to go on, the big green disc that resumes it takes the start button's
    // socket, and the pill under it starts afresh (after asking).
    eng::Node* UI_Button_resume = nullptr;
    eng::Node* UI_Button_new_game = nullptr;
    eng::Node* UI_Button_replay = nullptr;
    eng::Node* UI_Button_puase = nullptr;
    eng::Node* UI_wood_top_pause = nullptr;
    eng::Node* UI_wood_bottom_pause = nullptr;

    void ShowHomeScreen();        // the first time: the plates with a score, the wiggles
    void BringInPlayingScreen();  // the home screen's panels away, the top bar down
    void OnStartComplete();
    void OnEndActive();
    void OnHomeActive();
    void OnOpenPause();
    void OnClosePause();
    void OnSoundOn();
    void OnSoundOff();
    void ShowResumeButton();  // the waiting game's controls if the document holds one
    void ShowStartControls(bool gameWaits);  // those controls, or the start button
    void OfferResume();      // the start-up check found a game: its controls and score come in
    bool GameWaits() const;  // the resume control is up: a stored game can go on
    // The score plate's number on the home screen: the waiting game's, else the last finished one.
    int HomeScore() const;

  private:
    // The score plate shows HomeScore, and comes to its home place after `delay` if there is one.
    void ShowHomeScorePlate(float delay);
    // The centre panel's wood, under the plates: with neither a best nor a score to show (a first
    // run) it stays away, and the empty board shows between the panels.
    void ShowPlaque(bool shown);

    eng::Routine BtnAction();
    eng::Routine BtnAction2();
    eng::Routine Wiggle(eng::Node* button, std::string name);
    eng::Routine main_new_mark();
};

}  // namespace tess
