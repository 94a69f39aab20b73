// The course of play between games: the home screen, the start of a game, the end screen, leaving
// a game for home, the back key, and dimming the board.
#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "game/layout/screen_layout.h"
#include "game/play/game_play.h"
#include "game/records/entity.h"
#include "game/records/pref_keys.h"
#include "game/services/ad_mob.h"
#include "game/services/ad_mob_banner.h"
#include "game/services/cross_app.h"

namespace tess {

namespace {
using eng::ease::in_back;
using eng::ease::in_out_expo;
using eng::ease::out_back;
using Layout::kPauseButtonUnderPanels;
using Layout::kScreens;
}  // namespace

eng::TweenEngine& GamePlay::Tw() {
    return engine().tweens();
}

eng::TweenEngine& GamePart::Tw() const {
    return engine().tweens();
}

void GamePlay::Start_Act() {
    eng::PrefStore& prefs = engine().seams().prefs();
    Entity::IsRateUsAble = prefs.get_int(PrefKeys::rateus, 0);
    scoring.ShowStoredScores(prefs);
    cells.blockColor = {0, 0, 0, 0};
    if (scoring.BestScore > 0) {
        Tw().scale(*UI_WC_best, {0.97f, 0.97f, 1}, 0.3f);
        Tw().move_local_y(*UI_WC_best, kScreens.WC_best.home.y, 0.5f)
            .set_ease(in_back)
            .on_start([this] { PlayWood2(); });
    }
    if (scoring.LatestScore > 0) {
        Tw().scale(*UI_WC_score, {0.97f, 0.97f, 1}, 0.3f);
        Tw().move_local_y(*UI_WC_score, kScreens.WC_score.home.y, 0.5f).set_ease(in_back);
    }
    start_routine("BtnAction", BtnAction());
    start_routine("BtnAction2", BtnAction2());
    if (AdMob_Banner* banner = AdMob_Banner::instance) banner->ShowBanner();
    // The home screen is up for the first time: the moment to offer a sister game.
    if (CrossApp* cross = CrossApp::instance) cross->CheckCross();
}

eng::Routine GamePlay::Wiggle(eng::Node* button, std::string name) {
    co_await eng::wait(3);
    if (eng::Node* b = button) {
        Tw().rotate_z(*b, 15, 0.05f).set_ease(eng::ease::linear);
        Tw().rotate_z(*b, -15, 0.1f).set_ease(eng::ease::linear).set_delay(0.05f);
        Tw().rotate_z(*b, 15, 0.1f).set_ease(eng::ease::linear).set_delay(0.15f);
        Tw().rotate_z(*b, -15, 0.1f).set_ease(eng::ease::linear).set_delay(0.25f);
        Tw().rotate_z(*b, 0, 0.05f).set_ease(eng::ease::linear).set_delay(0.35f);
    }
    // A fresh run of the same routine under the same name, so stopping by name stops the chain.
    // (Through the named routine, not a call of this one: the call only makes the coroutine,
    // but a compiler that reads it as endless recursion refuses the build.)
    start_routine(name, name == "BtnAction" ? BtnAction() : BtnAction2());
}

eng::Routine GamePlay::BtnAction() {
    return Wiggle(UI_Button_start, "BtnAction");
}

eng::Routine GamePlay::BtnAction2() {
    return Wiggle(UI_Button_replay, "BtnAction2");
}

void GamePlay::OnStartButton() {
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
    BringInPlayingScreen();
}

void GamePlay::BringInPlayingScreen() {
    stop_routines("BtnAction");
    Entity::IsPlaying = true;
    PlaySound("button");

    Tw().move_local_y(*UI_WC_best, kScreens.WC_best.playing.y, 0.5f)
        .set_ease(out_back)
        .on_start([this] { PlayWood2(); });
    Tw().scale(*UI_WC_best, {1, 1, 1}, 0.3f);
    Tw().move_local_y(*UI_WC_score, kScreens.WC_score.playing.y, 0.5f).set_ease(out_back);
    Tw().scale(*UI_WC_score, {1, 1, 1}, 0.3f);

    Tw().move_local_y(*UI_wood_top, kScreens.wood_top.playing.y, 0.6f)
        .set_delay(0.5f)
        .set_ease(in_back);
    Tw().move_local_y(*UI_wood_bottom, kScreens.wood_bottom.playing.y, 0.6f)
        .set_delay(0.5f)
        .set_ease(in_back);
    Tw().rotate_z(*UI_Button_start, kScreens.Button_start.playing.rotation, 0.8f).set_ease(in_back);
    Tw().move_local_x(*UI_wood_center, kScreens.wood_center.playing.x, 0.8f)
        .set_delay(0.5f)
        .set_ease(in_out_expo)
        .on_start([this] { PlayWood1(); });
    Tw().move_local_x(*UI_wood_puzzle, kScreens.wood_puzzle.playing.x, 0.8f)
        .set_delay(0.5f)
        .set_ease(in_out_expo);

    for (eng::Node* plate : {UI_WT_best, UI_WT_score, UI_WT_puase})
        Tw().scale(*plate, {0.97f, 0.97f, 1}, 0.3f).set_delay(1.4f);
    Tw().move_local_y(*UI_WT_best, kScreens.WT_best.playing.y, 0.5f)
        .set_delay(1.4f)
        .set_ease(in_back)
        .on_start([this] { PlayWood2(); });
    Tw().move_local_y(*UI_WT_score, kScreens.WT_score.playing.y, 0.5f)
        .set_delay(1.4f)
        .set_ease(in_back);
    Tw().move_local_y(*UI_WT_puase, kScreens.WT_puase.playing.y, 0.5f)
        .set_delay(1.4f)
        .set_ease(in_back)
        .on_complete([this] { OnStartComplete(); });
}

void GamePlay::OnStartComplete() {
    UI_Button_puase->set_as_last_sibling();
    for (eng::Node* panel : {UI_wood_center, UI_wood_bottom})
        if (eng::Node* mark = panel->find_child("new")) mark->set_active(false);
}

void GamePlay::OnEndActive() {
    ShowResumeButton();
    UI_Button_puase->set_sibling_index(kPauseButtonUnderPanels);
    Tw().move_local_y(*UI_WT_best, kScreens.WT_best.home.y, 0.5f)
        .set_ease(out_back)
        .on_start([this] { PlayWood2(); });
    Tw().move_local_y(*UI_WT_score, kScreens.WT_score.home.y, 0.5f).set_ease(out_back);
    Tw().move_local_y(*UI_WT_puase, kScreens.WT_puase.home.y, 0.5f).set_ease(out_back);
    for (eng::Node* plate : {UI_WT_best, UI_WT_score, UI_WT_puase})
        Tw().scale(*plate, {1, 1, 1}, 0.3f);

    Tw().move_local_x(*UI_wood_center, kScreens.wood_center.home.x, 0.8f)
        .set_delay(0.3f)
        .set_ease(in_out_expo)
        .on_start([this] { PlayWood1(); });
    Tw().move_local_x(*UI_wood_puzzle, kScreens.wood_puzzle.home.x, 0.8f)
        .set_delay(0.3f)
        .set_ease(in_out_expo);
    Tw().move_local_y(*UI_wood_top, kScreens.wood_top.home.y, 0.6f)
        .set_delay(0.5f)
        .set_ease(out_back);
    Tw().move_local_y(*UI_wood_bottom, kScreens.wood_bottom.home.y, 0.6f)
        .set_delay(0.5f)
        .set_ease(out_back);
    Tw().rotate_z(*UI_Button_start, kScreens.Button_start.home.rotation, 0.8f)
        .set_delay(0.9f)
        .set_ease(out_back);
    start_routine("BtnAction", BtnAction());

    if (scoring.BestScore > 0 || scoring.Score > 0) {
        Tw().scale(*UI_WC_best, {0.97f, 0.97f, 1}, 0.3f).set_delay(1.4f);
        Tw().move_local_y(*UI_WC_best, kScreens.WC_best.home.y, 0.5f)
            .set_delay(1.4f)
            .set_ease(in_back)
            .on_start([this] { PlayWood2(); });
        if (scoring.BestScore > 0 && scoring.IsBest)
            start_routine("main_new_mark", main_new_mark());
    }
    if (scoring.Score > 0) {
        Tw().scale(*UI_WC_score, {0.97f, 0.97f, 1}, 0.3f).set_delay(1.4f);
        Tw().move_local_y(*UI_WC_score, kScreens.WC_score.home.y, 0.5f)
            .set_delay(1.4f)
            .set_ease(in_back);
        start_routine("UpdateScore2", UpdateScore2(scoring.Score));
    }
    Entity::IsGameEnd = true;
    Entity::IsPlaying = false;
}

eng::Routine GamePlay::main_new_mark() {
    co_await eng::wait(1.4);
    for (eng::Node* panel : {UI_wood_center, UI_wood_bottom})
        if (eng::Node* mark = panel->find_child("new")) mark->set_active(true);
    co_await eng::wait(0.83);
    PlaySound("new_mark2");
    scoring.IsBest = false;
}

void GamePlay::OnHomeActive() {
    Entity::IsPause = false;
    Entity::IsPlaying = false;
    Entity::IsGameEnd = true;
    // The game is not over: it waits beside the start button.
    ShowResumeButton();
    if (AdMob* ad = AdMob::instance) ad->ShowAd();
    if (UI_wood_top->image) UI_wood_top->image->sprite = engine().sprites().id("title_logo");
    UI_Button_puase->set_sibling_index(kPauseButtonUnderPanels);

    Tw().move_local_y(*UI_wood_top_pause, kScreens.wood_top_pause.home.y, 0.6f)
        .set_ease(in_back)
        .on_start([this] { PlayLeather(); });
    Tw().move_local_y(*UI_wood_bottom_pause, kScreens.wood_bottom_pause.home.y, 0.6f)
        .set_ease(in_back);
    Tw().rotate_z(*UI_Button_replay, kScreens.Button_replay.home.rotation, 0.8f).set_ease(out_back);
    Tw().move_local_x(*UI_wood_center, kScreens.wood_center.home.x, 0.8f)
        .set_delay(0.6f)
        .set_ease(in_out_expo)
        .on_start([this] { PlayWood1(); });
    Tw().move_local_x(*UI_wood_puzzle, kScreens.wood_puzzle.home.x, 0.8f)
        .set_delay(0.6f)
        .set_ease(in_out_expo);
    Tw().move_local_y(*UI_WT_best, kScreens.WT_best.home.y, 0.5f)
        .set_delay(0.8f)
        .set_ease(out_back)
        .on_start([this] { PlayWood2(); });
    Tw().move_local_y(*UI_WT_score, kScreens.WT_score.home.y, 0.5f)
        .set_delay(0.8f)
        .set_ease(out_back);
    Tw().move_local_y(*UI_WT_puase, kScreens.WT_puase.home.y, 0.5f)
        .set_delay(0.8f)
        .set_ease(out_back);
    for (eng::Node* plate : {UI_WT_best, UI_WT_score, UI_WT_puase})
        Tw().scale(*plate, {0.97f, 0.97f, 1}, 0.3f).set_delay(0.8f);
    Tw().move_local_y(*UI_wood_top, kScreens.wood_top.home.y, 0.6f)
        .set_delay(1.1f)
        .set_ease(out_back);
    Tw().move_local_y(*UI_wood_bottom, kScreens.wood_bottom.home.y, 0.6f)
        .set_delay(1.1f)
        .set_ease(out_back);
    Tw().rotate_z(*UI_Button_start, kScreens.Button_start.home.rotation, 0.8f)
        .set_delay(1.5f)
        .set_ease(out_back);
    start_routine("BtnAction", BtnAction());
    if (scoring.BestScore > 0) {
        Tw().scale(*UI_WC_best, {0.97f, 0.97f, 1}, 0.3f).set_delay(1.6f);
        Tw().move_local_y(*UI_WC_best, kScreens.WC_best.home.y, 0.5f)
            .set_delay(1.6f)
            .set_ease(in_back)
            .on_start([this] { PlayWood2(); });
    }
    if (scoring.LatestScore > 0) {
        Tw().scale(*UI_WC_score, {0.97f, 0.97f, 1}, 0.3f).set_delay(1.6f);
        Tw().move_local_y(*UI_WC_score, kScreens.WC_score.home.y, 0.5f)
            .set_delay(1.6f)
            .set_ease(in_back);
    }
}

void GamePlay::update(float) {
    hand.OnKeys();
    hand.PlaceKeyMarks();
    if (!engine().input().back_released()) return;
    if (UI_pop_cross && UI_pop_cross->active_self()) {
        if (auto* pop = UI_pop_cross->get<CrossPop>()) pop->BtnClose();
    } else if (UI_Cross_Quillmere && UI_Cross_Quillmere->active_self()) {
        UI_Cross_Quillmere->set_active(false);
    } else if (UI_Cross_Driftstone && UI_Cross_Driftstone->active_self()) {
        UI_Cross_Driftstone->set_active(false);
    } else if (Entity::IsSelectingReward) {
        // the game-over sequence owns the screen
    } else if (Entity::IsRateUs) {
        CloseRateUsPop();
    } else if (Entity::IsSavePop) {
        CloseGameSavePop();
    } else if (Entity::IsStatsPop) {
        CloseStatsPop();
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
