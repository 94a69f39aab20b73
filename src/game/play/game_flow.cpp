// The course of play between games as the controller leads it: the home screen's first showing,
// the start of a game, and the back key.
#include <string>

#include "engine/engine.h"
#include "game/play/game_play.h"
#include "game/records/entity.h"
#include "game/records/pref_keys.h"
#include "game/services/ad_mob_banner.h"
#include "game/services/cross_app.h"

namespace tess {

eng::TweenEngine& GamePlay::Tw() {
    return engine().tweens();
}

eng::TweenEngine& GamePart::Tw() const {
    return engine().tweens();
}

void GamePlay::Start_Act() {
    eng::PrefStore& prefs = seams().prefs();
    Entity::IsRateUsAble = prefs.get_int(PrefKeys::rateus, 0);
    scoring.ShowStoredScores(prefs);
    cells.blockColor = {0, 0, 0, 0};
    screens.ShowHomeScreen();
    if (AdMob_Banner* banner = AdMob_Banner::instance) banner->ShowBanner();
    // The home screen is up for the first time: the moment to offer a sister game.
    if (CrossApp* cross = CrossApp::instance) cross->CheckCross();
}

void GamePlay::OnStartButton() {
    // A game waits to go on: the player says first whether to give it up.
    if (screens.GameWaits()) {
        popups.OpenNewGamePop();
        return;
    }
    StartNewGame();
}

void GamePlay::StartNewGame() {
    if (Entity::IsGameEnd && Entity::BestScoreCount >= 2 && Entity::IsRateUsAble == 0) {
        OpenRateUsPop();
        Entity::BestScoreCount = 0;
        Entity::IsGameEnd = false;
        return;
    }
    StartButtonActive();
}

void GamePlay::StartButtonActive() {
    if (BlockTrayManager::instance) BlockTrayManager::instance->ResetGame();
    // A game given up for this one is gone: the start button turns away in its socket.
    screens.ShowResumeButton();
    screens.BringInPlayingScreen();
}

void GamePlay::update(float) {
    hand.OnKeys();
    hand.PlaceKeyMarks();
    if (!engine().input().back_released()) return;
    if (popups.UI_pop_cross && popups.UI_pop_cross->active_self()) {
        if (auto* pop = popups.UI_pop_cross->get<CrossPop>()) pop->BtnClose();
    } else if (popups.UI_Cross_Quillmere && popups.UI_Cross_Quillmere->active_self()) {
        popups.UI_Cross_Quillmere->set_active(false);
    } else if (popups.UI_Cross_Driftstone && popups.UI_Cross_Driftstone->active_self()) {
        popups.UI_Cross_Driftstone->set_active(false);
    } else if (Entity::IsSelectingReward) {
        // the game-over sequence owns the screen
    } else if (Entity::IsRateUs) {
        CloseRateUsPop();
    } else if (Entity::IsSavePop) {
        CloseGameSavePop();
    } else if (Entity::IsStatsPop) {
        CloseStatsPop();
    } else if (Entity::IsNewGamePop) {
        CloseNewGamePop();
    } else if (Entity::IsPlaying) {
        if (Entity::IsPause)
            OnClosePause();
        else
            OnOpenPause();
    } else if (Entity::IsQuitPop) {
        CloseQuitPop();
    } else {
        OpenQuitPop();
    }
}

}  // namespace tess
