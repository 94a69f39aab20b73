// Game over: the dimmed board, the continue offer with its countdown, the new-best celebration and
// the way to the end screen.
#include "game/play/game_over.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "game/play/game_play.h"
#include "game/records/entity.h"
#include "game/records/pref_keys.h"
#include "game/services/ad_mob.h"
#include "game/services/ad_mob_reward.h"

namespace tess {

namespace {
constexpr float kOfferClose = 0.6f;  // the offer's controls shrinking away
constexpr float kBurstGrow = 0.35f;
// How long the end of a game waits for its best to reach the disk: one disk sync, unless another
// program holds the store, when the store keeps it and the game goes on.
constexpr std::chrono::milliseconds kBestWait{500};

void AfterWrite(std::string_view step) {
    if (const auto& hook = GameContext::current().afterWrite) hook(step);
}
}  // namespace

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
    counterHeld = false;
    StartCounter(0);
}

void GameOver::StartCounter(double gone) {
    counter = start_routine("More_Chance_Counter", More_Chance_Counter(gone));
}

eng::Routine GameOver::More_Chance_Counter(double gone) {
    constexpr const char* kDigits[] = {"5", "4", "3", "2", "1", "0"};
    counterStartedAt = engine().time() - gone;
    // The digit on show goes on for what is left of its second; a fresh countdown shows "5".
    const int shown = std::clamp(static_cast<int>(gone), 0, 5);
    SetLabel(UI_GameOver_Counter, kDigits[shown]);
    co_await eng::wait(shown + 1 - gone);
    for (int i = shown + 1; i <= 5; ++i) {
        const char* digit = kDigits[i];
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
    StartCounter(0);
}

void GameOver::OnMoreChance() {
    PlaySound("button");
    const bool counting = counter.running();
    if (counting) counterGone = engine().time() - counterStartedAt;
    stop_routines("More_Chance_Counter");
    // Only an offer still standing is held: not one that ran out or paid and is closing.
    counterHeld = counting || counterHeld;
    AdMob_Reward* reward = AdMob_Reward::instance;
    if (reward && reward->show_rewardAd(0)) return;
    // No ad to watch (offline, none loaded): the offer goes on running out, so the game can end.
    if (counterHeld) {
        counterHeld = false;
        StartCounter(counterGone);
    }
}

bool GameOver::RewardedAdLoaded() const {
    const AdMob_Reward* reward = AdMob_Reward::instance;
    return reward && reward->gameContinueRewarded && reward->gameContinueRewarded->is_loaded();
}

void GameOver::OnGameOver() {
    stop_routines("More_Chance_Counter");
    Entity::continue_flag = true;
    // The game is final now: a beaten best is kept at once, so closing the game during the
    // celebration and count-up cannot lose it. The writes go in this order, each on disk before
    // the next, so a stop anywhere leaves the game either to take up again or counted, never
    // both, and its best kept: the best first (a best the game reached is never wrong), then the
    // game counted (once, by its id), then its document removed (one left behind by a stop is
    // dropped at the next start, its game being counted).
    game_.scoring.KeepBestScore();
    if (!seams().prefs().flush(kBestWait))
        eng::log_warning("Game over: the best is not on disk yet; counting the game all the same");
    AfterWrite("best");
    game_.scoring.RecordFinishedGame();
    AfterWrite("counted");
    if (GameDataManager* doc = GameDataManager::instance) doc->ResetGameData();
    AfterWrite("removed");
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
    const eng::RoutineHandle celebration =
        start_routine("NewBestCelebration", NewBestCelebration());
    // The interstitial asked for as the game ended comes after it.
    if (AdMob* ad = AdMob::instance) ad->HoldShowsFor(celebration);
    co_await celebration;
    ++Entity::BestScoreCount;
    game_.scoring.IsBest = true;
    co_await eng::wait(0.1);
    game_.screens.OnEndActive();
}

eng::Routine GameOver::NewBestCelebration() {
    // The burst grows in once the offer's words have gone, never over them.
    const bool offerClosing = UI_GameOver_Title->active_self();
    UI_Best_Effect->local_scale = {0, 0, 1};
    UI_Best_Effect->set_active(true);
    Tw().scale(*UI_Best_Effect, {1, 1, 1}, kBurstGrow)
        .set_delay(offerClosing ? kOfferClose : 0)
        .set_ease(eng::ease::out_back);
    co_await eng::wait(0.2);
    PlaySound("new_record");
    co_await eng::wait(0.5);
    PlaySound("new_mark1");
    co_await eng::wait(1.2);
    UI_Best_Effect->set_active(false);
}

void GameOver::CloseContinuePop() {
    counterHeld = false;
    for (eng::Node* n : {UI_GameOver_Title, UI_GameOver_Btn})
        Tw().scale(*n, {0, 0, 1}, kOfferClose).set_ease(eng::ease::in_back);
    Tw().scale(*UI_GameOver_Counter, {0, 0, 1}, kOfferClose)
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
