#pragma once
// Seam to the advertising network: interstitial, banner, app-open and rewarded ads.
//
// The client makes ad objects; whoever asked owns them, subscribes to their events by setting
// the handlers, and destroys them by dropping them. Every event is raised through the main-thread
// queue, and only while its ad lives: an answer for an ad that was replaced or dropped in the
// meantime never arrives. A handler may drop the very ad that raised it (a closed ad replaced by
// a fresh one): the client calls a copy of the handler, never the member itself.
//
//   ad = client.create_rewarded(unit);
//   ad->on_closed = guard([this] { HandleRewardedAdClosed(); });
//   ad->load();
//
// Every request is the default one: no keywords, no extras, no targeting.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lifetime.h"
#include "engine/main_thread.h"

namespace eng {

struct AdError {
    int code = 0;
    std::string message;
};

struct AdReward {
    std::string type;
    double amount = 0;
};

// What an impression earned, as the network reports it: the value in millionths of the currency.
struct AdValue {
    std::string currency_code;
    std::int64_t value_micros = 0;
};

// Banner sizes in density-independent points.
struct AdSize {
    static constexpr int kFullWidth = -1;  // as a width: the whole width of the screen
    int width = 0;
    int height = 0;
};

enum class AdPosition { top, bottom };
enum class ScreenOrientation { portrait, landscape };

// The events an interstitial, rewarded ad or banner raises.
struct AdEvents {
    std::function<void()> on_loaded;
    std::function<void(const AdError&)> on_failed_to_load;
    std::function<void()> on_opening;  // on screen (a banner: the player tapped it)
    std::function<void()> on_closed;   // the player closed it (a banner: came back from it)
};

// An ad that covers the screen until the player closes it.
class FullScreenAd : public AdEvents {
  public:
    virtual ~FullScreenAd() = default;
    virtual void load() = 0;
    virtual bool is_loaded() const = 0;  // loaded and not yet shown
    virtual void show() = 0;             // does nothing unless loaded
};

class InterstitialAd : public FullScreenAd {};

class RewardedAd : public FullScreenAd {
  public:
    // Raised while the ad may still be on screen; on_closed follows when the player closes it.
    std::function<void(const AdReward&)> on_user_earned_reward;
};

class BannerView : public AdEvents {
  public:
    virtual ~BannerView() = default;
    virtual void load() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
};

// Loaded before it exists as an object: the load's completion hands it over.
class AppOpenAd {
  public:
    virtual ~AppOpenAd() = default;
    virtual void show() = 0;

    std::function<void()> on_presented;
    std::function<void()> on_dismissed;
    std::function<void(const AdError&)> on_failed_to_present;
    std::function<void()> on_impression_recorded;
    std::function<void(const AdValue&)> on_paid;
};

// Exactly one of `ad` and `error` is set.
using AppOpenLoaded =
    std::function<void(std::unique_ptr<AppOpenAd> ad, std::optional<AdError> error)>;

// The create operations never answer null.
class AdClient {
  public:
    virtual ~AdClient() = default;
    virtual std::unique_ptr<InterstitialAd> create_interstitial(std::string_view unit) = 0;
    virtual std::unique_ptr<RewardedAd> create_rewarded(std::string_view unit) = 0;
    // The anchored adaptive banner size for the current orientation at that width.
    virtual AdSize anchored_adaptive_banner_size(int width) = 0;
    virtual std::unique_ptr<BannerView> create_banner(std::string_view unit, AdSize size,
                                                      AdPosition position) = 0;
    virtual void load_app_open(std::string_view unit, ScreenOrientation orientation,
                               AppOpenLoaded done) = 0;
};

// Records every call as a line ("rewarded create <unit>", "rewarded load", "banner hide", ...;
// the newest few hundred are kept) and plays the ad network for tests: loads answer on the next
// drain, succeeding unless told to fail; a shown ad opens (an app-open ad is presented and
// records an impression), and then waits for the test to act as the player on it.
class RecordingAdClient final : public AdClient {
  public:
    explicit RecordingAdClient(MainThreadQueue& main_thread);
    ~RecordingAdClient() override;
    RecordingAdClient(const RecordingAdClient&) = delete;
    RecordingAdClient& operator=(const RecordingAdClient&) = delete;

    std::unique_ptr<InterstitialAd> create_interstitial(std::string_view unit) override;
    std::unique_ptr<RewardedAd> create_rewarded(std::string_view unit) override;
    AdSize anchored_adaptive_banner_size(int width) override;
    std::unique_ptr<BannerView> create_banner(std::string_view unit, AdSize size,
                                              AdPosition position) override;
    void load_app_open(std::string_view unit, ScreenOrientation orientation,
                       AppOpenLoaded done) override;

    enum class Format { interstitial, rewarded, banner, app_open };
    // The player on the newest live ad of a format; false when there is none to act on.
    bool close(Format format);  // a shown ad closed (an app-open ad dismissed)
    bool earn_reward(AdReward reward = {"continue", 1});
    bool tap_banner();
    bool fail_to_present(std::string message);
    bool pay(AdValue value);
    // The newest live ad of a format: its unit, and whether it is loaded, on screen or shown.
    struct Live {
        std::string unit;
        bool loaded = false;
        bool showing = false;  // a full-screen ad between show and close; a visible banner
    };
    std::optional<Live> live(Format format) const;
    int live_count(Format format) const;

    // Every load from now on fails with this error; nullopt lets them succeed again.
    void set_load_error(std::optional<AdError> error);
    const std::vector<std::string>& calls() const;
    void clear_calls();

    struct State;

  private:
    std::shared_ptr<State> state_;  // shared with the ads, which may outlive the client
    Lifetime life_;                 // app-open loads of a client that was replaced do not land
};

}  // namespace eng
