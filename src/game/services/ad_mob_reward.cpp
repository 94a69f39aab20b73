/*
 * Shows a rewarded ad on request and runs On_change_tray_blocks as soon as the reward is earned,
 * without waiting for the ad to close. Closing reports the outcome in a toast and loads a fresh
 * ad. Opening also raises OpenAdFlag, so that AdMob_Open skips its own ad on the player's return.
 */
#include "game/services/ad_mob_reward.h"

#include "engine/engine.h"
#include "game/records/game_context.h"
#include "game/services/global.h"

namespace tess {

void AdMob_Reward::LoadAD() {
    gameContinueRewarded.reset();
    gameContinueRewarded = seams().ads().create_rewarded(UnitId());
    gameContinueRewarded->on_user_earned_reward =
        guard([this](const eng::AdReward& reward) { HandleUserEarnedReward(reward); });
    gameContinueRewarded->on_closed = guard([this] { HandleRewardedAdClosed(); });
    gameContinueRewarded->on_opening = guard([this] { HandleRewardedAdOpening(); });
    gameContinueRewarded->load();
}

bool AdMob_Reward::show_rewardAd(int idx) {
    // NetwordTest answers true when offline; leaving here keeps Ad_Index unchanged and starts no
    // load.
    if (Global* g = Global::Instance(); g && g->NetwordTest(true)) return false;
    Ad_Index = idx;
    if (gameContinueRewarded && gameContinueRewarded->is_loaded()) {
        gameContinueRewarded->show();
        return true;
    }
    ShowToast(Text(kNotLoadedToast));
    LoadAD();
    return false;
}

void AdMob_Reward::HandleRewardedAdOpening() {
    is_ad_ing = true;
    if (Global* g = Global::Instance()) g->OpenAdFlag = true;
}

void AdMob_Reward::HandleUserEarnedReward(const eng::AdReward& /*reward*/) {
    IsRewarded = true;
    // At once, while the ad may still be on screen.
    if (On_change_tray_blocks) On_change_tray_blocks();
}

void AdMob_Reward::HandleRewardedAdClosed() {
    ShowToast(Text(IsRewarded ? kWatchedToast : kCancelledToast));
    // Cleared only after the toast has read it, or a watched ad would be announced as cancelled.
    IsRewarded = false;
    start_routine("WaitCloseFlag", WaitCloseFlag());
    LoadAD();
}

eng::Routine AdMob_Reward::WaitCloseFlag() {
    co_await eng::wait(0.5);
    is_ad_ing = false;
}

}  // namespace tess
