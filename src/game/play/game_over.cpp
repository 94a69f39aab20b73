// Game over: the dimmed board, the continue offer with its countdown, the new-best celebration and
// the way to the end screen.
#include "game/play/game_over.h"

#include <string>

#include "engine/engine.h"
#include "game/play/game_play.h"
#include "game/records/entity.h"
#include "game/records/pref_keys.h"
#include "game/services/ad_mob.h"
#include "game/services/ad_mob_reward.h"

namespace tess {

eng::Routine GameOver::LoadGameOver() {
    ++GameOverCount;
    Entity::IsSelectingReward = true;
    game_.cells.all_block_off();
    PlaySound("game_over");
    co_await eng::wait(1.3);
    if (Entity::continue_flag && game_.scoring.BestScore > 0) {
        OpenContinuePop();
        for (eng::Node* n : {UI_GameOver_Title, UI_GameOver_Btn, UI_GameOver_Counter})
            n->set_active(true);
        Entity::continue_flag = false;
    } else {
        OnGameOver();
    }
}

void GameOver::OpenContinuePop() {
    for (eng::Node* n : {UI_GameOver_Title, UI_GameOver_Btn, UI_GameOver_Counter})
        n->local_scale = {0, 0, 1};
    for (eng::Node* n :
         {UI_GameOver_Title, UI_GameOver_Btn, UI_GameOver_Counter, UI_GameOver_All_Btn})
        n->set_active(true);
    for (eng::Node* n : {UI_GameOver_Title, UI_GameOver_Btn, UI_GameOver_Counter})
        Tw().scale(*n, {1, 1, 1}, 0.6f).set_ease(eng::ease::out_back);
    PlaySound("popup_small");
    start_routine("More_Chance_Counter", More_Chance_Counter());
}

eng::Routine GameOver::More_Chance_Counter() {
    SetLabel(UI_GameOver_Counter, "5");
    co_await eng::wait(1);
    for (const char* digit : {"4", "3", "2", "1", "0"}) {
        SetLabel(UI_GameOver_Counter, digit);
        eng::TweenEngine& tw = Tw();
        tw.sequence()
            .append(tw.make(eng::TweenKind::scale, *UI_GameOver_Counter, {1.3f, 1.3f, 1}, {}, 0.5f))
            .append(tw.make(eng::TweenKind::scale, *UI_GameOver_Counter, {1, 1, 1}, {}, 0.5f));
        co_await eng::wait(1);
    }
    OnGameOver();
}

void GameOver::DoMoreCounter() {
    start_routine("More_Chance_Counter", More_Chance_Counter());
}

void GameOver::OnMoreChance() {
    PlaySound("button");
    stop_routines("More_Chance_Counter");
    if (AdMob_Reward* reward = AdMob_Reward::instance) reward->show_rewardAd(0);
}

void GameOver::OnGameOver() {
    stop_routines("More_Chance_Counter");
    Entity::continue_flag = true;
    // The game is final now: a beaten best is kept at once, so closing the game during the
    // celebration and count-up cannot lose it.
    game_.scoring.KeepBestScore();
    game_.scoring.RecordFinishedGame();
    if (GameDataManager* doc = GameDataManager::instance) doc->ResetGameData();
    if (AdMob* ad = AdMob::instance) ad->ShowAd();
    game_.gameOverActive = start_routine("GameOverActive", GameOverActive());
}

eng::Routine GameOver::GameOverActive() {
    CloseContinuePop();
    // KeepBestScore has already taken a beaten best; the celebration is about the one it beat.
    const int previousBest = game_.scoring.beatenBest.value_or(game_.scoring.BestScore);
    if (game_.scoring.Score <= previousBest) {
        game_.screens.OnEndActive();
        co_return;
    }
    if (previousBest == 0) {
        co_await eng::wait(0.1);
        game_.screens.OnEndActive();
        co_return;
    }
    UI_Best_Effect->set_active(true);
    co_await eng::wait(0.2);
    PlaySound("new_record");
    co_await eng::wait(0.5);
    PlaySound("new_mark1");
    co_await eng::wait(1.2);
    UI_Best_Effect->set_active(false);
    ++Entity::BestScoreCount;
    game_.scoring.IsBest = true;
    co_await eng::wait(0.1);
    game_.screens.OnEndActive();
}

void GameOver::CloseContinuePop() {
    for (eng::Node* n : {UI_GameOver_Title, UI_GameOver_Btn})
        Tw().scale(*n, {0, 0, 1}, 0.6f).set_ease(eng::ease::in_back);
    Tw().scale(*UI_GameOver_Counter, {0, 0, 1}, 0.6f)
        .set_ease(eng::ease::in_back)
        .on_complete([this] { CloseContinuePop_Complete(); });
}

void GameOver::CloseContinuePop_Complete() {
    Entity::IsSelectingReward = false;
    for (eng::Node* n :
         {UI_GameOver_Title, UI_GameOver_Btn, UI_GameOver_All_Btn, UI_GameOver_Counter})
        n->set_active(false);
}

}  // namespace tess
