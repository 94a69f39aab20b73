/*
 * An ad network played in memory: the client hands out fake ads that log their calls as text lines
 * and post their events to the main-thread queue, so a handler runs on a later drain and not
 * inside the call that caused it. Client and ads share one State with the log, the error given to
 * loads and a list of the ads alive, which an ad joins in its constructor and leaves in its
 * destructor. A test's moves as the player pick the newest live ad of a format from that list and
 * answer false when it cannot take the move.
 */
#include "seams/ads.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "engine/lifetime.h"

namespace eng {

namespace {
using Format = RecordingAdClient::Format;

const char* format_name(Format f) {
    switch (f) {
        case Format::interstitial:
            return "interstitial";
        case Format::rewarded:
            return "rewarded";
        case Format::banner:
            return "banner";
        case Format::app_open:
            return "app_open";
    }
    // Reached only by a value outside the enum; without a default case, compilers can warn about a
    // format that has no name here.
    return "ad";
}

// Calls a copy: the handler may drop the ad that holds it.
template <class... Params, class... Args>
void fire(const std::function<void(Params...)>& handler, Args&&... args) {
    // An unset handler is skipped, since calling an empty std::function throws.
    if (auto copy = handler) copy(std::forward<Args>(args)...);
}

// Declared ahead because State lists Fake pointers while Fake's own code needs State complete.
class Fake;
}  // namespace

// Each ad holds this through a shared_ptr, so one that outlives the client can still log its end
// and leave the list. The queue is a plain pointer and has to outlive them all.
struct RecordingAdClient::State {
    MainThreadQueue* queue = nullptr;
    std::optional<AdError> load_error;
    std::vector<std::string> calls;
    // Not owning: an entry stays valid because ~Fake removes it.
    std::vector<Fake*> live;  // oldest first

    // Headless runs play thousands of games on this double: only the newest lines are kept.
    void record(std::string line) {
        constexpr std::size_t kKeep = 512;
        // Trimming in bulk keeps the costly erase at the front rare: at 1024 lines the oldest 512
        // go, and the new line makes 513.
        if (calls.size() >= 2 * kKeep) calls.erase(calls.begin(), calls.end() - kKeep);
        calls.push_back(std::move(line));
    }
};

namespace {

// One live ad of the double: its bookkeeping and the player's moves on it. A posted event does
// nothing after it fires its handler, which may have dropped the ad.
class Fake {
  public:
    Fake(std::shared_ptr<RecordingAdClient::State> state, Format f, std::string unit_)
        : format(f), unit(std::move(unit_)), state_(std::move(state)) {
        state_->live.push_back(this);
    }
    virtual ~Fake() {
        record("destroy");
        std::erase(state_->live, this);
    }
    // The live list holds this object's address, so a copied or moved ad would be missing from it.
    Fake(const Fake&) = delete;
    Fake& operator=(const Fake&) = delete;

    // The defaults refuse: a format overrides only the moves it supports.
    virtual bool close() { return false; }
    virtual bool earn_reward(const AdReward&) { return false; }
    virtual bool tap() { return false; }
    virtual bool fail_to_present(const std::string&) { return false; }
    virtual bool pay(const AdValue&) { return false; }

    const Format format;
    const std::string unit;
    bool loaded = false;
    bool showing = false;

  protected:
    void record(std::string_view what) {
        state_->record(std::string(format_name(format)) + " " + std::string(what));
    }
    template <class F>
    void post(F fn) {
        // The guard skips the event if the ad is gone by the time the queue drains; the callbacks
        // capture `this` and depend on it.
        state_->queue->post(life_.guard(std::move(fn)));
    }
    void load_into(AdEvents& events) {
        record("load");
        loaded = false;
        // The error is copied when the load is requested, so a later set_load_error does not
        // change a load already queued. `loaded` is set before the handler fires, which lets
        // on_loaded call show() at once. `events` is this same ad, so the guard covers that
        // reference too.
        post([this, &events, error = state_->load_error] {
            loaded = !error;
            if (error)
                fire(events.on_failed_to_load, *error);
            else
                fire(events.on_loaded);
        });
    }

  private:
    std::shared_ptr<RecordingAdClient::State> state_;
    Lifetime life_;
};

template <class Base>
class FakeFullScreen final : public Base, public Fake {
  public:
    using Fake::Fake;
    void load() override { load_into(*this); }
    bool is_loaded() const override { return loaded; }
    void show() override {
        record("show");
        if (!loaded) return;
        // One load pays for one show: a second show() is logged but raises nothing until the ad is
        // loaded again.
        loaded = false;
        showing = true;
        post([this] { fire(this->on_opening); });
    }
    bool close() override {
        if (!showing) return false;
        // Cleared at once, so a second close() answers false even before on_closed has arrived.
        showing = false;
        post([this] { fire(this->on_closed); });
        return true;
    }
    bool earn_reward(const AdReward& reward) override {
        // Only RewardedAd has this handler, so the branch must be dropped at compile time for the
        // interstitial. `showing` stays true, leaving the ad still to be closed.
        if constexpr (std::is_same_v<Base, RewardedAd>) {
            if (!showing) return false;
            post([this, reward] { fire(this->on_user_earned_reward, reward); });
            return true;
        }
        return false;
    }
};

class FakeBanner final : public BannerView, public Fake {
  public:
    using Fake::Fake;
    void load() override { load_into(*this); }
    void show() override {
        record("show");
        // A banner may be shown before it has loaded, and showing it raises no event; on_opening
        // belongs to tap().
        showing = true;
    }
    void hide() override {
        record("hide");
        showing = false;
    }
    bool tap() override {
        if (!showing || !loaded) return false;
        opened_ = true;
        post([this] { fire(on_opening); });
        return true;
    }
    bool close() override {
        // Closing here means coming back from a tapped banner, so it depends on `opened_` and
        // leaves the banner visible.
        if (!opened_) return false;
        opened_ = false;
        post([this] { fire(on_closed); });
        return true;
    }

  private:
    bool opened_ = false;
};

class FakeAppOpen final : public AppOpenAd, public Fake {
  public:
    // The object is made only once its load has succeeded, so it starts loaded; with no load() of
    // its own, it can be shown just once.
    FakeAppOpen(std::shared_ptr<RecordingAdClient::State> state, std::string unit)
        : Fake(std::move(state), Format::app_open, std::move(unit)) {
        loaded = true;
    }
    void show() override {
        record("show");
        if (!loaded) return;
        loaded = false;
        showing = true;
        // Two separate posts, because the first handler may drop the ad; the guard then skips the
        // second.
        post([this] { fire(on_presented); });
        post([this] { fire(on_impression_recorded); });
    }
    bool close() override {
        if (!showing) return false;
        showing = false;
        post([this] { fire(on_dismissed); });
        return true;
    }
    bool fail_to_present(const std::string& message) override {
        showing = false;
        post([this, message] {
            fire(on_failed_to_present, AdError{.code = 0, .message = message});
        });
        return true;
    }
    bool pay(const AdValue& value) override {
        if (!showing) return false;
        post([this, value] { fire(on_paid, value); });
        return true;
    }
};

}  // namespace

RecordingAdClient::RecordingAdClient(MainThreadQueue& main_thread)
    : state_(std::make_shared<State>()) {
    state_->queue = &main_thread;
}

RecordingAdClient::~RecordingAdClient() = default;

std::unique_ptr<InterstitialAd> RecordingAdClient::create_interstitial(std::string_view unit) {
    state_->record("interstitial create " + std::string(unit));
    return std::make_unique<FakeFullScreen<InterstitialAd>>(state_, Format::interstitial,
                                                            std::string(unit));
}

std::unique_ptr<RewardedAd> RecordingAdClient::create_rewarded(std::string_view unit) {
    state_->record("rewarded create " + std::string(unit));
    return std::make_unique<FakeFullScreen<RewardedAd>>(state_, Format::rewarded,
                                                        std::string(unit));
}

AdSize RecordingAdClient::anchored_adaptive_banner_size(int width) {
    // A phone held upright: 360 points across, and the height the network gives that width.
    return {.width = width == AdSize::kFullWidth ? 360 : width, .height = 56};
}

std::unique_ptr<BannerView> RecordingAdClient::create_banner(std::string_view unit, AdSize size,
                                                             AdPosition position) {
    // A full-width banner at the bottom is logged as "banner create <unit> 360x56 bottom".
    state_->record("banner create " + std::string(unit) + " " + std::to_string(size.width) + "x" +
                   std::to_string(size.height) +
                   (position == AdPosition::bottom ? " bottom" : " top"));
    return std::make_unique<FakeBanner>(state_, Format::banner, std::string(unit));
}

void RecordingAdClient::load_app_open(std::string_view unit, ScreenOrientation orientation,
                                      AppOpenLoaded done) {
    state_->record("app_open load " + std::string(unit) +
                   (orientation == ScreenOrientation::portrait ? " portrait" : " landscape"));
    if (!done) return;
    // No ad exists yet, so the client's own lifetime guards the answer. The ad is built during the
    // drain, which means live() does not find it before then, and it is destroyed at once if
    // `done` does not keep it.
    state_->queue->post(life_.guard([state = state_, unit = std::string(unit),
                                     error = state_->load_error, done = std::move(done)] {
        if (error)
            done(nullptr, error);
        else
            done(std::make_unique<FakeAppOpen>(state, unit), std::nullopt);
    }));
}

namespace {
// Searching from the back matters while an ad and its replacement are both alive: the moves go to
// the replacement.
Fake* newest(const std::vector<Fake*>& live, Format format) {
    for (auto it = live.rbegin(); it != live.rend(); ++it)
        if ((*it)->format == format) return *it;
    return nullptr;
}
}  // namespace

bool RecordingAdClient::close(Format format) {
    Fake* ad = newest(state_->live, format);
    return ad && ad->close();
}

bool RecordingAdClient::earn_reward(AdReward reward) {
    Fake* ad = newest(state_->live, Format::rewarded);
    return ad && ad->earn_reward(reward);
}

bool RecordingAdClient::tap_banner() {
    Fake* ad = newest(state_->live, Format::banner);
    return ad && ad->tap();
}

bool RecordingAdClient::fail_to_present(std::string message) {
    Fake* ad = newest(state_->live, Format::app_open);
    return ad && ad->fail_to_present(message);
}

bool RecordingAdClient::pay(AdValue value) {
    Fake* ad = newest(state_->live, Format::app_open);
    return ad && ad->pay(value);
}

// A snapshot by value: it does not follow the ad's later changes. A full-screen ad on screen reads
// loaded false, showing true.
std::optional<RecordingAdClient::Live> RecordingAdClient::live(Format format) const {
    const Fake* ad = newest(state_->live, format);
    if (!ad) return std::nullopt;
    return Live{.unit = ad->unit, .loaded = ad->loaded, .showing = ad->showing};
}

int RecordingAdClient::live_count(Format format) const {
    return static_cast<int>(std::count_if(state_->live.begin(), state_->live.end(),
                                          [format](const Fake* a) { return a->format == format; }));
}

void RecordingAdClient::set_load_error(std::optional<AdError> error) {
    state_->load_error = std::move(error);
}

// The reference follows the live log: later calls add lines and may trim old ones, so copy what
// must last.
const std::vector<std::string>& RecordingAdClient::calls() const {
    return state_->calls;
}

void RecordingAdClient::clear_calls() {
    state_->calls.clear();
}

}  // namespace eng
