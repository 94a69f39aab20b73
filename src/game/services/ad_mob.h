#pragma once
// The interstitial advertisement, shown between screens.
#include <memory>
#include <string>
#include <utility>

#include "engine/routine.h"
#include "game/services/one_instance.h"
#include "seams/ads.h"

namespace tess {

class AdMob : public OneInstance<AdMob> {
  public:
    bool Test_Mode = true;  // the game's own unit is empty until the store entry issues one
    std::string AdMobId_single;
    bool is_ad_ing = false;  // on screen, or closed less than 0.5 s ago
    const std::string TestID = "ca-app-pub-3940256099942544/1033173712";
    std::unique_ptr<eng::InterstitialAd> interstitial;
    int ScreenNumber = 0;
    eng::RoutineHandle ReloadCT;
    int load_fail_count = 0;

    // A fresh interstitial; idx has no effect.
    void ADLoad(int idx);
    // Shows the loaded interstitial 0.1 s later; with none loaded, loads one instead.
    void ShowAd();
    void IntervalShow();
    void EventAdClose();
    // While this routine runs (the new-best celebration), an interstitial due to show waits for
    // its end: over it, a player who closes the ad would never have seen it.
    void HoldShowsFor(eng::RoutineHandle busy) { holdShows = std::move(busy); }

  private:
    eng::Routine WaitCloseFlag();
    eng::Routine ShowAfterHold();
    eng::RoutineHandle holdShows;
    const std::string& UnitId() const { return Test_Mode ? TestID : AdMobId_single; }
};

}  // namespace tess
