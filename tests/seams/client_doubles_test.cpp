// The recording doubles of the device, advertising and saved-games seams: they answer through
// the main-thread queue like the real clients, and an answer for an ad that is gone never lands.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "seams/seams.h"

namespace {

using Strings = std::vector<std::string>;
using Format = eng::RecordingAdClient::Format;

// Every answer in these tests passes through the engine's main-thread queue, so a test makes its
// requests, calls step() and then looks at what was heard. The accessors cast the bundle's clients
// to their recording types by reference, which throws std::bad_cast if the bundle holds another
// kind, so a wrong default fails the test at once.
class ClientDoublesTest : public ::testing::Test {
  protected:
    void step() { engine.step(1.0 / 60); }
    eng::RecordingAdClient& ads() { return dynamic_cast<eng::RecordingAdClient&>(seams.ads()); }
    eng::RecordingSavedGames& saved() {
        return dynamic_cast<eng::RecordingSavedGames&>(seams.saved_games());
    }
    eng::RecordingDeviceActions& device() {
        return dynamic_cast<eng::RecordingDeviceActions&>(seams.device());
    }

    // The engine has to be declared before the seams: their initialiser takes its main-thread
    // queue, and members are destroyed in reverse order, so the queue outlives the clients that
    // post to it.
    eng::Engine engine;
    eng::Seams seams{engine.main_thread()};
    Strings heard;
};

// The first step delivers the load, and the second delivers three events raised between the steps,
// so the final list checks both the delay and the order.
TEST_F(ClientDoublesTest, AdEventsArriveOnALaterStepInTheOrderOfThePlayersMoves) {
    auto ad = ads().create_rewarded("unit");
    ad->on_loaded = [&] { heard.push_back("loaded"); };
    ad->on_opening = [&] { heard.push_back("opening"); };
    ad->on_user_earned_reward = [&](const eng::AdReward& r) {
        heard.push_back("reward " + r.type);
    };
    ad->on_closed = [&] { heard.push_back("closed"); };
    ad->load();
    // load() has only queued its answer, so neither the flag nor the handler changes until the
    // step.
    EXPECT_FALSE(ad->is_loaded());
    EXPECT_TRUE(heard.empty());
    step();
    ASSERT_TRUE(ad->is_loaded());
    // Using up the ad takes effect inside show(), unlike its opening event, which waits for the
    // step like the rest.
    ad->show();
    EXPECT_FALSE(ad->is_loaded()) << "a shown ad is used up";
    EXPECT_TRUE(ads().earn_reward({"coins", 5}));
    // The first close finds a rewarded ad showing and returns true. The second finds none,
    // although no step has run in between, so the double updates its own state at once and queues
    // just the event.
    EXPECT_TRUE(ads().close(Format::rewarded));
    EXPECT_FALSE(ads().close(Format::rewarded)) << "closed once";
    step();
    EXPECT_EQ(heard, (Strings{"loaded", "opening", "reward coins", "closed"}));
    // The call log holds what the game asked for. The reward and the close come from the player's
    // side and leave no entry.
    EXPECT_EQ(ads().calls(), (Strings{"rewarded create unit", "rewarded load", "rewarded show"}));
}

TEST_F(ClientDoublesTest, FailedLoadsAndUnloadedShowsOpenNothing) {
    // The error must be in place before load(), because each load takes the outcome that is set at
    // the moment it is asked for.
    ads().set_load_error(eng::AdError{.code = 3, .message = "no fill"});
    auto banner = ads().create_banner("b", {320, 50}, eng::AdPosition::bottom);
    banner->on_failed_to_load = [&](const eng::AdError& e) { heard.push_back(e.message); };
    banner->on_opening = [&] { heard.push_back("opening"); };
    banner->load();
    // Nothing has loaded when this runs, so the show has no effect and "opening" stays out of the
    // list even after the step.
    banner->show();
    step();
    EXPECT_EQ(heard, Strings{"no fill"});
    EXPECT_FALSE(ads().tap_banner()) << "nothing loaded to tap";

    std::vector<std::string> opened;
    ads().load_app_open("a", eng::ScreenOrientation::portrait,
                        [&](std::unique_ptr<eng::AppOpenAd> ad, std::optional<eng::AdError> e) {
                            // The callback gets either an ad or an error, so the error is read
                            // only when the ad pointer is null.
                            opened.push_back(ad ? "ad" : e->message);
                        });
    // Clearing the error between the request and the step shows when the outcome is fixed: had it
    // been looked up on delivery, the callback would have received an ad.
    ads().set_load_error(std::nullopt);
    step();
    EXPECT_EQ(opened, Strings{"no fill"}) << "the error as it stood when the load was asked for";
}

TEST_F(ClientDoublesTest, AnAdDroppedBeforeItsEventsLandHearsNothing) {
    auto ad = ads().create_interstitial("unit");
    ad->on_loaded = [&] { heard.push_back("loaded"); };
    ad->load();
    // The loaded event is already queued here, so it has to find out for itself that its ad is
    // gone. Without that check it would call a handler that was destroyed along with the ad.
    ad.reset();  // replaced before the network answered
    step();
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(ads().live_count(Format::interstitial), 0);
    EXPECT_EQ(ads().calls().back(), "interstitial destroy");
}

// The controllers replace a closed ad from inside its own close handler: the handler must not be
// destroyed while it runs (ASan runs this suite too).
TEST_F(ClientDoublesTest, AHandlerMayDropTheAdThatRaisedIt) {
    std::unique_ptr<eng::InterstitialAd> ad = ads().create_interstitial("unit");
    ad->load();
    step();
    // The text is too long for the small-string buffer of the common standard libraries, so each
    // copy of it sits on the heap and reading a destroyed copy shows up under ASan.
    std::string tag = "a closure that owns memory, so a destroyed copy would be noticed";
    // The handler reads its own captured tag after dropping the ad that holds it. That works only
    // if whoever raises the event keeps the closure alive until it returns. The init-capture of
    // heard takes a reference to the fixture's member without capturing this.
    ad->on_closed = [&ad, &heard = heard, tag] {
        ad = nullptr;
        heard.push_back(tag);
    };
    ad->show();
    ads().close(Format::interstitial);
    step();
    EXPECT_EQ(ad, nullptr);
    EXPECT_EQ(heard, Strings{tag});

    // An app-open ad dropped when it is presented misses its impression, safely.
    std::unique_ptr<eng::AppOpenAd> open;
    ads().load_app_open("o", eng::ScreenOrientation::portrait,
                        [&](std::unique_ptr<eng::AppOpenAd> a, std::optional<eng::AdError>) {
                            open = std::move(a);
                        });
    step();
    ASSERT_NE(open, nullptr);
    // The presented event comes before the impression, so the ad is already gone when the
    // impression is due and its handler must stay silent. The list still holds just the tag from
    // the first half.
    open->on_presented = [&] { open = nullptr; };
    open->on_impression_recorded = [&] { heard.push_back("impression"); };
    open->show();
    step();
    EXPECT_EQ(open, nullptr);
    EXPECT_EQ(heard, Strings{tag});
}

// A slot is opened first, and the metadata that comes back serves as the handle for the commit and
// the reads that follow.
TEST_F(ClientDoublesTest, SavedGamesOpenWriteAndReadASlotThroughTheQueue) {
    std::vector<eng::SavedGameStatus> statuses;
    eng::SavedGameMetadata opened;
    saved().open_with_automatic_conflict_resolution(
        "slot", eng::DataSource::read_cache_or_network, eng::ConflictStrategy::use_longest_playtime,
        [&](eng::SavedGameStatus s, eng::SavedGameMetadata m) {
            statuses.push_back(s);
            opened = m;
        });
    EXPECT_TRUE(statuses.empty());
    step();
    ASSERT_TRUE(opened.is_open) << "a slot never written opens, empty";
    saved().commit_update(
        opened, {.played_time = std::chrono::milliseconds(42), .description = "d"},
        eng::to_bytes("250"),
        [&](eng::SavedGameStatus s, eng::SavedGameMetadata) { statuses.push_back(s); });
    // Metadata that no open handed back is refused, as the service refuses it.
    eng::SavedGameMetadata stranger;
    // The filename matches a slot that really is open, which shows that the name alone does not
    // count as a handle.
    stranger.filename = "slot";
    saved().read_binary_data(stranger,
                             [&](eng::SavedGameStatus s, eng::Bytes) { statuses.push_back(s); });
    step();
    // One success is from the open and one from the commit. The stranger's read comes last because
    // the answers keep the order of the requests.
    EXPECT_EQ(statuses, (std::vector<eng::SavedGameStatus>{eng::SavedGameStatus::success,
                                                           eng::SavedGameStatus::success,
                                                           eng::SavedGameStatus::bad_input}));
    EXPECT_EQ(saved().slots["slot"].metadata.total_time_played.count(), 42);

    std::string text;
    // The handle from the first open is still good after a commit, and the read returns the
    // committed bytes: "250" went in and "250" comes out.
    saved().read_binary_data(opened,
                             [&](eng::SavedGameStatus, eng::Bytes b) { text = eng::to_text(b); });
    step();
    EXPECT_EQ(text, "250");
}

TEST_F(ClientDoublesTest, DeviceAnswersWhetherAnAddressOpenedOnALaterStep) {
    // Schemes are handled unless listed here, so https opens and market does not. The third
    // address has no colon, hence no scheme, and is answered with false as well.
    device().unhandled_schemes = {"market"};
    std::vector<bool> opened;
    for (const char* url : {"https://example.com", "market://details?id=a.b", "no scheme"})
        device().open_url(url, [&](bool ok) { opened.push_back(ok); });
    EXPECT_TRUE(opened.empty());
    step();
    EXPECT_EQ(opened, (std::vector<bool>{true, false, false}));
}

TEST_F(ClientDoublesTest, WebAnswersFromItsTableOnALaterStepAndHoldsWhenAsked) {
    auto& web = dynamic_cast<eng::RecordingWebClient&>(seams.web());
    web.serve("https://h/a", "abc");
    std::vector<std::string> got;
    // Folds both outcomes into one list of strings: the body on success, otherwise the name of the
    // error.
    auto note = [&](eng::WebResponse r) {
        got.push_back(r.ok() ? r.body : std::string(eng::web_error_name(r.error)));
    };
    web.get({.url = "https://h/a"}, note);
    // The served body is 3 bytes and the limit is 2, so the whole answer becomes an error and no
    // shortened body is handed over.
    web.get({.url = "https://h/a", .max_bytes = 2}, note);
    web.get({.url = "https://h/none"}, note);
    EXPECT_TRUE(got.empty());
    step();
    EXPECT_EQ(got, (Strings{"abc", "too large", "unreachable"}));

    got.clear();
    web.hold = true;
    web.get({.url = "https://h/a"}, note);
    step();
    EXPECT_TRUE(got.empty()) << "held until released";
    // release() returns how many answers it let go. The step after it is still needed, since a
    // released answer travels through the queue too.
    EXPECT_EQ(web.release(), 1);
    step();
    EXPECT_EQ(got, Strings{"abc"});
    // Three requests came before the hold and one during it. Those that ended in an error are
    // counted as well.
    EXPECT_EQ(web.requests.size(), 4u);
}

TEST(ApplicationId, DotSeparatedSegmentsThatStartWithALetter) {
    for (const char* good : {"com.tessaroo.game", "a.b", "Com.Example_2.x9", "org.a_.b__c"})
        EXPECT_TRUE(eng::is_application_id(good)) << good;
    // These cover a missing or empty segment, a segment starting with a digit, underscore or
    // hyphen, and characters outside ASCII letters, digits and underscores, down to a trailing
    // newline.
    for (const char* bad :
         {"", "game", ".com.game", "com.game.", "com..game", "com.9game", "com._game", "com.ga-me",
          "com.ga me", "com.gäme", "com.game/../x", "com.game\n", "-com.game"})
        EXPECT_FALSE(eng::is_application_id(bad)) << bad;
    // Each character is legal here and there are two segments, so only the length of 302 can be
    // the reason for refusal.
    EXPECT_FALSE(eng::is_application_id("a." + std::string(300, 'b')));
}

TEST(UrlScheme, LowerCasedAndEmptyWithoutOne) {
    EXPECT_EQ(eng::url_scheme("HTTPS://x"), "https");
    EXPECT_EQ(eng::url_scheme("market://details?id=a.b"), "market");
    // A path has no colon. The two cases below do have one, but with nothing or with a space in
    // front of it, and neither counts as a scheme.
    EXPECT_EQ(eng::url_scheme("/usr/bin/x"), "");
    EXPECT_EQ(eng::url_scheme(":x"), "");
    EXPECT_EQ(eng::url_scheme("a b:c"), "");
}

}  // namespace
