// The game against the desktop's stand-in for the online services: what the game reports lands
// in the local profile with its date, and the service's own screens sit over the game without
// the game acting on the keys and presses meant for them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bot/autoplay.h"
#include "game/layout/screen_layout.h"
#include "game/services/achievements.h"
#include "game/services/gpgs_ids.h"
#include "game_fixture.h"
#include "host/desktop/desktop_device.h"
#include "host/desktop/desktop_services.h"
#include "host/desktop/toast_shelf.h"
#include "screen_boxes.h"

namespace tess::test {
namespace {

// Plays the game with the desktop's services installed in place of the fixture's, and checks both
// what reaches the player profile and what the player sees. DesktopServicesGame hands them a
// profile and a clock that the tests own, so dates are exact and time can be moved by hand. Input
// goes through the engine as taps and back keys, and reaches the service's screen before the game.
// Steps are needed between an action and its check, because banners, sign-in and toasts take
// effect over later frames. The last test uses the desktop device and its toast shelf instead.
constexpr std::int64_t kNow = 1797465600;

// Built from the game's own achievement table and leaderboard id, so the services know the same
// ids that the game will report.
eng::ServiceCatalog Catalog() {
    eng::ServiceCatalog c;
    c.leaderboard_id = GPGSIds::leaderboard_best_score;
    for (const Achievement& a : Achievements())
        c.achievements.push_back({a.id, std::to_string(a.threshold)});
    c.banner_strip = Layout::kTopStrip;  // as the game hands it down
    return c;
}

struct DesktopServicesGame : QuietLog {
    DesktopServicesGame()
        : game(GameSceneSetup{.before_build = [this](eng::Engine& e) {
              // Installed before the scene is built, so the game finds these services when it
              // starts up. The clock reads the now member at each call, which lets a test move
              // time later on.
              tess::seams().game_services.install(std::make_unique<eng::DesktopGameServices>(
                  e, profile, Catalog(),
                  eng::DesktopServicesOptions{.clock = [this] { return now; },
                                              .system_user = [] { return "tester"; }}));
          }}) {
        game.StepSeconds(0.2);  // the home screen is set up 0.1 s in
    }
    eng::DesktopGameServices& services() {
        // Casting to a reference throws std::bad_cast if other services are installed, so a wrong
        // set-up fails at once.
        return dynamic_cast<eng::DesktopGameServices&>(tess::seams().game_services());
    }
    void Tap(const eng::Node& n) {
        // The point is worked out once, so press and release land on the same spot even if the
        // node moves in between. Each gets its own frame, so the game sees a press and then a
        // release.
        const eng::Vec2 at = game.ScreenOf(n);
        game.engine.input().pointer_down(at);
        game.Step();
        game.engine.input().pointer_up(at);
        game.Step();
    }
    const eng::Node& HomeButton(std::string_view name) {
        return *game.h.gamePlay->screens.UI_wood_bottom->find_child(name);
    }

    // Members are built in the order they are declared. The clock value and the profile must come
    // before game, whose construction already installs services that use them.
    std::int64_t now = kNow;
    eng::MemoryPlayerProfile profile;
    GameScene game;
};

// A score of 250 passes the thresholds of 100 and 200, so one report unlocks two achievements,
// both dated by the injected clock. The same report an hour later must add neither an entry nor a
// banner.
TEST(DesktopServicesGameTest, AFirstGameOf250UnlocksTheFirstTwoInOrderAndALaterOneNothing) {
    DesktopServicesGame t;
    Global& global = *t.game.h.global;
    global.RecordAchievement(250);  // what the game over reports
    global.RecordBoard(250);
    t.game.Step();
    const auto unlocked = t.profile.unlocked();
    ASSERT_EQ(unlocked.size(), 2u);
    EXPECT_EQ(unlocked[0].id, std::string(GPGSIds::achievement_100_points));
    EXPECT_EQ(unlocked[1].id, std::string(GPGSIds::achievement_200_points));
    EXPECT_EQ(unlocked[0].when, kNow);
    EXPECT_EQ(unlocked[1].when, kNow);
    const auto best = t.profile.best_scores(GPGSIds::leaderboard_best_score, 10);
    ASSERT_EQ(best.size(), 1u);
    EXPECT_EQ(best[0].score, 250);
    EXPECT_EQ(best[0].when, kNow);

    // Lets the first two banners finish, or the check for no banner at the end would see one of
    // them.
    t.game.StepSeconds(6);  // both banners come and go
    t.now += 3600;
    global.RecordAchievement(250);
    t.game.Step();
    EXPECT_EQ(t.profile.unlocked().size(), 2u);
    EXPECT_EQ(t.services().banner().showing(), "") << "nothing new, no banner";
}

// The first move's banner shows while the game runs: in the strip above the top bar, never over
// the pause button or the score and best plates, whatever the window's shape.
TEST(DesktopServicesGameTest, TheUnlockBannerLeavesThePauseButtonAndThePlatesClear) {
    const struct {
        int width, height;
    } screens[] = {{720, 1280}, {1080, 2340}, {1080, 2520}, {768, 1024}, {1920, 1080}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        DesktopServicesGame t;
        // The screen is resized after the scene is built, so the canvas has to be fitted again
        // before any positions are compared.
        t.game.engine.scene().set_screen_size(screen.width, screen.height);
        t.game.h.gamePlay->FitCanvasToScreen();
        t.game.StartGame();
        Autoplayer bot(t.game.engine, t.game.h);
        bot.WaitUntilReady();
        const auto move = bot.Choose();
        // A real move is played because the unlock has to come from the game's own report, not
        // from a call by the test.
        ASSERT_TRUE(move && bot.Perform(*move));
        ASSERT_NE(t.services().banner().showing(), "") << "the first move unlocks one";
        const GamePlay& gp = *t.game.h.gamePlay;
        const eng::Scene& scene = t.game.engine.scene();
        int shown = 0;
        for (double at = 0; at < 2.5; at += kFrame) {
            t.game.Step();
            const auto banner = DrawnBoxes(scene, *t.services().banner().bubble());
            // Frames in which the banner draws nothing are not compared. The total below makes
            // sure that it was really on show for more than 60 frames.
            if (banner.empty()) continue;
            ++shown;
            for (const eng::Node* covered : {gp.screens.UI_Button_puase, gp.screens.UI_WT_puase,
                                             gp.screens.UI_WT_score, gp.screens.UI_WT_best})
                ASSERT_EQ(FirstOverlap(banner, DrawnBoxes(scene, *covered)), "");
            ASSERT_GE(banner[0].y0, 0) << "on screen";
        }
        EXPECT_GT(shown, 60);
    }
}

TEST(DesktopServicesGameTest,
     TheLeaderboardButtonSignedOutShowsTheScreenAtOnceAndBackClosesOnlyIt) {
    DesktopServicesGame t;
    // The fixture has run for only 0.2 s, which is not enough for the sign-in to finish; the
    // button is thus pressed while no user is known.
    ASSERT_EQ(t.services().local_user_name(), "") << "the start-up sign-in is still on its way";
    t.Tap(t.HomeButton("btn_leaderboard"));
    ASSERT_NE(t.services().screen(), nullptr) << "without waiting for the sign-in";
    t.game.StepSeconds(1);
    EXPECT_EQ(t.services().local_user_name(), "tester");

    t.game.engine.input().back_key();
    t.game.StepSeconds(0.5);
    EXPECT_EQ(t.services().screen(), nullptr);
    // One key press must do one thing. If the game saw it too, its quit prompt would open as the
    // service's screen closed.
    EXPECT_FALSE(Entity::IsQuitPop) << "the game's back key did not act on that frame";

    t.game.engine.input().back_key();
    t.game.StepSeconds(0.5);
    EXPECT_TRUE(Entity::IsQuitPop) << "the next one is the game's";
}

TEST(DesktopServicesGameTest, PressesOnTheScreenDoNotReachTheGameBeneath) {
    DesktopServicesGame t;
    t.Tap(t.HomeButton("btn_achievements"));
    ASSERT_NE(t.services().screen(), nullptr);
    // The tap goes to the start button's own position, which would start a game if the press got
    // through; the screen must also stay open.
    t.Tap(*t.game.h.gamePlay->screens.UI_Button_start);  // under the panel's shade
    EXPECT_FALSE(Entity::IsPlaying);
    EXPECT_NE(t.services().screen(), nullptr);
}

TEST(DesktopServicesGameTest, OfflineTheButtonsShowTheToastAndNoScreen) {
    DesktopServicesGame t;
    // Set after start-up, so only the button press meets the missing network.
    t.game.device().reachability = eng::Reachability::not_reachable;
    t.Tap(t.HomeButton("btn_leaderboard"));
    t.game.Step();  // the toast is a step of its own
    EXPECT_EQ(t.services().screen(), nullptr);
    // Compares the whole list, so a second toast would fail as well.
    EXPECT_EQ(t.game.device().toasts, std::vector<std::string>{"Unconnected to the network."});
}

TEST(DesktopDeviceGameTest, NetworkTestOfflineDrawsTheKoreanToastInTheKoreanFont) {
    QuietLog quiet;
    GameScene game;
    auto device = std::make_unique<eng::DesktopDeviceActions>(
        game.engine.main_thread(),
        eng::DesktopDeviceOptions{.routes = {.ipv4 = "", .ipv6 = "", .interfaces = ""},
                                  .offline = true});
    eng::ToastShelf shelf(game.engine, eng::ToastStyle{.fonts = {.latin = 0, .hangul = 1}});
    // The callback holds the shelf by reference and must be set before the device is moved into
    // the seam. Toasts may therefore be raised only while the shelf lives.
    device->on_toast = [&](std::string_view m) { shelf.show(m); };
    tess::seams().device.install(std::move(device));
    GameContext::current().language = Language::ko;

    Global& global = *game.h.global;
    // The result is true both times because the device is offline; the argument decides only
    // whether the player is told.
    EXPECT_TRUE(global.NetwordTest(false));
    game.Step();
    EXPECT_EQ(shelf.showing(), "") << "no message asked for";
    EXPECT_TRUE(global.NetwordTest(true));
    game.Step();
    EXPECT_EQ(shelf.showing(), Text(Global::kNoNetworkToast));
    // The style gives font 0 to Latin and font 1 to Hangul, so 1 shows that the shelf chose by the
    // text of the message.
    EXPECT_EQ(shelf.bubble()->find_child("Text")->text->font, 1);
}

}  // namespace
}  // namespace tess::test
