#pragma once
// The desktop's advertising network: house ads made from the game's own art, drawn over
// everything the game draws. Loads take a short round trip of engine time and answer through
// the main-thread queue, only while the ad that asked still lives.
//
//   interstitial, app-open  a full-screen poster; its close control wakes after a moment
//   rewarded                a full-screen poster counting down; the reward comes at zero, and
//                           closing before that earns nothing
//   banner                  a wooden strip along the bottom edge, at the adaptive size
//
// Every unit asked for is logged; an empty unit fails to load. The client can be told to fail
// every load (as if offline: the player who wants no ads) and to be slow.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lifetime.h"
#include "engine/node.h"
#include "host/desktop/overlay_art.h"
#include "seams/ads.h"

namespace eng {

class Engine;

// Sprite names the game hands down.
struct HouseAdArt {
    std::vector<std::string> posters;  // interstitial and app-open ads, taken in turn
    std::string rewarded_poster;
    std::string close_sprite;
    std::string banner_sprite;  // the strip's wood
    std::string banner_icon;    // the call to action on its right
    std::string banner_text;
    std::string interstitial_caption;  // under the interstitial's poster
    std::string app_open_caption;      // under the app-open ad's
    // The badge and the rewarded ad's countdown, in the player's language; {0} is the seconds.
    std::string ad_badge = "Ad";
    std::string reward_in_one = "Reward in {0} second";
    std::string reward_in_many = "Reward in {0} seconds";
    std::string reward_earned = "Reward earned";
    std::string reward_lost_note = "Close it now and the reward is lost";
    OverlayFonts fonts{};
};

struct HouseAdsOptions {
    HouseAdArt art;
    bool fail_loads = false;  // every load fails as the network's offline answer does
    bool slow = false;        // loads take several seconds
    // Asked at each load; false fails it as offline. Empty: always online.
    std::function<bool()> online{};
    std::uint32_t seed = 1;  // for the spread of the load times
};

class DesktopAdClient final : public AdClient {
  public:
    static constexpr float kMinLoad = 0.3f, kMaxLoad = 1.0f;  // seconds, a round trip
    static constexpr float kSlowLoad = 6.0f;
    static constexpr float kCloseDelay = 1.5f;  // before an interstitial may be closed
    static constexpr int kRewardSeconds = 5;
    static constexpr int kNoFill = 3, kNetworkError = 2, kInvalidRequest = 1;
    static constexpr const char* kScreenName = "HouseAd";
    static constexpr const char* kBannerName = "HouseBanner";

    DesktopAdClient(Engine& engine, HouseAdsOptions options);
    ~DesktopAdClient() override;
    DesktopAdClient(const DesktopAdClient&) = delete;
    DesktopAdClient& operator=(const DesktopAdClient&) = delete;

    std::unique_ptr<InterstitialAd> create_interstitial(std::string_view unit) override;
    std::unique_ptr<RewardedAd> create_rewarded(std::string_view unit) override;
    AdSize anchored_adaptive_banner_size(int width) override;
    std::unique_ptr<BannerView> create_banner(std::string_view unit, AdSize size,
                                              AdPosition position) override;
    void load_app_open(std::string_view unit, ScreenOrientation orientation,
                       AppOpenLoaded done) override;

    void set_fail_loads(bool fail);
    void set_slow(bool slow);

    struct State;

  private:
    std::shared_ptr<State> state_;  // shared with the ads, which may outlive the client
    Lifetime life_;                 // app-open loads of a client that was replaced do not land
};

}  // namespace eng
