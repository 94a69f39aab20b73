#pragma once
// The banner advertisement, in the strip at the bottom of the screen.
#include <memory>
#include <string>

#include "engine/routine.h"
#include "game/services/one_instance.h"
#include "seams/ads.h"

namespace tess {

class AdMob_Banner : public OneInstance<AdMob_Banner> {
  public:
    static constexpr int kMaxReloads = 4;  // per run of the application
    static constexpr double kReloadDelay = 2.5;

    bool Test_Mode = true;  // the game's own unit is empty until the store entry issues one
    std::string AdMobId;
    const std::string TestID = "ca-app-pub-3940256099942544/6300978111";
    std::unique_ptr<eng::BannerView> bannerView;
    eng::RoutineHandle ReloadCT;
    int load_fail_count = 0;  // reloads made since start; never reset

    // A new banner for the full width at the bottom, loading, hidden until ShowBanner.
    void RequestBanner();
    void ShowBanner();
    void HideBanner();
    // Offline, nothing; otherwise a delayed reload while attempts remain.
    void HandleAdFailedToLoad(const eng::AdError& error);

  private:
    eng::Routine ReLoadAd();
    const std::string& UnitId() const { return Test_Mode ? TestID : AdMobId; }
};

}  // namespace tess
