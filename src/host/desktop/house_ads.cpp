/*
 * Makes the desktop's ads out of the game's own sprites and answers the ad interfaces as a network
 * would. The client and its ads share one State, which holds the options, the random source, the
 * poster turn and the count of full-screen ads up. A load settles its outcome at once, waits out a
 * pretend round trip in an engine routine, then reports through the main-thread queue. Full-screen
 * ads go up with put_up and come down with take_down; timers started while one is up lapse with
 * it. The banner instead keeps a single strip and switches it on or off.
 */
#include "host/desktop/house_ads.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <type_traits>
#include <utility>

#include "engine/engine.h"
#include "engine/log.h"

namespace eng {

namespace {
constexpr int kScreenOrder = 29800;  // over the game and the service screens, under toasts
constexpr int kBannerOrder = 28500;  // over the game, under every screen drawn on top of it
const Color kBackdrop{0.10f, 0.06f, 0.03f, 0.94f};
const Color kCream{1.0f, 0.95f, 0.84f, 1};
const Color kInk{0.29f, 0.17f, 0.08f, 1};
constexpr float kPosterScale = 1.12f;  // the posters are 560 x 760

// Both parameters are taken by value so that they live in the coroutine's frame: the caller's
// temporaries are gone by the time the wait ends.
Routine after(double seconds, std::function<void()> fn) {
    co_await wait(seconds);
    fn();
}

// Calls a copy: the handler may drop the ad that holds it.
template <class... Params, class... Args>
void fire(const std::function<void(Params...)>& handler, Args&&... args) {
    // An ad whose program set no handler for an event holds an empty function, and the test skips
    // it.
    if (auto copy = handler) copy(std::forward<Args>(args)...);
}
}  // namespace

// Shared by the client and its ads, so it lives until the last of them goes. The engine is a bare
// pointer that the ads use even in their destructors, so the engine must outlive them all.
struct DesktopAdClient::State {
    Engine* engine = nullptr;
    HouseAdsOptions options;
    std::minstd_rand rng;
    std::size_t poster_turn = 0;
    // Raised by open_screen and lowered by take_down, once each per screen. An app-open ad refuses
    // to show while it is above zero.
    int screens_up = 0;

    double load_seconds() {
        if (options.slow) return kSlowLoad;
        // The generator is seeded once in the client's constructor and shared by its ads, so the
        // delays depend on the order in which loads are asked for.
        std::uniform_real_distribution<double> d(kMinLoad, kMaxLoad);
        return d(rng);
    }
    // Why a load for this unit fails now, if it does.
    std::optional<AdError> load_error(const std::string& unit) const {
        // The order of the tests decides the answer: an empty unit is reported as an invalid
        // request even when loads are set to fail, and the online callback is asked last, only if
        // nothing else has failed the load.
        if (unit.empty())
            return AdError{.code = kInvalidRequest,
                           .message =
                               "No ad unit: the game's unit is not set (use the test "
                               "unit in test mode)"};
        if (options.fail_loads)
            return AdError{.code = kNetworkError, .message = "Network error: ads are off"};
        if (options.online && !options.online())
            return AdError{.code = kNetworkError, .message = "Network error: no connection"};
        return std::nullopt;
    }
    // Interstitial and app-open ads draw on the same turn: with three posters, shows get 0, 1, 2,
    // then 0 again. With no posters it returns a static empty string, since the result is a
    // reference and must not point at a temporary.
    const std::string& next_poster() {
        static const std::string none;
        if (options.art.posters.empty()) return none;
        return options.art.posters[poster_turn++ % options.art.posters.size()];
    }
    // An empty name gives id 0 without a lookup, so an ad can still be built when there is no
    // poster to take.
    SpriteId sprite(const std::string& name) const {
        return name.empty() ? SpriteId{0} : engine->sprites().id(name);
    }
};

namespace {
using State = DesktopAdClient::State;

// A full-screen house ad on screen: the backdrop that takes every press, the poster, a close
// control, a line of text under the poster and, if there is one, a smaller note under that.
struct Screen {
    NodeRef root;
    NodeRef close;
    NodeRef caption;
    NodeRef note;
};

// Builds the nodes and counts the screen, but gives the close control no button; put_up adds it,
// because only the ad knows what closing means. Each call must be matched by one take_down, or
// screens_up stays raised and app-open ads keep being refused.
Screen open_screen(State& s, const std::string& poster, const std::string& caption,
                   const std::string& note = {}) {
    Engine& e = *s.engine;
    Node& root = e.scene().create(DesktopAdClient::kScreenName);
    root.anchor = {0.5f, 0.5f};
    root.size = {2400, 2400};  // past every edge: presses stop here, not on the game
    root.sorting = SortOverride{.enabled = true, .order = kScreenOrder};
    root.image = ImagePart{.color = kBackdrop};

    Node& art = root.add_child("Poster");
    // The scaled poster is 627.2 x 851.2, and the other positions derive from it. Its centre is
    // lifted by 60, so the 96 and 100 added to half its height below already include that lift.
    art.size = {560 * kPosterScale, 760 * kPosterScale};
    art.anchored_position = {0, 60, 0};
    art.image = ImagePart{.sprite = s.sprite(poster), .raycast_target = false};

    Node& badge = root.add_child("Badge");
    badge.size = {80, 44};
    badge.anchored_position = {-art.size.x / 2 + 40, art.size.y / 2 + 96, 0};
    badge.image = ImagePart{.color = {0.95f, 0.76f, 0.30f, 1}, .raycast_target = false};
    Node& badge_text = badge.add_child("Text");
    badge_text.size = badge.size;
    badge_text.text = TextPart{.text = s.options.art.ad_badge,
                               .font_size = 28,
                               .color = kInk,
                               .font = font_for(s.options.art.fonts, s.options.art.ad_badge)};

    Node& close = root.add_child("Close");
    close.size = {96, 96};
    close.anchored_position = {art.size.x / 2 - 40, art.size.y / 2 + 100, 0};
    close.image = ImagePart{.sprite = s.sprite(s.options.art.close_sprite)};

    Node& text = root.add_child("Caption");
    text.size = {680, 70};
    // With the poster's height of 851.2 this is y = -435.6. The note, when there is one, goes half
    // the caption's height and 26 more below that, at -496.6.
    text.anchored_position = {0, -art.size.y / 2 - 10, 0};
    text.text = TextPart{.text = caption,
                         .font_size = 38,
                         .color = kCream,
                         .font = font_for(s.options.art.fonts, caption)};
    Screen screen{.root = root.ref(), .close = close.ref(), .caption = text.ref(), .note = {}};
    if (!note.empty()) {
        Node& small = root.add_child("Note");
        small.size = {680, 44};
        small.anchored_position = {0, text.anchored_position.y - text.size.y / 2 - 26, 0};
        small.text = TextPart{.text = note,
                              .font_size = 28,
                              .color = {kCream.r, kCream.g, kCream.b, 0.8f},
                              .font = font_for(s.options.art.fonts, note)};
        screen.note = small.ref();
    }
    ++s.screens_up;
    return screen;
}

// The button's flag governs the click and the back key alike, since the back handler in put_up
// reads it too. Call this after put_up: before that there is no button to set, and only the colour
// would change.
void set_close_active(const Screen& screen, bool active) {
    if (Node* c = screen.close.get()) {
        c->image->color = {1, 1, 1, active ? 1.0f : 0.3f};
        if (c->button) c->button->interactable = active;
    }
}

// One live house ad: its load and its screen. Whatever it posts or waits for is guarded by its
// life, so nothing arrives once it is dropped.
class HouseAd {
  public:
    HouseAd(std::shared_ptr<State> state, std::string kind, std::string unit)
        : state_(std::move(state)), kind_(std::move(kind)), unit_(std::move(unit)) {}
    // Runs after the derived part is gone but while state_ is still held, which take_down needs to
    // reach the engine and the count.
    virtual ~HouseAd() { take_down(false); }
    HouseAd(const HouseAd&) = delete;
    HouseAd& operator=(const HouseAd&) = delete;

  protected:
    Engine& engine() { return *state_->engine; }
    template <class F>
    void post(F fn) {
        engine().post(life_.guard(std::move(fn)));
    }
    template <class F>
    void later(double seconds, F fn) {
        // Nothing here stops the routine when the ad is dropped; it still wakes after its wait,
        // and the guard is what keeps fn from touching a dead ad.
        engine().routines().start(nullptr, "HouseAd", after(seconds, life_.guard(std::move(fn))));
    }

    // Only while the screen up now stays up: a later showing of the same ad starts afresh.
    template <class F>
    void while_up(double seconds, F fn) {
        // Both tests are needed: closing does not change the counter, and a new showing is on
        // screen again. If a rewarded ad is closed after 1 second and shown again at 2, the first
        // showing's last tick falls due at 5, finds 1 against 2 and does nothing; otherwise it
        // would pay the reward after only 3 seconds.
        later(seconds, [this, shown = shown_, fn = std::move(fn)] {
            if (shown == shown_ && on_screen()) fn();
        });
    }

    // A round trip, then the answer: loaded, or the reason it failed.
    void start_load(AdEvents& events) {
        log_info("Ads: loading a house " + kind_ + " ad for unit '" + unit_ + "'");
        loaded_ = false;
        // Settled when the load is asked for, not when it lands: a connection that returns during
        // the wait does not rescue this load, and one lost during it does not spoil it.
        const std::optional<AdError> error = state_->load_error(unit_);
        // Only the newest load answers. If two are asked in a row and take 0.9 and 0.4 seconds,
        // the second lands with ticket 2, and the first then finds 1 against 2 and ends without an
        // event.
        const std::uint64_t ticket = ++load_ticket_;
        later(state_->load_seconds(), [this, &events, error, ticket] {
            // The ticket is checked in the queued step, not when the wait ends, so a load asked
            // between the two also supersedes this one.
            post([this, &events, error, ticket] {
                if (ticket != load_ticket_) return;  // a newer load asked since
                if (error) {
                    log_warning("Ads: the " + kind_ + " ad failed to load: " + error->message);
                    fire(events.on_failed_to_load, *error);
                    return;
                }
                loaded_ = true;
                // The hook runs before the event so that a banner is already in place when its
                // handler is called. The event stays last: its handler may drop this ad, after
                // which no member may be touched.
                landed();
                fire(events.on_loaded);
            });
        });
    }

    // The close control calls `close`, and so does the back key once the control is active.
    void put_up(const std::string& poster, const std::string& caption, std::function<void()> close,
                const std::string& note = {}) {
        // Clears any screen this ad still has, so its back claim is released and the count stays
        // balanced. Callers use set_close_active and while_up only after put_up, since those need
        // the new button and the new value of shown_.
        take_down(true);
        ++shown_;
        screen_ = open_screen(*state_, poster, caption, note);
        // The click is guarded because the node can outlive the ad: a dropped ad leaves its screen
        // standing until the queue removes it.
        if (Node* c = screen_.close.get()) c->button = ButtonPart{.on_click = life_.guard(close)};
        // Released with the screen, and at the latest with the ad.
        back_claim_ = engine().input().claim_back([this, close] {
            const Node* c = screen_.close.get();
            if (c && c->button && c->button->interactable) close();
            return true;  // the game underneath never sees it while an ad is up
        });
    }
    // `now` is false when the ad is dropped: that may happen while the scene itself comes down,
    // so the screen is left to the queue.
    void take_down(bool now) {
        // Released before anything else, and even when no screen is up, because the claim's
        // handler holds a plain pointer to this ad.
        if (back_claim_) engine().input().release_back(back_claim_);
        back_claim_ = 0;
        if (!on_screen()) return;
        if (now) {
            if (Node* n = screen_.root.get()) n->destroy();
        } else {
            // Captures only the node reference and goes to the engine's queue directly. The
            // guarded post would discard this step along with the ad and leave the poster on
            // screen.
            engine().post([root = screen_.root] {
                if (Node* n = root.get()) n->destroy();
            });
        }
        // Forgetting the nodes makes a second take_down return early, so the count drops once per
        // screen. It drops at once even when the node itself is left to the queue.
        screen_ = {};
        --state_->screens_up;
    }
    bool on_screen() const { return static_cast<bool>(screen_.root); }
    // Called on a successful load, with loaded_ already set, before on_loaded is fired. The banner
    // uses it to appear.
    virtual void landed() {}

    std::shared_ptr<State> state_;
    const std::string kind_;
    const std::string unit_;
    bool loaded_ = false;
    Screen screen_;
    Lifetime life_;

  private:
    std::uint64_t load_ticket_ = 0;
    // Numbers the screens this ad has put up; it grows in put_up and is never reset, so an old
    // timer cannot mistake a later screen for its own.
    std::uint64_t shown_ = 0;
    // Zero means no claim is held.
    int back_claim_ = 0;
};

// Serves interstitial and rewarded ads with one body. The interface comes from Base and the
// loading and screen from HouseAd; load passes the object itself as the set of events to fire.
template <class Base>
class HouseFullScreen final : public Base, public HouseAd {
  public:
    // Tested with if constexpr, because an interstitial need not have the reward event and the
    // code that names it must not be compiled for one.
    static constexpr bool kRewarded = std::is_same_v<Base, RewardedAd>;
    using HouseAd::HouseAd;

    void load() override { start_load(*this); }
    bool is_loaded() const override { return loaded_; }
    void show() override {
        if (!loaded_) {
            log_warning("Ads: the " + kind_ + " ad was shown before it loaded");
            return;
        }
        // Each load pays for one showing. Another show needs another load, or it ends in the
        // warning above.
        loaded_ = false;
        earned_ = false;
        if constexpr (kRewarded) {
            // Closing early is allowed and earns nothing, and the poster says so while it counts.
            put_up(
                state_->options.art.rewarded_poster, countdown(DesktopAdClient::kRewardSeconds),
                [this] { close(); }, state_->options.art.reward_lost_note);
            set_close_active(screen_, true);
            // All the ticks are scheduled at the start: with 5 seconds, tick(4) comes after 1
            // second, tick(1) after 4 and tick(0) after 5. Closing early makes the remaining ones
            // lapse through while_up, so the reward is never reached.
            for (int left = DesktopAdClient::kRewardSeconds - 1; left >= 0; --left)
                while_up(DesktopAdClient::kRewardSeconds - left, [this, left] { tick(left); });
        } else {
            put_up(state_->next_poster(), state_->options.art.interstitial_caption,
                   [this] { close(); });
            set_close_active(screen_, false);
            while_up(DesktopAdClient::kCloseDelay, [this] { set_close_active(screen_, true); });
        }
        // Queued so that the handler does not run inside the program's own call to show.
        post([this] { fire(this->on_opening); });
    }

  private:
    std::string countdown(int left) const {
        const HouseAdArt& art = state_->options.art;
        return fill_in(left == 1 ? art.reward_in_one : art.reward_in_many, {std::to_string(left)});
    }
    void tick(int left) {
        if (Node* c = screen_.caption.get())
            c->text->text = left > 0 ? countdown(left) : state_->options.art.reward_earned;
        if (Node* n = screen_.note.get(); n && left == 0) n->set_active(false);
        // Only the tick at zero goes further, and earned_ lets it pay once per showing; show
        // clears the flag again.
        if (left > 0 || earned_) return;
        earned_ = true;
        if constexpr (kRewarded)
            post([this] { fire(this->on_user_earned_reward, AdReward{"continue", 1}); });
    }
    void close() {
        // A second close request for the same showing stops here, so on_closed is not sent twice.
        if (!on_screen()) return;
        take_down(true);
        post([this] { fire(this->on_closed); });
    }

    bool earned_ = false;
};

// Visibility depends on two independent facts, whether the program wants the banner and whether an
// ad has loaded, and they may come true in either order. Every change goes through refresh, which
// combines them.
class HouseBanner final : public BannerView, public HouseAd {
  public:
    HouseBanner(std::shared_ptr<State> state, std::string unit, AdSize size, AdPosition position)
        : HouseAd(std::move(state), "banner", std::move(unit)), size_(size), position_(position) {}
    ~HouseBanner() override {
        // Left to the queue, as the full-screen ads do.
        if (strip_)
            engine().post([strip = strip_] {
                if (Node* n = strip.get()) n->destroy();
            });
    }

    void load() override { start_load(*this); }
    void show() override {
        shown_ = true;
        refresh();
    }
    void hide() override {
        shown_ = false;
        refresh();
    }

  private:
    void landed() override { refresh(); }
    void refresh() {
        Node* n = strip_.get();
        // The strip is built the first time both conditions hold and then reused, so hide followed
        // by show does not build another. A banner hidden before its load lands is not built at
        // all.
        if (!n && shown_ && loaded_) n = &build();
        if (n) n->set_active(shown_ && loaded_);
    }
    Node& build() {
        State& s = *state_;
        Node& n = engine().scene().create(DesktopAdClient::kBannerName);
        const bool top = position_ == AdPosition::top;
        n.anchor = {0.5f, top ? 1.0f : 0.0f};
        // With the pivot equal to the anchor, the strip lies against the top or bottom edge and
        // inside it, instead of straddling it. Any position other than top counts as bottom.
        n.pivot = n.anchor;
        // Two canvas units to the point: 360 points span the 720-unit canvas.
        n.size = {static_cast<float>(size_.width) * 2, static_cast<float>(size_.height) * 2};
        n.sorting = SortOverride{.enabled = true, .order = kBannerOrder};
        n.image = ImagePart{.sprite = s.sprite(s.options.art.banner_sprite)};
        n.button = ButtonPart{.on_click = life_.guard([this] { tap(); })};

        // The sister game's own play button on the right, a line about it on the left.
        const float h = n.size.y;
        // The inner parts scale with the strip's height. A 360 x 50 banner gives a strip of 720 x
        // 100, and so a button of 302.4 x 72.
        const float cta_h = h * 0.72f, cta_w = cta_h * 4.2f;
        Node& cta = n.add_child("Action");
        cta.anchor = {1, 0.5f};
        cta.pivot = {1, 0.5f};
        cta.size = {cta_w, cta_h};
        cta.anchored_position = {-h * 0.2f, 0, 0};
        cta.image =
            ImagePart{.sprite = s.sprite(s.options.art.banner_icon), .raycast_target = false};
        Node& text = n.add_child("Text");
        text.anchor = {0, 0.5f};
        text.pivot = {0, 0.5f};
        // The 1.3 heights are the text's 0.9 offset, the button's 0.2 margin and a 0.2 gap between
        // them. On a 720 x 100 strip the text is 287.6 wide and runs from 90 to 377.6, and the
        // button begins at 397.6.
        text.size = {n.size.x - cta_w - h * 1.3f, h};
        text.anchored_position = {h * 0.9f, 0, 0};
        text.text = TextPart{.text = s.options.art.banner_text,
                             .font_size = h * 0.27f,
                             .color = kCream,
                             .font = font_for(s.options.art.fonts, s.options.art.banner_text)};
        Node& ad = n.add_child("Badge");
        ad.anchor = {0, 0.5f};
        ad.size = {h * 0.5f, h * 0.32f};
        ad.anchored_position = {h * 0.45f, 0, 0};
        ad.image = ImagePart{.color = {0.95f, 0.76f, 0.30f, 1}, .raycast_target = false};
        Node& ad_text = ad.add_child("Text");
        ad_text.size = ad.size;
        ad_text.text = TextPart{.text = s.options.art.ad_badge,
                                .font_size = h * 0.22f,
                                .color = kInk,
                                .font = font_for(s.options.art.fonts, s.options.art.ad_badge)};
        strip_ = n.ref();
        return n;
    }
    // A tap takes the player away and back: opening, then closed a moment later.
    void tap() {
        post([this] { fire(on_opening); });
        // Guarded twice, for the wait and for the queue, so a banner dropped within the half
        // second sends no closing event.
        later(0.5, [this] { post([this] { fire(on_closed); }); });
    }

    const AdSize size_;
    const AdPosition position_;
    // What the program last asked for with show or hide. It is separate from the private counter
    // of the same name in HouseAd.
    bool shown_ = false;
    NodeRef strip_;
};

class HouseAppOpen final : public AppOpenAd, public HouseAd {
  public:
    HouseAppOpen(std::shared_ptr<State> state, std::string unit)
        : HouseAd(std::move(state), "app-open", std::move(unit)) {
        // The round trip has already happened in load_app_open, which creates the object only on
        // success. Nothing sets the flag again, so each object can be shown once.
        loaded_ = true;
    }
    void show() override {
        // A refusal because of another ad leaves loaded_ set, so this one can be shown later. A
        // second show is reported as already shown, even while its own poster is still up.
        if (!loaded_ || state_->screens_up > 0) {
            const std::string why =
                loaded_ ? "another ad is on screen" : "the ad was already shown";
            post([this, why] { fire(on_failed_to_present, AdError{.code = 0, .message = why}); });
            return;
        }
        loaded_ = false;
        put_up(state_->next_poster(), state_->options.art.app_open_caption, [this] { dismiss(); });
        set_close_active(screen_, false);
        while_up(DesktopAdClient::kCloseDelay, [this] { set_close_active(screen_, true); });
        // The three events are queued as separate guarded steps, so if one handler drops the ad,
        // the remaining ones are not delivered.
        post([this] { fire(on_presented); });
        post([this] { fire(on_impression_recorded); });
        // A house ad earns nothing, and says so.
        post([this] { fire(on_paid, AdValue{.currency_code = "USD", .value_micros = 0}); });
    }

  private:
    void dismiss() {
        // Keeps a repeated request from sending on_dismissed twice.
        if (!on_screen()) return;
        take_down(true);
        post([this] { fire(on_dismissed); });
    }
};
}  // namespace

DesktopAdClient::DesktopAdClient(Engine& engine, HouseAdsOptions options)
    : state_(std::make_shared<State>()) {
    state_->engine = &engine;
    state_->options = std::move(options);
    state_->rng.seed(state_->options.seed);
}

DesktopAdClient::~DesktopAdClient() = default;

std::unique_ptr<InterstitialAd> DesktopAdClient::create_interstitial(std::string_view unit) {
    return std::make_unique<HouseFullScreen<InterstitialAd>>(state_, "interstitial",
                                                             std::string(unit));
}

std::unique_ptr<RewardedAd> DesktopAdClient::create_rewarded(std::string_view unit) {
    return std::make_unique<HouseFullScreen<RewardedAd>>(state_, "rewarded", std::string(unit));
}

AdSize DesktopAdClient::anchored_adaptive_banner_size(int width) {
    // The window stands for a phone held upright, 360 points across; the network's adaptive
    // height grows with the width between its bounds.
    const int w = width == AdSize::kFullWidth ? 360 : std::max(width, 1);
    // One fifth of the width in canvas terms is not used; the height is width / 7.2, rounded and
    // held to 50 to 90: 360 gives 50, 468 gives 65, and 720 would give 100 but stops at 90.
    return {.width = w, .height = std::clamp(static_cast<int>(std::lround(w / 7.2)), 50, 90)};
}

std::unique_ptr<BannerView> DesktopAdClient::create_banner(std::string_view unit, AdSize size,
                                                           AdPosition position) {
    // A width that is full or not positive replaces the whole size, including any height passed
    // in, with the one for 360 points: 360 x 50.
    if (size.width <= 0 || size.width == AdSize::kFullWidth)
        size = anchored_adaptive_banner_size(AdSize::kFullWidth);
    return std::make_unique<HouseBanner>(state_, std::string(unit), size, position);
}

void DesktopAdClient::load_app_open(std::string_view unit, ScreenOrientation, AppOpenLoaded done) {
    const std::string u(unit);
    log_info("Ads: loading a house app-open ad for unit '" + u + "'");
    // With nobody to hand the ad to, the request is logged and no load starts.
    if (!done) return;
    const std::optional<AdError> error = state_->load_error(u);
    Engine& engine = *state_->engine;
    engine.routines().start(
        nullptr, "HouseAd",
        after(state_->load_seconds(),
              life_.guard([this, &engine, u, error, done = std::move(done)]() mutable {
                  // Both the wait and this queued step are guarded by the client's life, as no ad
                  // exists yet to guard them; if the client goes first, done is not called at all.
                  // The state is captured by its shared pointer for the new ad to keep.
                  engine.post(life_.guard([state = state_, u, error, done = std::move(done)] {
                      if (error) {
                          log_warning("Ads: the app-open ad failed to load: " + error->message);
                          done(nullptr, error);
                      } else {
                          done(std::make_unique<HouseAppOpen>(state, u), std::nullopt);
                      }
                  }));
              })));
}

void DesktopAdClient::set_fail_loads(bool fail) {
    // The ads share these options, so the change reaches ones already created, from their next
    // load on. A load under way keeps the outcome it was given at the start.
    state_->options.fail_loads = fail;
}

void DesktopAdClient::set_slow(bool slow) {
    state_->options.slow = slow;
}

}  // namespace eng
