#pragma once
// The app-open advertisement, shown when the player comes back to the game from the background.
#include <memory>
#include <optional>
#include <string>

#include "game/services/one_instance.h"
#include "seams/ads.h"

namespace tess {

class AdMob_Open : public OneInstance<AdMob_Open> {
  public:
    static constexpr double kExpiryHours = 4.0;

    bool Test_Mode = true;  // the game's own unit is empty until the store entry issues one
    std::string AdMobId;
    bool isAdFailed = false;  // a load or a presentation failed; not consulted
    const std::string TestID = "ca-app-pub-3940256099942544/3419835294";
    std::unique_ptr<eng::AppOpenAd> ad;  // loaded and not yet shown
    bool isShowingAd = false;
    double loadTime = 0;    // the clock's seconds at the last successful load
    bool is_intro = false;  // the argument of the last show request; not consulted

    // Loaded, and for less than four hours.
    bool IsAdAvailable() const;

    void start() override;
    void on_application_pause(bool paused) override;

    void ADLoad();
    void ShowAdIfAvailable(bool _is_intro);

  private:
    const std::string& UnitId() const { return Test_Mode ? TestID : AdMobId; }
    int loadRequest_ = 0;  // the newest load; older answers are dropped
};

}  // namespace tess
