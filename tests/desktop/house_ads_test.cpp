// The desktop's house ads on simulated time: loads that answer after a round trip, the
// full-screen ads' close control and countdown, the banner strip, and answers for dropped ads.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "host/desktop/house_ads.h"

namespace eng {
namespace {

constexpr double kFrame = 1.0 / 60.0;
using Client = DesktopAdClient;

// Time is added up frame by frame, so a run can overshoot by up to about a frame: 0.04 seconds
// takes three steps, which is 0.05. Checks placed just before or after a limit need a wider margin
// than that.
void StepSeconds(Engine& engine, double seconds) {
    for (double t = 0; t < seconds; t += kFrame)
        engine.step(kFrame);
}

// The online callback is left unset, and ads loaded with these options still succeed, so an unset
// callback counts as being online.
HouseAdsOptions Art() {
    return {.art = {.posters = {"cross_driftstone", "cross_quillmere"},
                    .rewarded_poster = "cross_quillmere",
                    .close_sprite = "btn_close",
                    .banner_sprite = "plate",
                    .banner_icon = "icon",
                    .banner_text = "Play Driftstone",
                    .interstitial_caption = "Thanks for playing",
                    .app_open_caption = "Welcome back"}};
}

// Records an ad's callbacks in the order they arrive, so one comparison checks order, absence and
// repeats together. The callbacks hold this object's address, so it must not be moved or copied
// while a watched ad can still call back.
struct Events {
    std::vector<std::string> seen;
    std::optional<AdError> error;
    template <class Ad>
    void watch(Ad& ad) {
        ad.on_loaded = [this] { seen.push_back("loaded"); };
        ad.on_failed_to_load = [this](const AdError& e) {
            seen.push_back("failed");
            error = e;
        };
        ad.on_opening = [this] { seen.push_back("opening"); };
        ad.on_closed = [this] { seen.push_back("closed"); };
        // Only a rewarded ad takes this branch; for the other types it is discarded at compile
        // time, so they need no such callback.
        if constexpr (std::is_same_v<Ad, RewardedAd>)
            ad.on_user_earned_reward = [this](const AdReward&) { seen.push_back("reward"); };
    }
};

// Looks the screen up anew each time, since a pointer kept across steps could outlive the node.
// Interstitial, rewarded and app-open ads all use this one name, and null means none is up.
Node* Screen(Engine& engine) {
    return engine.scene().find(Client::kScreenName);
}

// Presses the close control as the player would; false when it is not there or not awake.
bool PressClose(Engine& engine) {
    Node* s = Screen(engine);
    Node* close = s ? s->find_child("Close") : nullptr;
    // The click handler is called directly below, past the input system, so this check has to
    // stand in for the button's own refusal while it is asleep.
    if (!close || !close->button || !close->button->interactable) return false;
    close->button->on_click();
    // Gives the engine a frame to act on the close before the caller looks at the result.
    engine.step(kFrame);
    return true;
}

// A missing screen, node or text all read as empty, so comparing with an empty string does not
// prove that the caption exists.
std::string Caption(Engine& engine) {
    Node* s = Screen(engine);
    Node* c = s ? s->find_child("Caption") : nullptr;
    return c && c->text ? c->text->text : std::string();
}

// The smaller line under the caption, while it shows.
std::string Note(Engine& engine) {
    Node* s = Screen(engine);
    Node* n = s ? s->find_child("Note") : nullptr;
    // A hidden note can still hold its text, so being active in the hierarchy is part of the test;
    // Caption() makes no such check.
    return n && n->active_in_hierarchy() && n->text ? n->text->text : std::string();
}

TEST(HouseAds, LoadsAnswerAfterARoundTripAndFailuresSayWhy) {
    struct Case {
        std::string unit;
        bool fail_loads;
        bool online;
        std::string expect;
        int code;
    };
    // A code of 0 means that no error is expected. An empty unit is refused as an invalid request
    // even online, while being offline gives the same network error as the forced failure.
    const std::vector<Case> cases = {
        {"house-interstitial", false, true, "loaded", 0},
        {"", false, true, "failed", Client::kInvalidRequest},
        {"house-interstitial", true, true, "failed", Client::kNetworkError},
        {"house-interstitial", false, false, "failed", Client::kNetworkError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit + (c.fail_loads ? " with loads failing" : "") +
                     (c.online ? "" : " offline"));
        Engine engine;
        HouseAdsOptions options = Art();
        options.online = [&c] { return c.online; };
        Client client(engine, options);
        client.set_fail_loads(c.fail_loads);
        auto ad = client.create_interstitial(c.unit);
        Events ev;
        ev.watch(*ad);
        ad->load();
        // Stops 0.05 seconds short of the quickest answer, which is about three frames and more
        // than the overshoot of StepSeconds. Even a failure has to wait for the round trip.
        StepSeconds(engine, Client::kMinLoad - 0.05);
        EXPECT_TRUE(ev.seen.empty()) << "answered before a round trip";
        StepSeconds(engine, Client::kMaxLoad);
        // The whole list is compared, so a second answer or a failure after a success would show
        // here too.
        EXPECT_EQ(ev.seen, std::vector<std::string>{c.expect});
        EXPECT_EQ(ad->is_loaded(), c.expect == "loaded");
        if (c.code) {
            ASSERT_TRUE(ev.error);
            EXPECT_EQ(ev.error->code, c.code);
            EXPECT_FALSE(ev.error->message.empty());
        }
    }
}

TEST(HouseAds, SlowLoadsTakeSeconds) {
    Engine engine;
    Client client(engine, Art());
    // Set before load(), so that this load takes the slow time. The two checks fall half a second
    // on either side of kSlowLoad.
    client.set_slow(true);
    auto ad = client.create_rewarded("house-rewarded");
    Events ev;
    ev.watch(*ad);
    ad->load();
    StepSeconds(engine, Client::kSlowLoad - 0.5);
    EXPECT_TRUE(ev.seen.empty());
    StepSeconds(engine, 1);
    EXPECT_EQ(ev.seen, std::vector<std::string>{"loaded"});
}

TEST(HouseAds, InterstitialClosesOnlyOnceItsCloseControlWakes) {
    Engine engine;
    Client client(engine, Art());
    auto ad = client.create_interstitial("house-interstitial");
    Events ev;
    ev.watch(*ad);
    ad->load();
    // The load time varies up to kMaxLoad; the extra 0.1 seconds covers the slowest load plus the
    // frame in which it lands.
    StepSeconds(engine, Client::kMaxLoad + 0.1);
    ad->show();
    engine.step(kFrame);
    ASSERT_NE(Screen(engine), nullptr);
    EXPECT_EQ(Note(engine), "") << "no reward, nothing to lose";
    EXPECT_FALSE(ad->is_loaded()) << "a shown ad is spent";
    EXPECT_EQ(ev.seen, (std::vector<std::string>{"loaded", "opening"}));

    // With the frame already stepped after show(), this leaves the ad nearly 0.2 seconds short of
    // the moment its control wakes, so the refused press below is not a matter of rounding.
    StepSeconds(engine, Client::kCloseDelay - 0.2);
    EXPECT_FALSE(PressClose(engine));
    engine.input().back_key();
    engine.step(kFrame);
    EXPECT_FALSE(engine.input().back_released()) << "the back key is the ad's while it is up";
    EXPECT_NE(Screen(engine), nullptr) << "and closes nothing before the control wakes";

    // Counting the two single frames, the ad has now been up about 0.13 seconds longer than
    // kCloseDelay, so the same press must work.
    StepSeconds(engine, 0.3);
    EXPECT_TRUE(PressClose(engine));
    engine.step(kFrame);
    EXPECT_EQ(Screen(engine), nullptr);
    EXPECT_EQ(ev.seen, (std::vector<std::string>{"loaded", "opening", "closed"}));
    // A claim on the back key that outlived the ad would swallow the key for the rest of the game,
    // so the key is tried again once the screen is gone.
    engine.input().back_key();
    engine.step(kFrame);
    EXPECT_TRUE(engine.input().back_released()) << "the claim went with the screen";
}

TEST(HouseAds, RewardComesOnlyAtTheEndOfTheCountdown) {
    // Both runs share the first two seconds and then part, one waiting for the reward and the
    // other closing without it.
    for (const bool watch_to_end : {true, false}) {
        SCOPED_TRACE(watch_to_end ? "watched to the end" : "closed early");
        Engine engine;
        Client client(engine, Art());
        auto ad = client.create_rewarded("house-rewarded");
        Events ev;
        ev.watch(*ad);
        ad->load();
        StepSeconds(engine, Client::kMaxLoad + 0.1);
        ad->show();
        engine.step(kFrame);
        // One frame has already passed, so about 4.98 seconds remain; the caption rounds up to 5.
        EXPECT_EQ(Caption(engine), "Reward in 5 seconds");
        // The close control is awake from the start, and the poster says what it costs, on a
        // line of its own under the countdown.
        EXPECT_EQ(Note(engine), "Close it now and the reward is lost");
        const Node& caption = *Screen(engine)->find_child("Caption");
        const Node& note = *Screen(engine)->find_child("Note");
        // Both edges are taken into world space, where y grows upwards, so the note's top must not
        // be above the caption's bottom. Comparing local rectangles would say nothing, as each has
        // its own origin.
        const float caption_bottom = caption.world_matrix().apply(caption.rect_min()).y;
        EXPECT_LE(note.world_matrix().apply(note.rect_max()).y, caption_bottom);
        // About 2.07 seconds have now gone and 2.93 remain, which rounds up to 3.
        StepSeconds(engine, 2.05);
        EXPECT_EQ(Caption(engine), "Reward in 3 seconds");
        EXPECT_EQ(Note(engine), "Close it now and the reward is lost");
        if (watch_to_end) {
            // Brings the countdown to about 4.87 of its 5 seconds, so a reward paid early would be
            // caught. The next 0.3 seconds carry it past the end.
            StepSeconds(engine, Client::kRewardSeconds - 2.0 - 0.2);
            EXPECT_EQ(ev.seen, (std::vector<std::string>{"loaded", "opening"}));
            StepSeconds(engine, 0.3);
            EXPECT_EQ(ev.seen, (std::vector<std::string>{"loaded", "opening", "reward"}));
            EXPECT_EQ(Caption(engine), "Reward earned");
            EXPECT_EQ(Note(engine), "") << "nothing is lost by closing now";
        }
        ASSERT_TRUE(PressClose(engine)) << "closable from the start";
        // Runs a whole countdown after the close, so a reward still pending from a closed ad would
        // have time to arrive and spoil the list.
        StepSeconds(engine, Client::kRewardSeconds);
        if (watch_to_end)
            EXPECT_EQ(ev.seen, (std::vector<std::string>{"loaded", "opening", "reward", "closed"}));
        else
            EXPECT_EQ(ev.seen, (std::vector<std::string>{"loaded", "opening", "closed"}));
        EXPECT_EQ(Screen(engine), nullptr);
    }
}

// The countdown and the badge say what the game hands down, the badge in the face for its script.
TEST(HouseAds, TheCountdownAndTheBadgeSpeakTheGamesLanguage) {
    Engine engine;
    HouseAdsOptions options = Art();
    options.art.ad_badge = "광고";
    // The singular and plural forms are the same here because Korean does not change the noun with
    // the count; both must be set, since the caption passes from many seconds to one.
    options.art.reward_in_one = "{0}초 후 보상";
    options.art.reward_in_many = "{0}초 후 보상";
    options.art.reward_earned = "보상 받음";
    options.art.fonts = {.latin = 0, .hangul = 1};
    Client client(engine, options);
    auto ad = client.create_rewarded("house-rewarded");
    ad->load();
    StepSeconds(engine, Client::kMaxLoad + 0.1);
    ad->show();
    engine.step(kFrame);
    EXPECT_EQ(Caption(engine), "5초 후 보상");
    const Node* badge = Screen(engine)->find_child("Badge")->find_child("Text");
    EXPECT_EQ(badge->text->text, "광고");
    EXPECT_EQ(badge->text->font, 1);
    // Some 4.07 seconds have passed and 0.93 remain, so the caption shows 1 and uses the singular
    // text. One more second ends the countdown.
    StepSeconds(engine, 4.05);
    EXPECT_EQ(Caption(engine), "1초 후 보상");
    StepSeconds(engine, 1.0);
    EXPECT_EQ(Caption(engine), "보상 받음");
}

TEST(HouseAds, AShowingClosedEarlyLeavesNothingBehindForTheNextShowingOfThatAd) {
    Engine engine;
    Client client(engine, Art());
    auto ad = client.create_rewarded("house-rewarded");
    Events ev;
    ev.watch(*ad);
    ad->load();
    StepSeconds(engine, Client::kMaxLoad + 0.1);
    ad->show();
    // Closes the ad halfway through its countdown; the same ad object is then loaded and shown
    // again, so a timer left from the first showing would have a live target.
    StepSeconds(engine, 2.5);
    ASSERT_TRUE(PressClose(engine));
    ad->load();
    StepSeconds(engine, Client::kMaxLoad + 0.1);
    ad->show();
    engine.step(kFrame);
    // Drops the events of both showings so far, so the checks below see just what comes after the
    // second one has opened.
    ev.seen.clear();
    // The first showing's countdown would have ended here.
    StepSeconds(engine, Client::kRewardSeconds - 2.5 - Client::kMaxLoad);
    // By now more than kRewardSeconds have passed since the first showing, counting 2.5 before the
    // close, the reload and this last run. The second showing has had only part of its own
    // countdown, so a reward here could come only from the first.
    EXPECT_TRUE(ev.seen.empty());
    EXPECT_NE(Caption(engine), "Reward earned");
    StepSeconds(engine, Client::kRewardSeconds);
    EXPECT_EQ(ev.seen, std::vector<std::string>{"reward"});
}

TEST(HouseAds, AnswersForADroppedAdNeverArrive) {
    Engine engine;
    Client client(engine, Art());
    Events ev;
    {
        auto ad = client.create_interstitial("house-interstitial");
        ev.watch(*ad);
        ad->load();
        // The load is still on its way when the block ends and destroys the ad. Events is declared
        // outside, so a late answer would be recorded.
        StepSeconds(engine, 0.1);
    }
    auto rewarded = client.create_rewarded("house-rewarded");
    ev.watch(*rewarded);
    rewarded->load();
    StepSeconds(engine, Client::kMaxLoad + 0.1);
    rewarded->show();
    StepSeconds(engine, 1);
    rewarded.reset();  // dropped on screen: its screen goes, its countdown and close never land
    StepSeconds(engine, Client::kRewardSeconds + 1);
    // The single "loaded" and "opening" belong to the rewarded ad. The dropped interstitial adds
    // nothing, and neither a reward nor a close follows the reset.
    EXPECT_EQ(ev.seen, (std::vector<std::string>{"loaded", "opening"}));
    EXPECT_EQ(Screen(engine), nullptr);

    bool landed = false;
    client.load_app_open(
        "house-app-open", ScreenOrientation::portrait,
        [&](std::unique_ptr<AppOpenAd>, std::optional<AdError>) { landed = true; });
    {
        // This client is destroyed at the end of the block with its load pending. That must cancel
        // its own load and leave the one asked of the first client alone.
        Client replaced(engine, Art());
        replaced.load_app_open("house-app-open", ScreenOrientation::portrait,
                               [&](std::unique_ptr<AppOpenAd>, std::optional<AdError>) {
                                   ADD_FAILURE() << "a load of a client that is gone landed";
                               });
    }
    StepSeconds(engine, Client::kMaxLoad + 0.1);
    // The first client's load landing shows that enough time was stepped for an answer, so the
    // silence of the other one means something.
    EXPECT_TRUE(landed);
}

TEST(HouseAds, AppOpenIsPresentedClosableAndRefusedOverAnotherAd) {
    Engine engine;
    Client client(engine, Art());
    std::unique_ptr<AppOpenAd> open;
    std::optional<AdError> error;
    client.load_app_open("house-app-open", ScreenOrientation::portrait,
                         [&](std::unique_ptr<AppOpenAd> ad, std::optional<AdError> e) {
                             open = std::move(ad);
                             error = e;
                         });
    StepSeconds(engine, Client::kMaxLoad + 0.1);
    ASSERT_TRUE(open);
    EXPECT_FALSE(error);
    std::vector<std::string> seen;
    open->on_presented = [&] { seen.push_back("presented"); };
    open->on_impression_recorded = [&] { seen.push_back("impression"); };
    open->on_dismissed = [&] { seen.push_back("dismissed"); };
    open->on_failed_to_present = [&](const AdError&) { seen.push_back("failed to present"); };

    // Over an interstitial on screen, it is refused.
    auto inter = client.create_interstitial("house-interstitial");
    inter->load();
    StepSeconds(engine, Client::kMaxLoad + 0.1);
    inter->show();
    // Called in the same frame as the interstitial's show(), so the refusal cannot rely on a step
    // having passed in between.
    open->show();
    engine.step(kFrame);
    // The refusal is the sole event: an ad that was not presented must not record an impression
    // either.
    EXPECT_EQ(seen, std::vector<std::string>{"failed to present"});
    // The interstitial has to be closed before another full-screen ad can be presented, and its
    // close control needs kCloseDelay to wake.
    StepSeconds(engine, Client::kCloseDelay + 0.1);
    ASSERT_TRUE(PressClose(engine));
    seen.clear();

    std::unique_ptr<AppOpenAd> second;
    client.load_app_open(
        "house-app-open", ScreenOrientation::portrait,
        [&](std::unique_ptr<AppOpenAd> ad, std::optional<AdError>) { second = std::move(ad); });
    StepSeconds(engine, Client::kMaxLoad + 0.1);
    ASSERT_TRUE(second);
    second->on_presented = [&] { seen.push_back("presented"); };
    second->on_impression_recorded = [&] { seen.push_back("impression"); };
    second->on_dismissed = [&] { seen.push_back("dismissed"); };
    second->show();
    engine.step(kFrame);
    ASSERT_NE(Screen(engine), nullptr);
    StepSeconds(engine, Client::kCloseDelay + 0.1);
    ASSERT_TRUE(PressClose(engine));
    EXPECT_EQ(seen, (std::vector<std::string>{"presented", "impression", "dismissed"}));

    // Empty units and a client told to fail answer with an error, never an ad.
    client.set_fail_loads(true);
    std::unique_ptr<AppOpenAd> none;
    // Clears the earlier result, so the error checked below must come from this load.
    error.reset();
    client.load_app_open("house-app-open", ScreenOrientation::portrait,
                         [&](std::unique_ptr<AppOpenAd> ad, std::optional<AdError> e) {
                             none = std::move(ad);
                             error = e;
                         });
    StepSeconds(engine, Client::kMaxLoad + 0.1);
    EXPECT_FALSE(none);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, Client::kNetworkError);
}

TEST(HouseAds, BannerFillsTheBottomStripOnlyWhenLoadedAndShown) {
    Engine engine;
    Client client(engine, Art());
    // The banner's size is in units half as large in number as the canvas: 360 by 50 here becomes
    // the 720 by 100 node checked below.
    const AdSize size = client.anchored_adaptive_banner_size(AdSize::kFullWidth);
    EXPECT_EQ(size.width, 360);
    EXPECT_EQ(size.height, 50) << "the 100-unit strip the screens keep free";
    auto banner = client.create_banner("house-banner", size, AdPosition::bottom);
    Events ev;
    ev.watch(*banner);
    banner->load();
    // Hidden while the load is still under way, so the load finishing must not bring the banner up
    // by itself.
    banner->hide();
    StepSeconds(engine, Client::kMaxLoad + 0.1);
    EXPECT_EQ(ev.seen, std::vector<std::string>{"loaded"});
    const auto strip = [&]() -> Node* {
        // The name lookup may return a node that is switched off, so a hidden banner and one that
        // does not exist both count as no strip.
        Node* n = engine.scene().find(Client::kBannerName);
        return n && n->active_self() ? n : nullptr;
    };
    EXPECT_EQ(strip(), nullptr) << "hidden at once";
    banner->show();
    // Looked up without a step after show(), so the strip must appear inside the call.
    Node* n = strip();
    ASSERT_NE(n, nullptr);
    EXPECT_FLOAT_EQ(n->size.x, 720);
    EXPECT_FLOAT_EQ(n->size.y, 100);
    EXPECT_FLOAT_EQ(n->anchor.y, 0);

    // A click opens and closes by itself within the second, and both events must come so that a
    // game paused on opening can resume.
    n->button->on_click();
    StepSeconds(engine, 1);
    EXPECT_EQ(ev.seen, (std::vector<std::string>{"loaded", "opening", "closed"}));
    banner->hide();
    EXPECT_EQ(strip(), nullptr);
    banner->show();
    banner.reset();
    // The banner was dropped while visible; one step lets the engine finish destroying its node
    // before the scene is searched.
    engine.step(kFrame);
    EXPECT_EQ(engine.scene().find(Client::kBannerName), nullptr) << "destroyed with its banner";
}

}  // namespace
}  // namespace eng
