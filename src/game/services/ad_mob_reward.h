#pragma once
// The rewarded advertisement that pays for the continue after a game over.
#include <functional>
#include <memory>
#include <string>

#include "engine/routine.h"
#include "game/services/one_instance.h"
#include "game/text/texts.h"
#include "seams/ads.h"

namespace tess {

class AdMob_Reward : public OneInstance<AdMob_Reward> {
  public:
    static constexpr T kNotLoadedToast = T::ad_not_loaded;
    static constexpr T kWatchedToast = T::ad_watched;
    static constexpr T kCancelledToast = T::ad_cancelled;

    bool Test_Mode = true;  // the game's own unit is empty until the store entry issues one
    std::string AdMobId_single;
    bool is_ad_ing = false;  // on screen, or closed less than 0.5 s ago
    const std::string TestID = "ca-app-pub-3940256099942544/5224354917";
    std::unique_ptr<eng::RewardedAd> gameContinueRewarded;
    eng::RoutineHandle ReloadCT;
    bool IsRewarded = false;  // earned during the current showing
    int load_fail_count = 0;
    int ad_idx = 0;
    int Ad_Index = 0;
    // The game controller's tray exchange, handed over by the scene designer.
    std::function<void()> On_change_tray_blocks;

    // A fresh rewarded ad, loading.
    void LoadAD();
    // The continue button: offline, the network toast; not loaded, a toast and a new load.
    // Whether the ad went up.
    bool show_rewardAd(int idx);
    void HandleRewardedAdOpening();
    void HandleUserEarnedReward(const eng::AdReward& reward);
    void HandleRewardedAdClosed();

  private:
    eng::Routine WaitCloseFlag();
    const std::string& UnitId() const { return Test_Mode ? TestID : AdMobId_single; }
};

}  // namespace tess
