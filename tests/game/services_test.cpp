// The device actions and service screens of Global, the advertising controllers and the cloud
// save, driven through the real scene with the recording doubles of the seams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_fixture.h"

namespace tess::test {
namespace {

using Strings = std::vector<std::string>;
using Format = eng::RecordingAdClient::Format;

// Compared as a whole string, so the toast has to match it character for character. The tests that
// use it switch the language to Korean first.
constexpr const char* kNoNetwork = "네트워크 연결을 확인하세요.`";

// Each test gets its own fixture, so devices, services and recorded calls start afresh. QuietLog
// is a base class and game a member, so the log is quietened before the scene is built and
// released after the scene is gone.
class ServicesTest : public ::testing::Test, protected QuietLog {
  protected:
    Global& global() { return *game.h.global; }
    // Changes what the device reports from the next check on, and lasts until a test sets
    // reachability again. Loads that landed earlier stay loaded.
    void Offline() { game.device().reachability = eng::Reachability::not_reachable; }

    GameScene game;
};

TEST_F(ServicesTest, NetworkTestIsTrueExactlyWhenOfflineAndSaysSoOnlyWhenAskedOnThePhone) {
    GameContext::current().language = Language::ko;  // the check's own words
    struct Case {
        eng::Reachability reach;
        bool isMsn;
        bool android;
        bool missing;
        Strings toasts;
    };
    // The last three rows are all offline and differ in one flag at a time: the toast needs both
    // isMsn and android, while the returned value depends on reachability alone.
    const Case cases[] = {
        {eng::Reachability::local_network, true, true, false, {}},
        {eng::Reachability::carrier_data, true, true, false, {}},
        {eng::Reachability::not_reachable, false, true, true, {}},
        {eng::Reachability::not_reachable, true, true, true, {kNoNetwork}},
        {eng::Reachability::not_reachable, true, false, true, {}},  // headless: no toasts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.reach) << c.isMsn << c.android);
        // The device double keeps adding to this list, so without the reset a toast from one row
        // would be counted against the next.
        game.device().toasts.clear();
        game.device().reachability = c.reach;
        game.device().android = c.android;
        // The answer comes back at once but the toast is queued. The list is therefore checked
        // twice, empty before the step and filled after it.
        EXPECT_EQ(global().NetwordTest(c.isMsn), c.missing);
        EXPECT_TRUE(game.device().toasts.empty()) << "the toast is a step of its own";
        game.Step();
        EXPECT_EQ(game.device().toasts, c.toasts);
    }
}

// toastString is one field that the second call overwrites before either toast has run. Both texts
// still arrive, so a queued toast has to carry its own text and must not read the field when it
// runs.
TEST_F(ServicesTest, ToastsInQuickSuccessionEachKeepTheirOwnText) {
    eng::LogCapture log;
    global().MyShowToastMethod("first");
    global().MyShowToastMethod("second");
    EXPECT_EQ(global().toastString, "second");
    EXPECT_EQ(global().currentActivity, &tess::seams().device());
    game.Step();
    EXPECT_EQ(game.device().toasts, (Strings{"first", "second"}));
    // One line per toast, which shows that the two calls were not merged into a single piece of
    // queued work.
    EXPECT_EQ(log.count("Running on UI thread"), 2);

    game.device().android = false;
    global().MyShowToastMethod("elsewhere");
    game.Step();
    // The list was not cleared, so the 2 are the earlier toasts and the third call added nothing.
    EXPECT_EQ(game.device().toasts.size(), 2u) << "off the phone nothing is shown";
}

TEST_F(ServicesTest, StorePageOpensTheStoreAppOrElseItsWebPage) {
    global().go_market();
    game.Step();
    EXPECT_EQ(game.device().urls, Strings{"market://details?id=com.tessaroo.game"});

    game.device().urls.clear();
    game.device().unhandled_schemes = {"market"};
    global().go_market();
    game.Step();
    EXPECT_EQ(game.device().urls,
              (Strings{"market://details?id=com.tessaroo.game",
                       "https://play.google.com/store/apps/details?id=com.tessaroo.game"}));
}

TEST_F(ServicesTest, AMalformedApplicationIdBuildsNoAddress) {
    // One broken rule per entry: empty, no dot, an empty segment, a segment that begins with a
    // digit, a semicolon and space, a slash, a leading dash, and a line break after an otherwise
    // good id.
    for (const char* id : {"", "tessaroo", "com..game", "com.1game", "com.game;rm", "com.game/x",
                           "-com.game", "com.tessaroo.game\n"}) {
        SCOPED_TRACE(id);
        eng::LogCapture log;
        // go_market and ShareAndroidText read the id from the settings, while LaunchApp takes it
        // as an argument, so the bad id has to be supplied both ways.
        global().settings.applicationId = id;
        global().go_market();
        global().ShareAndroidText();
        EXPECT_FALSE(global().LaunchApp(id));
        // Store pages open a step after the call, so an empty list proves something only once that
        // step has run.
        game.Step();
        EXPECT_TRUE(game.device().urls.empty());
        EXPECT_TRUE(game.device().shares.empty());
        EXPECT_TRUE(game.device().app_queries.empty());
        // Adds 1 for each line at warning level, whatever its text. The expected 3 is one refusal
        // from each of the three calls above.
        int warnings = 0;
        for (const eng::LogLine& line : log.lines())
            warnings += line.level == eng::LogLevel::warning;
        EXPECT_EQ(warnings, 3) << "each refusal is logged";
    }
}

TEST_F(ServicesTest, ShareTextIsTheTitleFourLineBreaksAndTheStoreAddress) {
    global().ShareAndroidText();
    // Sharing happens within the call, so no step is needed. The assertion stops the test before
    // the index below could read an empty list.
    ASSERT_EQ(game.device().shares.size(), 1u);
    const eng::SharedText& s = game.device().shares[0];
    EXPECT_EQ(s.subject, "");
    EXPECT_EQ(s.title, "");
    EXPECT_EQ(s.text,
              "Tessaroo: Wood Block Puzzle \r\n\r\n\r\n\r\n"
              "https://play.google.com/store/apps/details?id=com.tessaroo.game");
}

TEST_F(ServicesTest, LaunchAppAnswersWhetherTheAppIsInstalledAndTrustsAFailedLookup) {
    // An id missing from this table counts as not installed. A lookup that fails is answered like
    // an installed app, so a device error does not report a present app as missing.
    game.device().apps = {{"com.tessaroo.driftstone", eng::AppLookup::installed},
                          {"com.tessaroo.quillmere", eng::AppLookup::failed}};
    EXPECT_TRUE(global().LaunchApp("com.tessaroo.driftstone"));
    EXPECT_TRUE(global().LaunchApp("com.tessaroo.quillmere"));
    EXPECT_FALSE(global().LaunchApp("com.tessaroo.other"));
    EXPECT_EQ(game.device().app_queries.size(), 3u);
}

TEST_F(ServicesTest, ServiceScreensOfflineShowTheToastAndStartNoSignIn) {
    Offline();
    // Start-up may already have signed in, so the count is compared with this snapshot instead of
    // with zero.
    const int signIns = game.services().sign_ins;
    global().ShowBoard();
    global().ShowAchievement();
    game.Step();
    EXPECT_EQ(game.device().toasts,
              (Strings{"Unconnected to the network.", "Unconnected to the network."}));
    EXPECT_EQ(game.services().sign_ins, signIns);
    // Neither count can be negative, so a sum of 0 means that neither screen was asked for.
    EXPECT_EQ(game.services().leaderboard_shown + game.services().achievements_shown, 0);
}

TEST_F(ServicesTest, ServiceScreensSignInWhenSignedOutAndAskForTheScreenAtOnce) {
    // Lets start-up do its own sign-in, which is the first of the 2 counted below.
    game.Step();
    game.services().user_name.clear();  // signed out since
    // With sign-in set to fail, the leaderboard request that follows cannot have come from a
    // successful answer.
    game.services().sign_in_succeeds = false;
    eng::LogCapture log;
    global().ShowBoard();
    EXPECT_EQ(game.services().sign_ins, 2);
    EXPECT_EQ(game.services().leaderboard_shown, 1) << "without waiting for the sign-in";
    EXPECT_TRUE(log.contains("ShowBoard"));

    // A non-empty user name is what counts as signed in, so ShowAchievement goes straight to its
    // screen and the count stays at 2.
    game.services().user_name = "player";
    global().ShowAchievement();
    EXPECT_EQ(game.services().sign_ins, 2) << "signed in: no new sign-in";
    EXPECT_EQ(game.services().achievements_shown, 1);
}

// Advertising

TEST_F(ServicesTest, StartUpRequestsTheBannerHiddenThenLoadsEveryFullScreenFormat) {
    // Without a first frame in the constructor, the step below is the one that issues the start-up
    // requests, and the recorded list starts from nothing.
    GameScene fresh({.first_frame = false});
    fresh.Step();
    // The whole list is compared, so order matters too: the banner is hidden right after its load
    // is asked for, before its answer can bring it on screen, and the app-open request comes last.
    EXPECT_EQ(
        fresh.ads().calls(),
        (Strings{"banner create ca-app-pub-3940256099942544/6300978111 360x56 bottom",
                 "banner load", "banner hide",
                 "interstitial create ca-app-pub-3940256099942544/1033173712", "interstitial load",
                 "rewarded create ca-app-pub-3940256099942544/5224354917", "rewarded load",
                 "app_open load ca-app-pub-3940256099942544/3419835294 portrait"}));
    // Load answers arrive on a later step than the requests, so availability is checked only after
    // this one.
    fresh.Step();
    EXPECT_TRUE(fresh.ads().live(Format::rewarded)->loaded);
    EXPECT_TRUE(AdMob_Open::instance->IsAdAvailable());
    // The banner was loaded hidden, and it takes this explicit call to bring it on screen.
    AdMob_Banner::instance->ShowBanner();
    EXPECT_TRUE(fresh.ads().live(Format::banner)->showing);
}

// Every format asks with the unit that Test_Mode chooses at the moment of asking.
TEST_F(ServicesTest, EachFormatAsksForTheTestUnitOrItsOwnAsTestModeSaysThen) {
    game.Step();
    AdMob& inter = *AdMob::instance;
    AdMob_Banner& banner = *AdMob_Banner::instance;
    AdMob_Open& open = *AdMob_Open::instance;
    AdMob_Reward& reward = *AdMob_Reward::instance;
    inter.AdMobId_single = "own-interstitial";
    banner.AdMobId = "own-banner";
    open.AdMobId = "own-app-open";
    reward.AdMobId_single = "own-rewarded";
    // Going to the own units and back again catches a controller that keeps the unit it chose the
    // first time.
    for (bool test : {true, false, true}) {
        SCOPED_TRACE(test);
        inter.Test_Mode = banner.Test_Mode = open.Test_Mode = reward.Test_Mode = test;
        game.ads().clear_calls();
        inter.ADLoad(0);
        banner.RequestBanner();
        reward.LoadAD();
        // Asked last on purpose: the app-open unit is read from the last recorded call, where the
        // other formats are read from their live ad.
        open.ADLoad();
        EXPECT_EQ(game.ads().live(Format::interstitial)->unit,
                  test ? "ca-app-pub-3940256099942544/1033173712" : "own-interstitial");
        EXPECT_EQ(game.ads().live(Format::banner)->unit,
                  test ? "ca-app-pub-3940256099942544/6300978111" : "own-banner");
        EXPECT_EQ(game.ads().live(Format::rewarded)->unit,
                  test ? "ca-app-pub-3940256099942544/5224354917" : "own-rewarded");
        EXPECT_EQ(game.ads().calls().back(),
                  std::string("app_open load ") +
                      (test ? "ca-app-pub-3940256099942544/3419835294" : "own-app-open") +
                      " portrait");
        // Lets this round's answers land before the next round replaces the ads.
        game.Step();
    }
}

TEST_F(ServicesTest, BannerFailuresOfflineStartNoReloadAndOnlineAreRetriedFourTimes) {
    game.Step();
    AdMob_Banner& banner = *AdMob_Banner::instance;
    // Load requests made from here on fail, until the error is lifted further down.
    game.ads().set_load_error(eng::AdError{.code = 3, .message = "no fill"});

    Offline();
    banner.RequestBanner();
    // Ten seconds is four times the reload delay, so a reload started while offline would have
    // shown up by now.
    game.StepSeconds(10);
    EXPECT_EQ(banner.load_fail_count, 0) << "offline nothing retries or counts";
    EXPECT_EQ(game.engine.routines().running_count("ReLoadAd"), 0);

    game.device().reachability = eng::Reachability::local_network;
    game.ads().clear_calls();
    banner.RequestBanner();
    // This step delivers the failure and starts the wait. The 2.4 seconds that follow stop just
    // short of the 2.5 second delay.
    game.Step();
    game.StepSeconds(2.4);
    EXPECT_EQ(banner.load_fail_count, 0) << "two and a half seconds pass before a reload";
    // Four reloads at 2.5 second intervals need about 10 seconds. The other 20 leave room for a
    // fifth to appear if the limit did not hold.
    game.StepSeconds(30);
    EXPECT_EQ(banner.load_fail_count, 4);
    int creates = 0;
    // Adds 1 for each call that begins with the words, so the unit and size that follow do not
    // matter.
    for (const std::string& call : game.ads().calls())
        creates += call.starts_with("banner create");
    EXPECT_EQ(creates, 1 + 4) << "the request and four reloads, then it is left alone";
    EXPECT_FALSE(game.ads().live(Format::banner)->showing) << "a reloaded banner stays hidden";
    EXPECT_EQ(game.ads().live_count(Format::banner), 1) << "each replaced banner was destroyed";

    game.ads().set_load_error(std::nullopt);
    game.ads().clear_calls();
    banner.RequestBanner();
    game.StepSeconds(10);
    // The four calls belong to this one request. A reload within the ten seconds would have added
    // more.
    EXPECT_EQ(game.ads().calls().size(), 4u) << "a banner that loads asks for nothing more";
}

// The app-open ad on returns from the background: what came just before decides.
class AppOpenTest : public ServicesTest {
  protected:
    // The requests go out in the scene's first frame. This extra step lets the app-open ad land,
    // so each test starts with one loaded.
    AppOpenTest() { game.Step(); }
    // The pause is only an input event. The step lets the game react to it before the caller goes
    // on.
    void Pause(bool paused) {
        game.engine.input().application_pause(paused);
        game.Step();
    }
    // Away and back; true when an app-open ad came up, which the player then closes.
    bool Return() {
        Pause(true);
        Pause(false);
        game.Step();
        // live() can give null when there is no app-open ad at all, so that is tested before
        // showing is read.
        const bool shown =
            game.ads().live(Format::app_open) && game.ads().live(Format::app_open)->showing;
        // An ad left open would block the next return, so it is closed here. That lets a test call
        // Return() several times in a row and judge each call alone.
        if (shown) {
            game.ads().close(Format::app_open);
            game.Step(2);  // dismissed, then the next one has loaded
        }
        return shown;
    }
};

TEST_F(AppOpenTest, AReturnShowsTheLoadedAdLogsItsEventsAndLoadsTheNext) {
    eng::LogCapture log;
    Pause(true);
    // The pause value itself is logged, as True when the app goes away and as False when it comes
    // back.
    EXPECT_TRUE(log.contains("True"));
    Pause(false);
    EXPECT_TRUE(log.contains("False"));
    game.Step();
    ASSERT_TRUE(game.ads().live(Format::app_open)->showing);
    EXPECT_TRUE(AdMob_Open::instance->isShowingAd);
    EXPECT_EQ(log.count("Displayed app open ad"), 1);
    EXPECT_EQ(log.count("Recorded ad impression"), 1);
    // The value is in millionths of the currency, so 1250 stands for 0.00125 EUR. The log line
    // carries the raw 1250, not the converted amount.
    game.ads().pay({.currency_code = "EUR", .value_micros = 1250});
    game.Step();
    EXPECT_TRUE(log.contains("Received paid event. (currency: EUR, value: 1250"));

    Pause(false);  // a second resume while it is up shows nothing more
    EXPECT_EQ(log.count("Displayed app open ad"), 1);

    game.ads().clear_calls();
    game.ads().close(Format::app_open);
    game.Step();
    EXPECT_TRUE(log.contains("Closed app open ad"));
    EXPECT_FALSE(AdMob_Open::instance->isShowingAd);
    // The closed ad is destroyed before the next is requested, and the request goes out in the
    // same step as the dismissal.
    EXPECT_EQ(game.ads().calls(),
              (Strings{"app_open destroy",
                       "app_open load ca-app-pub-3940256099942544/3419835294 portrait"}));
    game.Step();
    EXPECT_TRUE(Return()) << "the next one is there for the next return";
}

TEST_F(AppOpenTest, NoAdComesRightAfterAnotherAdOrTheBanner) {
    // Brought up now so that the tap near the end of the test has a visible banner to land on.
    AdMob_Banner::instance->ShowBanner();
    game.Step();

    AdMob::instance->ShowAd();
    // Longer than the tenth of a second that ShowAd waits, so the interstitial is up and can be
    // closed.
    game.StepSeconds(0.2);
    ASSERT_TRUE(game.ads().close(Format::interstitial));
    game.Step();
    EXPECT_FALSE(Return()) << "less than half a second after an interstitial closed";
    // Outlasts the half second after the interstitial, so the next refusal has to come from the
    // rewarded ad.
    game.StepSeconds(0.6);

    AdMob_Reward::instance->show_rewardAd(0);
    game.Step();
    ASSERT_TRUE(game.ads().close(Format::rewarded));
    // The same 0.6 seconds would be enough after an interstitial. Here the return is still
    // refused, because showing a rewarded ad raises OpenAdFlag, which holds however long the
    // player stays and is cleared by the next return.
    game.StepSeconds(0.6);
    EXPECT_FALSE(Return()) << "the return after a rewarded ad";
    EXPECT_FALSE(global().OpenAdFlag) << "that return used the flag up";

    // The tap also suppresses exactly one return: the first after it shows nothing, the second
    // shows the ad.
    ASSERT_TRUE(game.ads().tap_banner());
    game.Step();
    EXPECT_FALSE(Return()) << "the return from the banner's page";
    EXPECT_TRUE(Return()) << "and the one after that shows the ad";
}

TEST_F(AppOpenTest, AnAdLoadedFourHoursAgoIsNeitherShownNorReplaced) {
    // The ad landed in the fixture's constructor, so its age is now 14399 seconds, one short of
    // the limit. The next second makes it 14400, which already counts as too old.
    game.engine.step(4 * 3600.0 - 1.0);
    EXPECT_TRUE(AdMob_Open::instance->IsAdAvailable());
    game.engine.step(1.0);
    EXPECT_FALSE(AdMob_Open::instance->IsAdAvailable());
    game.ads().clear_calls();
    EXPECT_FALSE(Return());
    // Return() goes through both a pause and a resume, and neither asks for a new ad.
    EXPECT_TRUE(game.ads().calls().empty());
}

TEST_F(AppOpenTest, FailuresAreLoggedAndAFailedPresentationLoadsAgain) {
    eng::LogCapture log;
    Pause(true);
    Pause(false);
    game.Step();
    ASSERT_TRUE(game.ads().fail_to_present("window gone"));
    game.Step();
    EXPECT_TRUE(log.contains("Failed to present the ad (reason: window gone)"));
    EXPECT_TRUE(AdMob_Open::instance->isAdFailed);
    // The last recorded call is a new load, so a failed presentation leads to the next ad just as
    // a normal close does.
    EXPECT_EQ(game.ads().calls().back(),
              "app_open load ca-app-pub-3940256099942544/3419835294 portrait");

    game.ads().set_load_error(eng::AdError{.code = 2, .message = "network error"});
    // Drops whatever ad is held. With the new load failing as well, the return at the end has
    // nothing to show.
    AdMob_Open::instance->ad.reset();
    AdMob_Open::instance->ADLoad();
    game.Step();
    EXPECT_TRUE(log.contains("Failed to load the ad. (reason: network error)"));
    EXPECT_FALSE(Return());
}

// An answer for an ad that a newer request replaced changes nothing.
TEST_F(ServicesTest, AnAnswerForAReplacedAdDoesNothing) {
    game.Step();
    game.ads().clear_calls();
    // The requests below come in pairs with no step between them, so the first of each pair is
    // replaced while its answer is still outstanding.
    AdMob_Reward::instance->LoadAD();
    AdMob_Reward::instance->LoadAD();  // the first one is destroyed before its answer
    AdMob::instance->ADLoad(0);
    AdMob::instance->ADLoad(0);
    game.ads().set_load_error(eng::AdError{.code = 3, .message = "no fill"});
    AdMob_Banner::instance->RequestBanner();  // fails: a late reload must not follow the old one
    AdMob_Banner::instance->RequestBanner();
    // Checked before a step has run: the replaced ad goes away as part of the new request, not
    // when an answer arrives.
    EXPECT_EQ(game.ads().live_count(Format::rewarded), 1);
    EXPECT_EQ(game.ads().live_count(Format::interstitial), 1);
    EXPECT_EQ(game.ads().live_count(Format::banner), 1);

    AdMob_Open& open = *AdMob_Open::instance;
    // Changing the outcome between the two requests makes the older one a success and the newer
    // one a failure. If the older answer were accepted, open.ad would not be null below.
    game.ads().set_load_error(std::nullopt);
    open.ad.reset();
    open.ADLoad();
    game.ads().set_load_error(eng::AdError{.code = 2, .message = "network error"});
    open.ADLoad();  // the newer request fails; the older success must not land over it
    game.Step();
    EXPECT_EQ(open.ad, nullptr);
    // Two banner requests were set to fail, yet a single reload is waiting, so the replaced
    // banner's failure did not start one of its own.
    EXPECT_EQ(game.engine.routines().running_count("ReLoadAd"), 1);
    game.ads().set_load_error(std::nullopt);
    game.Step();
    EXPECT_TRUE(game.ads().live(Format::rewarded)->loaded);
    EXPECT_TRUE(game.ads().live(Format::interstitial)->loaded);
}

TEST_F(ServicesTest, InterstitialShowsATenthOfASecondLaterAndReloadsWhenClosed) {
    game.Step();  // the start-up load has landed
    AdMob& ad = *AdMob::instance;
    ad.ShowAd();
    // The delay is measured in simulated time, not in steps, and three steps are shorter than a
    // tenth of a second.
    game.Step(3);
    EXPECT_FALSE(game.ads().live(Format::interstitial)->showing);
    game.StepSeconds(0.1);
    EXPECT_TRUE(game.ads().live(Format::interstitial)->showing);
    EXPECT_TRUE(ad.is_ad_ing);

    game.ads().clear_calls();
    ASSERT_TRUE(game.ads().close(Format::interstitial));
    game.Step();
    // Reloading is part of closing: the used ad is destroyed first, then a new one is created and
    // loaded, ready for the next ShowAd.
    EXPECT_EQ(game.ads().calls(),
              (Strings{"interstitial destroy",
                       "interstitial create ca-app-pub-3940256099942544/1033173712",
                       "interstitial load"}));
    EXPECT_TRUE(ad.is_ad_ing) << "for half a second after the close";
    game.StepSeconds(0.5);
    EXPECT_FALSE(ad.is_ad_ing);
}

TEST_F(ServicesTest, InterstitialNotLoadedIsLoadedInsteadOfShown) {
    game.StepSeconds(0.2);  // the home screen has asked for its banner
    // Replaces the interstitial loaded at start-up with one that fails to load, so that ShowAd
    // finds an ad that is not ready.
    game.ads().set_load_error(eng::AdError{.code = 3, .message = "no fill"});
    AdMob::instance->ADLoad(0);
    game.Step();
    game.ads().clear_calls();
    AdMob::instance->ShowAd();
    // Runs past the tenth of a second before showing. The error is still set, so the new load
    // fails as well, and the list shows that no further attempt follows within this time.
    game.StepSeconds(0.2);
    EXPECT_EQ(game.ads().calls(),
              (Strings{"interstitial destroy",
                       "interstitial create ca-app-pub-3940256099942544/1033173712",
                       "interstitial load"}));
}

TEST_F(ServicesTest, ContinueOfflineShowsTheNetworkToastAndNothingElse) {
    GameContext::current().language = Language::ko;
    // Lets the start-up loads land first, so that a rewarded ad is ready and the missing network
    // is the only reason not to show it.
    game.Step();
    Offline();
    game.ads().clear_calls();
    AdMob_Reward::instance->show_rewardAd(0);
    game.Step();
    EXPECT_EQ(game.device().toasts, Strings{kNoNetwork});
    EXPECT_TRUE(game.ads().calls().empty());
}

TEST_F(ServicesTest, ContinueWithNoLoadedAdSaysSoAndLoadsOneForTheNextPress) {
    GameContext::current().language = Language::ko;  // the advertisement's own words
    // Puts an ad that failed to load in place of the one from start-up. The error is lifted again
    // before the press, so the load that the press starts can succeed.
    game.ads().set_load_error(eng::AdError{.code = 2, .message = "network error"});
    AdMob_Reward::instance->LoadAD();
    game.Step();
    game.ads().set_load_error(std::nullopt);
    game.ads().clear_calls();

    AdMob_Reward::instance->show_rewardAd(0);
    game.Step();
    EXPECT_EQ(game.device().toasts, Strings{"광고를 불러올 수 없습니다."});
    EXPECT_EQ(game.ads().calls(),
              (Strings{"rewarded destroy", "rewarded create ca-app-pub-3940256099942544/5224354917",
                       "rewarded load"}));
    AdMob_Reward::instance->show_rewardAd(0);
    game.Step();
    EXPECT_TRUE(game.ads().live(Format::rewarded)->showing);
    // Raised by showing the ad. It is what keeps an app-open ad away on the next return to the
    // game.
    EXPECT_TRUE(global().OpenAdFlag);
}

TEST_F(ServicesTest, ClosingTheRewardedAdSaysWhetherTheRewardWasEarned) {
    GameContext::current().language = Language::ko;
    struct Case {
        bool watched;
        const char* toast;
    };
    // Both cases run on one scene. The step at the top of the loop lets the ad requested by the
    // previous close land before it is shown.
    for (const Case& c : {Case{true, "광고 시청 완료!"}, Case{false, "광고 시청 취소."}}) {
        SCOPED_TRACE(c.toast);
        game.Step();
        game.device().toasts.clear();
        AdMob_Reward& reward = *AdMob_Reward::instance;
        reward.show_rewardAd(0);
        game.Step();
        // Set by hand because no game has been lost here. It gives the exchange something to
        // clear, which the last check of the loop relies on.
        Entity::IsSelectingReward = true;  // the continue popup is up
        if (c.watched) {
            // The reward comes before the close: it sets IsRewarded, and the close then picks the
            // toast from that flag and resets it for the next showing.
            ASSERT_TRUE(game.ads().earn_reward());
            game.Step();
            EXPECT_TRUE(reward.IsRewarded);
            EXPECT_TRUE(game.h.gamePlay->ExchangingTray()) << "the tray exchange began at once";
        }
        ASSERT_TRUE(game.ads().close(Format::rewarded));
        game.Step(2);  // the close, then the toast's own step
        EXPECT_EQ(game.device().toasts, Strings{c.toast});
        EXPECT_FALSE(reward.IsRewarded);
        EXPECT_FALSE(game.ads().live(Format::rewarded)->showing) << "a fresh one is loading";
        // is_ad_ing stays set for a short while after the close, and 0.7 seconds is long enough
        // for it to drop.
        game.StepSeconds(0.7);
        EXPECT_FALSE(reward.is_ad_ing);
        // The exchange closes the continue popup; a cancelled showing leaves it up.
        EXPECT_EQ(Entity::IsSelectingReward, !c.watched);
    }
}

TEST_F(ServicesTest, ASecondControllerRemovesItselfAndTheFirstStays) {
    AdMob* first = AdMob::instance;
    eng::Node& second = game.engine.scene().create("AdMob (2)");
    // Adding a controller while instance is already set makes the newcomer destroy its whole node,
    // which is why the lookup by name finds nothing after a step.
    second.add<AdMob>();
    game.Step();
    EXPECT_EQ(AdMob::instance, first);
    EXPECT_EQ(game.engine.scene().find("AdMob (2)"), nullptr);
    // Destroying the controller that holds instance has to clear the pointer, or later users would
    // reach a dead object.
    first->node().destroy();
    game.Step();
    EXPECT_EQ(AdMob::instance, nullptr);
}

// Cloud save

class CloudSaveTest : public ServicesTest {
  protected:
    CGoogleplayGameServiceManager& cloud() { return *CGoogleplayGameServiceManager::instance; }
    // Returns "(none)" for a slot that was never written, which keeps it apart from a slot that
    // exists but holds no bytes.
    std::string Slot() {
        auto it = game.savedGames().slots.find("TessarooBestScore");
        return it == game.savedGames().slots.end() ? "(none)" : eng::to_text(it->second.data);
    }
    void PutSlot(const std::string& text) {
        // The index creates the slot if it is missing. It writes straight to the double's store,
        // so no open or commit is recorded.
        game.savedGames().slots["TessarooBestScore"].data = eng::to_bytes(text);
    }
};

TEST_F(CloudSaveTest, SavingWritesTheBestScoreAsDigitsWithAGrowingPlayedTime) {
    game.Step();
    cloud().OpenSavedGame();
    // Opening, writing and the toast are spread over steps, so the result is looked at only after
    // three of them.
    game.Step(3);
    EXPECT_EQ(Slot(), "0");
    EXPECT_EQ(game.device().toasts, Strings{"Game data save success."});
    ASSERT_EQ(game.savedGames().opens.size(), 1u);
    // When two devices have written the slot, the one with the longer played time is kept. That is
    // why the played time below must not go down between saves.
    EXPECT_EQ(game.savedGames().opens[0].strategy, eng::ConflictStrategy::use_longest_playtime);

    game.h.gamePlay->scoring.BestScore = 1234;
    cloud().OpenSavedGame();
    game.Step(3);
    EXPECT_EQ(Slot(), "1234");
    const auto& commits = game.savedGames().commits;
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_GE(*commits[1].played_time, *commits[0].played_time);
    // rfind with position 0 tests for a prefix. What follows it changes from save to save and is
    // left unchecked.
    EXPECT_EQ(commits[1].description->rfind("Saved game at ", 0), 0u);
}

TEST_F(CloudSaveTest, SavingSignedOutStartsSignInAndAFailedOpenSaysSo) {
    game.Step();
    game.services().user_name.clear();
    game.services().sign_in_succeeds = false;
    // The sign-in fails and so does the open, which is how the test reaches the failure toast
    // without anything being written.
    game.savedGames().open_status = eng::SavedGameStatus::authentication_error;
    const int signIns = game.services().sign_ins;
    cloud().OpenSavedGame();
    EXPECT_EQ(game.services().sign_ins, signIns + 1);
    EXPECT_EQ(game.savedGames().opens.size(), 1u) << "the slot is opened at once";
    game.Step(3);
    EXPECT_EQ(game.device().toasts, Strings{"Save data loading fail."});
    EXPECT_EQ(Slot(), "(none)");
}

TEST_F(CloudSaveTest, OfflineShowsOnlyTheToast) {
    Offline();
    cloud().OpenSavedGame();
    cloud().OpenLoadGame();
    game.Step(3);
    EXPECT_EQ(game.device().toasts,
              (Strings{"Unconnected to the network.", "Unconnected to the network."}));
    // An empty list covers both calls: neither saving nor loading reached the slot.
    EXPECT_TRUE(game.savedGames().opens.empty());
}

TEST_F(CloudSaveTest, LoadingReplacesTheBestScoreEvenWhenLower) {
    game.h.gamePlay->scoring.BestScore = 900;
    PutSlot("250");
    cloud().OpenLoadGame();
    game.Step(3);
    // The slot wins even though 250 is below 900, and the value goes to both the running game and
    // the stored preference, so it survives a restart.
    EXPECT_EQ(game.h.gamePlay->scoring.BestScore, 250);
    EXPECT_EQ(game.prefs().get_int("bestscore_classic"), 250);
    EXPECT_EQ(game.device().toasts, Strings{"Game data load success."});
}

TEST_F(CloudSaveTest, AnEmptyOrDamagedSlotLeavesTheBestScoreAlone) {
    // The slot has to be plain digits that fit an int. A sign, a space, a letter or an exponent is
    // refused, and 99999999999 is beyond the 32-bit limit of 2147483647.
    for (const char* text : {"", "12a", "-5", "+5", " 5", "99999999999", "1e3"}) {
        SCOPED_TRACE(text);
        game.device().toasts.clear();
        // The score lives in two places, in memory and in the preferences. Both are reset so that
        // a bad slot that changes either one is caught for each text.
        game.h.gamePlay->scoring.BestScore = 900;
        game.prefs().set_int("bestscore_classic", 900);
        PutSlot(text);
        cloud().OpenLoadGame();
        game.Step(3);
        EXPECT_EQ(game.h.gamePlay->scoring.BestScore, 900);
        EXPECT_EQ(game.prefs().get_int("bestscore_classic"), 900);
        EXPECT_EQ(game.device().toasts, Strings{"Game data load failure."});
    }
}

TEST_F(CloudSaveTest, AStartLoadShowsTheSlotOnThePopupAndAppliesNothing) {
    struct Case {
        const char* slot;  // null: never written
        const char* label;
    };
    for (const Case& c : {Case{nullptr, "NONE"}, Case{"250", "250"}}) {
        SCOPED_TRACE(c.label);
        // The first frame is held back so that StartLoad can be set before the scene runs its
        // start-up load.
        GameScene fresh({.first_frame = false});
        if (c.slot) fresh.savedGames().slots["TessarooBestScore"].data = eng::to_bytes(c.slot);
        // Differs from the slot's 250, so the check below would notice if the load replaced the
        // score.
        fresh.h.gamePlay->scoring.BestScore = 900;
        CGoogleplayGameServiceManager::instance->StartLoad = true;
        fresh.Step(4);
        EXPECT_EQ(fresh.h.gamePlay->scoring.UI_GameSave_Score->text->text, c.label);
        EXPECT_EQ(fresh.h.gamePlay->scoring.BestScore, 900);
        // The flag covers one load only. Left set, it would turn a later load by the player into a
        // mere display of the slot.
        EXPECT_FALSE(CGoogleplayGameServiceManager::instance->StartLoad);
        EXPECT_TRUE(fresh.device().toasts.empty());
    }
}

TEST_F(CloudSaveTest, SelectScreenListsFiveSavesWithDeletingAndNoNewEntry) {
    // The request for the select screen is made within the call, so its options can be read
    // without a step.
    cloud().ShowSelectUI();
    ASSERT_EQ(game.savedGames().select_uis.size(), 1u);
    const eng::SelectUiOptions& o = game.savedGames().select_uis[0];
    EXPECT_EQ(o.title, "Select saved game");
    EXPECT_EQ(o.max_displayed, 5);
    EXPECT_FALSE(o.allow_create);
    EXPECT_TRUE(o.allow_delete);
    EXPECT_EQ(game.savedGames().debug_log, false) << "turned off when the manager was created";
}

}  // namespace
}  // namespace tess::test
