// The screens as a player goes through them: the home screen, a game, pause, the game over with
// its continue offer, the end screen and its celebration, the popups and the back key. Driven
// through the real handlers and the real scene, on simulated time.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bot/autoplay.h"
#include "game/layout/screen_layout.h"
#include "game_fixture.h"
#include "screen_boxes.h"
#include "seams/ads.h"
#include "seams/device_actions.h"
#include "seams/saved_games.h"

namespace tess {
namespace {

using Layout::kScreens;

// A scene with its sounds and the device on record; `best` is the stored best of the mode.
struct Screens : test::QuietLog, test::GameScene {
    explicit Screens(int best = 0)
        : GameScene({.before_build = [best](eng::Engine&) {
              if (best) tess::seams().prefs().set_int(PrefKeys::bestscore(GameMode::classic), best);
          }}) {
        engine.audio().set_output(&audio);
        StepSeconds(0.2);  // the home screen is set up 0.1 s in
    }
    GamePlay& gp() { return *h.gamePlay; }
    eng::RecordingDeviceActions& device() {
        return dynamic_cast<eng::RecordingDeviceActions&>(tess::seams().device());
    }
    int Played(std::string_view clip) const { return audio.count(clip); }

    // The start button, and the playing screen fully in.
    void Start() {
        gp().OnStartButton();
        StepSeconds(2.0);
    }
    // The game runs out of moves with `score` on the board.
    void RunOutOfMoves(int score) {
        gp().scoring.Score = score;
        ClearTray();
        PutPiece(0, test::Kind("square3"));
        SetBoard({"########", "#.######", "########", "########", "########", "########",
                  "########", "#######."});
        gp().CheckForRestObjectPlacing();
        ASSERT_TRUE(gp().LoadingGameOver());
    }
    // Steps until the engine's clock has reached `time`.
    void StepTo(double time) {
        while (engine.time() < time - 1e-9)
            Step();
    }
    bool Shown(const eng::Node* n) const { return n && n->active_in_hierarchy(); }
    int StoredBest() { return prefs().get_int(PrefKeys::bestscore(GameMode::classic), 0); }

    eng::RecordingAudioOut audio;
};

TEST(Screens, AFreshInstallShowsTheHomeScreenAndTheStartButtonBringsInTheGame) {
    Screens t;
    GamePlay& gp = t.gp();
    EXPECT_FALSE(Entity::IsPlaying);
    EXPECT_EQ(gp.scoring.txtBestScore_Main_Layer->text->text, "0");
    EXPECT_EQ(gp.scoring.txtScore_Main_Layer->text->text, "0");
    // No scores yet: neither home plate has come to its home place.
    EXPECT_NE(gp.screens.UI_WC_best->anchored_position.y, kScreens.WC_best.home.y);
    EXPECT_NE(gp.screens.UI_WC_score->anchored_position.y, kScreens.WC_score.home.y);
    EXPECT_EQ(gp.screens.UI_wood_top->anchored_position.y, kScreens.wood_top.home.y);
    // Nor the centre panel's wood they would sit on: the board shows between the panels.
    const eng::Node* plaque = gp.screens.UI_wood_center->find_child("wood_center_face");
    ASSERT_TRUE(plaque);
    EXPECT_FALSE(plaque->active_in_hierarchy());

    t.gp().OnStartButton();
    t.StepSeconds(1.8);
    EXPECT_NE(gp.screens.UI_Button_puase->sibling_index(),
              gp.screens.UI_Button_puase->parent()->child_count() - 1)
        << "the pause button comes on top only once the top bar is in";
    t.StepSeconds(0.2);
    EXPECT_TRUE(Entity::IsPlaying);
    EXPECT_FLOAT_EQ(gp.screens.UI_wood_top->anchored_position.y, kScreens.wood_top.playing.y);
    EXPECT_FLOAT_EQ(gp.screens.UI_wood_bottom->anchored_position.y, kScreens.wood_bottom.playing.y);
    EXPECT_FLOAT_EQ(gp.screens.UI_wood_center->anchored_position.x, kScreens.wood_center.playing.x);
    EXPECT_FLOAT_EQ(gp.screens.UI_WT_best->anchored_position.y, kScreens.WT_best.playing.y);
    EXPECT_FLOAT_EQ(gp.screens.UI_Button_start->rotation, 90);
    EXPECT_EQ(gp.screens.UI_Button_puase->sibling_index(),
              gp.screens.UI_Button_puase->parent()->child_count() - 1);
    EXPECT_EQ(gp.TrayPieces().size(), 3u);
    EXPECT_EQ(t.Played("audio_clip_button"), 1);
    EXPECT_GE(t.Played("audio_clip_wood1"), 1);
}

TEST(Screens, TheCanvasMatchesWidthOnlyOnScreensNarrowerThanNineBySixteen) {
    struct Case {
        int w, h;
        float match_height;
    };
    // 9:16 is 0.5625. 1080x2400 gives 0.45, which is narrower, so width is matched (0). 1080x1920
    // gives exactly 0.5625 and already counts as not narrower (1), and 1440x1920 gives 0.75 (1).
    for (Case c : {Case{1080, 2400, 0}, Case{1080, 1920, 1}, Case{1440, 1920, 1}}) {
        Screens t;
        t.engine.scene().set_screen_size(c.w, c.h);
        t.gp().FitCanvasToScreen();
        EXPECT_EQ(t.engine.scene().canvas().match_height, c.match_height) << c.w << "x" << c.h;
    }
}

TEST(Screens, WithNoBestYetTheGameGoesStraightToTheEndScreenAndKeepsItsScore) {
    Screens t;
    t.Start();
    t.RunOutOfMoves(30);
    t.StepSeconds(1.25);
    EXPECT_TRUE(Entity::IsSelectingReward);
    t.StepSeconds(0.1);
    EXPECT_FALSE(t.Shown(t.gp().gameOver.UI_GameOver_Title)) << "no best score, so no offer";
    EXPECT_EQ(t.StoredBest(), 30) << "a final game's best is kept at once";
    t.StepSeconds(0.2);
    EXPECT_TRUE(Entity::IsGameEnd);
    EXPECT_FALSE(Entity::IsPlaying);
    EXPECT_TRUE(Entity::continue_flag);
    t.StepSeconds(4);
    EXPECT_EQ(t.gp().scoring.txtScore_Main_Layer->text->text, "30");
    EXPECT_EQ(t.prefs().get_int(PrefKeys::latest), 30);
    // The first score brings the centre panel's wood in with its plates.
    const eng::Node* plaque = t.gp().screens.UI_wood_center->find_child("wood_center_face");
    EXPECT_TRUE(plaque && plaque->active_in_hierarchy());
    EXPECT_EQ(plaque->group_alpha, 1);
    EXPECT_FLOAT_EQ(t.gp().screens.UI_WC_score->anchored_position.y, kScreens.WC_score.home.y);
}

TEST(Screens, AStoredBestBringsTheCentrePanelsWoodInUnderItsPlate) {
    Screens t(100);
    t.StepSeconds(0.6);
    const eng::Node* plaque = t.gp().screens.UI_wood_center->find_child("wood_center_face");
    EXPECT_TRUE(plaque && plaque->active_in_hierarchy());
    EXPECT_FLOAT_EQ(t.gp().screens.UI_WC_best->anchored_position.y, kScreens.WC_best.home.y);
}

TEST(Screens, TheContinueOfferCountsDownFromFiveAndThenEndsTheGame) {
    Screens t(100);
    t.Start();
    t.RunOutOfMoves(50);
    GamePlay& gp = t.gp();
    t.StepSeconds(1.25);
    EXPECT_FALSE(t.Shown(gp.gameOver.UI_GameOver_Title));
    t.StepSeconds(0.1);  // 1.3 s after the game-over sound
    for (eng::Node* n : {gp.gameOver.UI_GameOver_Title, gp.gameOver.UI_GameOver_Btn,
                         gp.gameOver.UI_GameOver_Counter, gp.gameOver.UI_GameOver_All_Btn})
        EXPECT_TRUE(t.Shown(n)) << n->name;
    EXPECT_FALSE(Entity::continue_flag);
    std::vector<std::string> digits;
    for (int i = 0; i < 6; ++i) {
        digits.push_back(gp.gameOver.UI_GameOver_Counter->text->text);
        t.StepSeconds(1.0);
    }
    EXPECT_EQ(digits, (std::vector<std::string>{"5", "4", "3", "2", "1", "0"}));
    t.StepSeconds(0.7);  // the popup closes in 0.6 s, and the end screen follows
    EXPECT_FALSE(t.Shown(gp.gameOver.UI_GameOver_Title));
    EXPECT_FALSE(Entity::IsSelectingReward);
    EXPECT_TRUE(Entity::IsGameEnd);
    EXPECT_TRUE(Entity::continue_flag) << "the next game may be offered a continue";
    EXPECT_EQ(t.StoredBest(), 100);
}

TEST(Screens, ABeatenBestIsCelebratedOnTimeAndMarkedOnTheEndScreen) {
    Screens t(100);
    t.Start();
    t.RunOutOfMoves(150);
    GamePlay& gp = t.gp();
    t.StepSeconds(1.4);
    ASSERT_TRUE(t.Shown(gp.gameOver.UI_GameOver_All_Btn));
    EXPECT_EQ(t.StoredBest(), 100) << "not final while the offer stands";

    gp.OnGameOver();  // the decline control
    const double t0 = t.engine.time();
    EXPECT_EQ(t.StoredBest(), 150);
    EXPECT_EQ(gp.scoring.BestScore, 150) << "the game and its store agree once the game is final";
    EXPECT_TRUE(t.Shown(gp.gameOver.UI_Best_Effect));
    t.StepTo(t0 + 0.15);
    EXPECT_EQ(t.Played("audio_clip_new_record"), 0);
    t.StepTo(t0 + 0.25);
    EXPECT_EQ(t.Played("audio_clip_new_record"), 1);
    t.StepTo(t0 + 0.65);
    EXPECT_EQ(t.Played("audio_clip_new_mark1"), 0);
    t.StepTo(t0 + 0.75);
    EXPECT_EQ(t.Played("audio_clip_new_mark1"), 1);
    t.StepTo(t0 + 1.95);
    EXPECT_FALSE(t.Shown(gp.gameOver.UI_Best_Effect));
    EXPECT_FALSE(Entity::IsGameEnd);
    t.StepTo(t0 + 2.05);  // 2.0 s after the popup began to close
    EXPECT_TRUE(Entity::IsGameEnd);
    EXPECT_EQ(Entity::BestScoreCount, 1);
    EXPECT_TRUE(gp.scoring.IsBest);

    eng::Node* mark = gp.screens.UI_wood_center->find_child("new");
    t.StepTo(t0 + 2.0 + 1.35);
    EXPECT_FALSE(t.Shown(mark));
    t.StepTo(t0 + 2.0 + 1.45);
    EXPECT_TRUE(t.Shown(mark)) << "1.4 s after the end screen began";
    t.StepSeconds(0.9);
    EXPECT_EQ(t.Played("audio_clip_new_mark2"), 1);
    EXPECT_FALSE(gp.scoring.IsBest);
    t.StepSeconds(5);
    EXPECT_EQ(gp.scoring.txtBestScore_Main_Layer->text->text, "150");

    t.Start();  // the next game's playing screen hides the markers
    EXPECT_FALSE(t.Shown(mark));
}

// The offer shrinks away as the celebration of a beaten best begins: the burst grows in once the
// offer's words have gone, never over them, nor over the top bar. Without an offer (the game's
// continue was used) it comes in at once.
TEST(Screens, TheNewBestBurstNeverCoversTheOfferNorTheTopBar) {
    for (const bool offered : {true, false}) {
        SCOPED_TRACE(offered ? "declined offer" : "no offer");
        Screens t(100);
        Autoplayer bot(t.engine, t.h);
        t.Start();
        if (!offered) Entity::continue_flag = false;
        t.RunOutOfMoves(150);
        GamePlay& gp = t.gp();
        t.StepSeconds(1.4);
        if (offered) {
            ASSERT_TRUE(bot.Press(*gp.gameOver.UI_GameOver_All_Btn));  // "No thanks"
        }
        const eng::Scene& scene = t.engine.scene();
        const eng::Node* const others[] = {
            gp.gameOver.UI_GameOver_Title,
            gp.gameOver.UI_GameOver_Counter,
            gp.gameOver.UI_GameOver_Btn,
            gp.gameOver.UI_GameOver_All_Btn->find_child("btn_no_thanks"),
            gp.screens.UI_WT_score,
            gp.screens.UI_WT_best,
            gp.screens.UI_WT_puase,
            gp.screens.UI_Button_puase};
        int burstFrames = 0;
        double firstBurst = -1;
        const double t0 = t.engine.time();
        for (int frame = 0; frame < 150; ++frame) {
            t.Step();
            const auto burst = test::DrawnBoxes(scene, *gp.gameOver.UI_Best_Effect);
            if (burst.empty()) continue;
            if (firstBurst < 0) firstBurst = t.engine.time() - t0;
            ++burstFrames;
            for (const eng::Node* other : others) {
                ASSERT_EQ(test::FirstOverlap(burst, test::DrawnBoxes(scene, *other)), "")
                    << "frame " << frame;
            }
        }
        EXPECT_GT(burstFrames, 60) << "a second at least";
        if (offered)
            EXPECT_NEAR(firstBurst, 0.6, 0.05) << "as the offer's controls have gone";
        else
            EXPECT_LT(firstBurst, 1.35) << "at once: the sequence ends 1.3 s in";
    }
}

// The interstitial asked for as the game ends waits for the celebration of a new best to end: a
// player who closes it has seen the celebration. Without one it comes 0.1 s after the end.
TEST(Screens, TheInterstitialComesAfterTheNewBestCelebrationNotOverIt) {
    const struct {
        int score;
        double shows_after;
    } cases[] = {{150, 1.9}, {50, 0.1}};
    for (const auto& c : cases) {
        SCOPED_TRACE("score " + std::to_string(c.score));
        Screens t(100);
        t.Start();
        t.RunOutOfMoves(c.score);
        GamePlay& gp = t.gp();
        t.StepSeconds(1.4);
        using Format = eng::RecordingAdClient::Format;
        ASSERT_TRUE(t.ads().live(Format::interstitial)->loaded);
        gp.OnGameOver();  // the decline control
        const double t0 = t.engine.time();
        double shown = -1;
        for (int frame = 0; frame < 240 && shown < 0; ++frame) {
            t.Step();
            if (t.ads().live(Format::interstitial)->showing) shown = t.engine.time() - t0;
            EXPECT_FALSE(shown >= 0 && t.Shown(gp.gameOver.UI_Best_Effect)) << "frame " << frame;
        }
        EXPECT_NEAR(shown, c.shows_after, test::kFrame + 1e-6);
        t.StepSeconds(1);
        EXPECT_TRUE(Entity::IsGameEnd) << "the end screen comes in under it";
    }
}

TEST(Screens, AContinuedGameLeftThroughPauseKeepsNeitherItsScoreNorASecondOffer) {
    Screens t(100);
    t.Start();
    t.RunOutOfMoves(150);
    GamePlay& gp = t.gp();
    t.StepSeconds(1.4);
    gp.OnMoreChance();
    const std::string digit = gp.gameOver.UI_GameOver_Counter->text->text;
    t.StepSeconds(3);
    EXPECT_EQ(gp.gameOver.UI_GameOver_Counter->text->text, digit) << "the countdown stops";
    EXPECT_TRUE(Entity::IsSelectingReward);
    gp.On_change_tray_blocks();  // the reward arrives
    t.StepSeconds(1.5);
    EXPECT_FALSE(Entity::IsSelectingReward);
    EXPECT_FALSE(t.Shown(gp.gameOver.UI_GameOver_Counter));

    gp.OnOpenPause();
    t.StepSeconds(1);
    gp.OnHomeActive();
    t.StepSeconds(3);
    EXPECT_EQ(t.StoredBest(), 100) << "the abandoned game's score is not stored";
    EXPECT_EQ(gp.scoring.BestScore, 100);
    EXPECT_FALSE(t.prefs().has(PrefKeys::latest));
    EXPECT_FALSE(Entity::continue_flag);

    t.Start();
    t.RunOutOfMoves(120);
    t.StepSeconds(1.4);
    EXPECT_FALSE(t.Shown(gp.gameOver.UI_GameOver_Title)) << "that game's offer was used";
    EXPECT_TRUE(Entity::continue_flag);
}

// The continue as a player takes it: the button, the rewarded ad, and what its end brings.
using Format = eng::RecordingAdClient::Format;

struct Continue : Screens {
    Continue() : Screens(100) {}
    // The offer is up and its button pressed: the rewarded ad is on screen.
    void PressContinue() {
        Start();
        RunOutOfMoves(50);
        StepSeconds(2.0);  // the offer is up and has grown in
        ASSERT_TRUE(Shown(gp().gameOver.UI_GameOver_Btn));
        ASSERT_TRUE(ads().live(Format::rewarded)->loaded);
        ASSERT_TRUE(bot.Press(*gp().gameOver.UI_GameOver_Btn));
        Step();
        ASSERT_TRUE(ads().live(Format::rewarded)->showing);
        digit = gp().gameOver.UI_GameOver_Counter->text->text;
    }
    Autoplayer bot{engine, h};
    std::string digit;
};

TEST(Screens, TheRewardedAdWatchedToItsEndExchangesTheTrayAndPlayGoesOn) {
    Continue t;
    t.PressContinue();
    GamePlay& gp = t.gp();
    ASSERT_TRUE(t.ads().earn_reward());
    t.Step();
    EXPECT_TRUE(gp.ExchangingTray()) << "the exchange begins while the ad is still up";
    ASSERT_TRUE(t.ads().close(Format::rewarded));
    t.Step(2);
    EXPECT_EQ(t.device().toasts, std::vector<std::string>{Text(T::ad_watched)});
    t.StepSeconds(2.0);  // the popup closes, the tray comes back refilled, the board brightens
    EXPECT_FALSE(Entity::IsSelectingReward);
    EXPECT_FALSE(t.Shown(gp.gameOver.UI_GameOver_Counter));
    ASSERT_EQ(gp.TrayPieces().size(), 1u) << "the one piece left, exchanged";
    for (eng::Node* piece : gp.TrayPieces())
        EXPECT_TRUE(ShapeFitsAnywhere(BlockOf(piece)->ObjectDetails.objectBlocksids));
    EXPECT_FLOAT_EQ(FindCell(0, 0)->block->image->color.a, 1.0f) << "the board is bright again";

    const int moves = gp.scoring.TotalMoves;
    const auto move = t.bot.Choose();
    ASSERT_TRUE(move.has_value());
    ASSERT_TRUE(t.bot.Perform(*move));
    t.StepSeconds(1);
    EXPECT_EQ(gp.scoring.TotalMoves, moves + 1) << "play goes on";
    EXPECT_EQ(gp.gameOver.GameOverCount, 1);
    EXPECT_EQ(t.StoredBest(), 100) << "the game is not over";
}

TEST(Screens, TheRewardedAdClosedEarlyLeavesTheOfferStoppedUntilItIsDeclined) {
    Continue t;
    t.PressContinue();
    GamePlay& gp = t.gp();
    ASSERT_TRUE(t.ads().close(Format::rewarded));
    t.Step(2);
    EXPECT_EQ(t.device().toasts, std::vector<std::string>{Text(T::ad_cancelled)});
    t.StepSeconds(6);
    EXPECT_TRUE(Entity::IsSelectingReward);
    EXPECT_TRUE(t.Shown(gp.gameOver.UI_GameOver_Btn));
    EXPECT_EQ(gp.gameOver.UI_GameOver_Counter->text->text, t.digit)
        << "the countdown stays stopped";
    EXPECT_FALSE(Entity::IsGameEnd);

    ASSERT_TRUE(t.bot.Press(*gp.gameOver.UI_GameOver_All_Btn));
    t.StepSeconds(1);
    EXPECT_FALSE(Entity::IsSelectingReward);
    EXPECT_TRUE(Entity::IsGameEnd) << "the decline leads to the end screen";
}

// With no rewarded ad to show, the continue button says so and the countdown goes on from where
// it stood: the offer still runs out, and the game ends as a declined one does.
struct NoAdToShow : Continue {
    // The offer opens 1.3 s after the game-over sound; when it did, on the engine's clock.
    void UntilTheOffer() {
        Start();
        RunOutOfMoves(50);
        while (!Shown(gp().gameOver.UI_GameOver_Title))
            Step();
        opened = engine.time();
    }
    // The counter as it reads at each half second of the countdown's six.
    std::vector<std::string> DigitsUntil(double end) {
        std::vector<std::string> read;
        for (double at = next_half(); at < end; at += 1) {
            StepTo(at);
            read.push_back(gp().gameOver.UI_GameOver_Counter->text->text);
        }
        return read;
    }
    double next_half() const {
        return opened + 0.5 * (1 + 2 * std::floor((engine.time() - opened) / 1.0));
    }
    double opened = 0;
};

TEST(Screens, WithNoAdToShowTheOfferRunsOutOnTimeAndTheGameEnds) {
    const struct {
        const char* why;
        std::function<void(NoAdToShow&)> take_the_ad_away;
        std::vector<std::string> toasts;
    } cases[] = {
        {"none has loaded",
         [](NoAdToShow& t) {
             t.ads().set_load_error(eng::AdError{.code = 3, .message = "no fill"});
             AdMob_Reward::instance->LoadAD();
             t.Step(2);
         },
         {std::string(Text(AdMob_Reward::kNotLoadedToast, Language::en)),
          std::string(Text(AdMob_Reward::kNotLoadedToast, Language::en))}},
        {"offline",
         [](NoAdToShow& t) { t.device().reachability = eng::Reachability::not_reachable; },
         {std::string(Text(Global::kNoNetworkToast, Language::en)),
          std::string(Text(Global::kNoNetworkToast, Language::en))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        NoAdToShow t;
        c.take_the_ad_away(t);
        t.UntilTheOffer();
        GamePlay& gp = t.gp();
        t.StepTo(t.opened + 1.3);  // "4"
        ASSERT_TRUE(t.bot.Press(*gp.gameOver.UI_GameOver_Btn));
        t.StepTo(t.opened + 3.8);  // "2"
        ASSERT_TRUE(t.bot.Press(*gp.gameOver.UI_GameOver_Btn));
        EXPECT_EQ(t.DigitsUntil(t.opened + 6), (std::vector<std::string>{"2", "1", "0"}));
        EXPECT_FALSE(t.ads().live(Format::rewarded)->showing);
        EXPECT_EQ(t.device().toasts, c.toasts);
        EXPECT_TRUE(Entity::IsSelectingReward);
        EXPECT_FALSE(Entity::IsGameEnd);
        t.StepTo(t.opened + 6.05);
        EXPECT_TRUE(Entity::IsGameEnd) << "it ran out six seconds after it opened";
        t.StepTo(t.opened + 6.7);
        EXPECT_FALSE(Entity::IsSelectingReward);
        EXPECT_FALSE(t.Shown(gp.gameOver.UI_GameOver_Btn));
        EXPECT_TRUE(Entity::continue_flag);
        EXPECT_EQ(t.prefs().get_int(PrefKeys::latest), 0) << "the end screen counts it up";
        t.StepSeconds(4);
        EXPECT_EQ(t.prefs().get_int(PrefKeys::latest), 50);
    }
}

// The ad was watched only in part; the next press finds none loaded yet. The countdown, stopped
// while the ad was up, counts what was left of it.
TEST(Screens, AfterAnAdClosedEarlyAPressWithNoAdGoesOnFromWhereTheCountdownStopped) {
    NoAdToShow t;
    t.UntilTheOffer();
    GamePlay& gp = t.gp();
    t.StepTo(t.opened + 2.4);  // "3", 0.4 s in
    ASSERT_TRUE(t.bot.Press(*gp.gameOver.UI_GameOver_Btn));
    const double gone = t.engine.time() - t.opened;
    ASSERT_TRUE(t.ads().live(Format::rewarded)->showing);
    t.ads().set_load_error(eng::AdError{.code = 3, .message = "no fill"});
    ASSERT_TRUE(t.ads().close(Format::rewarded));  // no reward: the next one fails to load
    t.StepSeconds(3);
    EXPECT_EQ(gp.gameOver.UI_GameOver_Counter->text->text, "3") << "stopped, as it was";

    ASSERT_TRUE(t.bot.Press(*gp.gameOver.UI_GameOver_Btn));
    const double resumed = t.engine.time();
    t.Step();  // the toast is a step of its own
    EXPECT_EQ(t.device().toasts, (std::vector<std::string>{Text(AdMob_Reward::kCancelledToast),
                                                           Text(AdMob_Reward::kNotLoadedToast)}));
    t.StepTo(resumed + (3 - gone) - 0.05);
    EXPECT_EQ(gp.gameOver.UI_GameOver_Counter->text->text, "3") << "the rest of its second";
    t.StepTo(resumed + (3 - gone) + 0.05);
    EXPECT_EQ(gp.gameOver.UI_GameOver_Counter->text->text, "2");
    t.StepTo(resumed + (6 - gone) - 0.05);
    EXPECT_FALSE(Entity::IsGameEnd);
    t.StepTo(resumed + (6 - gone) + 0.05);
    EXPECT_TRUE(Entity::IsGameEnd);
}

// The button is still there while the offer shrinks away after running out: a press then with no
// ad starts nothing, and the game ends once.
TEST(Screens, APressAsTheRunOutOfferClosesEndsNothingTwice) {
    NoAdToShow t;
    t.device().reachability = eng::Reachability::not_reachable;
    t.UntilTheOffer();
    GamePlay& gp = t.gp();
    t.StepTo(t.opened + 6.1);
    ASSERT_TRUE(Entity::IsGameEnd);
    ASSERT_TRUE(t.Shown(gp.gameOver.UI_GameOver_Btn)) << "still closing";
    gp.OnMoreChance();
    t.StepSeconds(10);
    EXPECT_EQ(tess::seams().profile().statistics().all.games, 1);
    EXPECT_TRUE(Entity::IsGameEnd);
    EXPECT_FALSE(Entity::IsSelectingReward);
    EXPECT_FALSE(t.Shown(gp.gameOver.UI_GameOver_Btn));
}

// The bot that takes every continue, with no ad ever loading: each offer runs out by itself and
// every game reaches its end screen. The counter's last digit tells how each offer ended.
TEST(Screens, TheContinueTakerWithAdsFailingPlaysItsGamesToTheEnd) {
    test::GameScene game({.before_build = [](eng::Engine& e) { e.random().seed(3); }});
    eng::LogCapture quiet;
    game.ads().set_load_error(eng::AdError{.code = 2, .message = "network error"});
    AdMob_Reward::instance->LoadAD();
    game.Step(6);
    Autoplayer bot(game.engine, game.h);
    bot.accept_continue = true;
    GamePlay& gp = *game.h.gamePlay;
    int offers = 0;
    for (int g = 1; g <= 5; ++g) {
        SCOPED_TRACE("game " + std::to_string(g));
        gp.gameOver.UI_GameOver_Counter->text->text = "";
        GameResult r = bot.PlayGame();
        EXPECT_EQ(r.continues, 0);
        EXPECT_GT(r.moves, 0) << "the game began";
        EXPECT_TRUE(bot.AtEndScreen());
        EXPECT_EQ(gp.gameOver.GameOverCount, g);
        const std::string last = gp.gameOver.UI_GameOver_Counter->text->text;
        if (last.empty()) continue;  // no offer: no best yet
        ++offers;
        EXPECT_EQ(last, "0") << "the offer ran out rather than being declined";
    }
    EXPECT_GE(offers, 3);
    EXPECT_EQ(tess::seams().profile().statistics().all.games, 5);
}

TEST(Screens, TheBackKeyFollowsItsRulesInOrder) {
    Screens t(100);
    GamePlay& gp = t.gp();
    auto back = [&t] {
        t.engine.input().back_key();
        t.Step();
    };
    back();  // home: the quit popup
    EXPECT_TRUE(Entity::IsQuitPop);
    back();
    EXPECT_FALSE(Entity::IsQuitPop);
    t.StepSeconds(0.4);
    EXPECT_FALSE(t.Shown(gp.popups.UI_pop_quit));

    t.Start();
    back();
    EXPECT_TRUE(Entity::IsPause);
    back();
    EXPECT_FALSE(Entity::IsPause);

    t.RunOutOfMoves(50);
    for (int i = 0; i < 10; ++i) {  // the sequence and the offer own the screen
        back();
        t.StepSeconds(0.2);
        EXPECT_FALSE(Entity::IsPause || Entity::IsQuitPop);
    }

    gp.popups.UI_Cross_Driftstone->set_active(true);
    gp.popups.UI_Cross_Quillmere->set_active(true);
    back();
    EXPECT_FALSE(gp.popups.UI_Cross_Quillmere->active_self());
    EXPECT_TRUE(gp.popups.UI_Cross_Driftstone->active_self());
    back();
    EXPECT_FALSE(gp.popups.UI_Cross_Driftstone->active_self());
}

TEST(Screens, TheRateUsOfferReplacesAStartAndEveryWayOutStartsTheGame) {
    for (bool accept : {false, true}) {
        Screens t(100);
        Entity::IsGameEnd = true;
        Entity::BestScoreCount = 2;
        GamePlay& gp = t.gp();
        gp.OnStartButton();
        EXPECT_TRUE(Entity::IsRateUs);
        EXPECT_EQ(Entity::BestScoreCount, 0);
        EXPECT_FALSE(Entity::IsGameEnd);
        EXPECT_FALSE(Entity::IsPlaying) << "the popup starts the game when it closes";
        t.StepSeconds(0.7);
        if (accept) {
            gp.OnRateUs();
        } else {
            t.engine.input().back_key();
            t.Step();
        }
        EXPECT_FALSE(Entity::IsRateUs);
        EXPECT_FALSE(Entity::IsPlaying);
        t.StepSeconds(0.35);
        EXPECT_TRUE(Entity::IsPlaying) << "accept " << accept;
        EXPECT_FALSE(t.Shown(gp.popups.UI_pop_rateus));
        EXPECT_EQ(t.prefs().get_int(PrefKeys::rateus, 0), accept ? 10 : 0);
        t.Step();
        EXPECT_EQ(t.device().urls.size(), accept ? 1u : 0u);
    }
}

TEST(Screens, TurningSoundOffIsSilentAndTurningItOnClicks) {
    Screens t;
    GamePlay& gp = t.gp();
    eng::Node* on = gp.screens.UI_wood_bottom_pause->find_child("btn_sound_on");
    eng::Node* off = gp.screens.UI_wood_bottom_pause->find_child("btn_sound_off");
    ASSERT_TRUE(on && off);
    EXPECT_TRUE(off->active_self() && !on->active_self()) << "every launch starts with sound on";
    gp.OnSoundOff();
    gp.PlaySound("button");
    gp.PlayWood1();
    t.Step();
    EXPECT_EQ(t.Played("audio_clip_button") + t.Played("audio_clip_wood1"), 0);
    EXPECT_TRUE(on->active_self() && !off->active_self());
    gp.OnSoundOn();
    t.Step();
    EXPECT_EQ(t.Played("audio_clip_button"), 1);
    EXPECT_TRUE(off->active_self() && !on->active_self());
}

TEST(Screens, TheCloudSaveButtonOfflineShowsTheToastAndOpensNothing) {
    Screens t;
    t.device().reachability = eng::Reachability::not_reachable;
    t.gp().OpenGameSavePop();
    t.StepSeconds(1);
    EXPECT_FALSE(Entity::IsSavePop);
    EXPECT_FALSE(t.Shown(t.gp().popups.UI_pop_gamesave));
    EXPECT_EQ(t.device().toasts, (std::vector<std::string>{"Unconnected to the network."}));

    t.device().reachability = eng::Reachability::local_network;
    t.gp().OpenGameSavePop();
    t.StepSeconds(1);
    EXPECT_TRUE(Entity::IsSavePop);
    EXPECT_FLOAT_EQ(t.gp().popups.UI_pop_gamesave->find_child("in_layer")->local_scale.x, 1);
    EXPECT_FLOAT_EQ(t.gp().popups.UI_pop_gamesave->find_child("bg")->image->color.a, 0.35f);
}

// How much of a node is drawn: nothing if it or a parent is hidden, else its groups' alpha.
float DrawnAlpha(const eng::Node& n) {
    if (!n.active_in_hierarchy()) return 0;
    float alpha = 1;
    for (const eng::Node* p = &n; p; p = p->parent())
        alpha *= p->group_alpha.value_or(1.0f);
    return alpha;
}

TEST(Screens, TheSavingOverlayStandsAloneOverTheCloudSavePanelItReplaces) {
    test::QuietLog quiet;
    test::GameScene t({.before_build = [](eng::Engine&) {
        tess::seams().saved_games.install(std::make_unique<eng::UnansweredSavedGames>());
    }});
    t.StepSeconds(0.2);
    GamePlay& gp = *t.h.gamePlay;
    Autoplayer bot(t.engine, t.h);
    ASSERT_TRUE(bot.Press(*gp.screens.UI_wood_bottom->find_child("btn_cloud")));
    t.StepSeconds(1);
    const eng::Node& panel = *gp.popups.UI_pop_gamesave->find_child("in_layer");
    ASSERT_TRUE(bot.Press(*panel.find_child("btn_save")));
    const eng::Node& overlay = *t.engine.scene().find("POP_saving")->find_child("panel");
    // Frame by frame while the popup goes, no part of its panel shows outside the overlay's.
    for (int frame = 0; frame < 30; ++frame) {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(overlay.active_in_hierarchy());
        if (DrawnAlpha(panel) > 0) {
            const eng::Affine pm = panel.world_matrix(), om = overlay.world_matrix();
            const eng::Vec2 lo = pm.apply(panel.rect_min()), hi = pm.apply(panel.rect_max());
            const eng::Vec2 olo = om.apply(overlay.rect_min()), ohi = om.apply(overlay.rect_max());
            EXPECT_TRUE(lo.x >= olo.x && lo.y >= olo.y && hi.x <= ohi.x && hi.y <= ohi.y)
                << "the panel reaches " << lo.x << "," << lo.y << " .. " << hi.x << "," << hi.y;
        }
        t.Step();
    }
    EXPECT_FALSE(gp.popups.UI_pop_gamesave->active_self());
    EXPECT_FALSE(Entity::IsSavePop);

    // Opened again later, the panel shows whole.
    t.engine.scene().find("POP_saving")->set_active(false);
    gp.OpenGameSavePop();
    t.StepSeconds(1);
    EXPECT_EQ(DrawnAlpha(panel), 1);
    EXPECT_FLOAT_EQ(panel.local_scale.x, 1);
}

TEST(Screens, PauseDimsTheFilledCellsWithinASecondAndResumeBrightensThem) {
    Screens t;
    t.Start();
    t.SetBoard({"##......", "........", "........", "........", "........", "........", "........",
                "......##"});
    t.gp().OnOpenPause();
    t.StepSeconds(1.0);
    EXPECT_FLOAT_EQ(FindCell(0, 0)->block->image->color.a, 0.5f);
    EXPECT_FLOAT_EQ(FindCell(7, 7)->block->image->color.a, 0.5f);
    EXPECT_FLOAT_EQ(FindCell(3, 3)->block->image->color.a, 0) << "empty cells are not touched";
    EXPECT_FLOAT_EQ(t.gp().screens.UI_wood_top_pause->anchored_position.y,
                    kScreens.wood_top_pause.pause.y);
    t.gp().OnClosePause();
    t.StepSeconds(1.0);
    EXPECT_FLOAT_EQ(FindCell(0, 1)->block->image->color.a, 1);
    EXPECT_FLOAT_EQ(t.gp().screens.UI_wood_top_pause->anchored_position.y,
                    kScreens.wood_top_pause.playing.y);
}

TEST(Screens, ACloudLoadReplacesTheBestEvenWhenLower) {
    Screens t(900);
    t.gp().LoadDataActive(250);
    EXPECT_EQ(t.gp().scoring.BestScore, 250);
    EXPECT_EQ(t.StoredBest(), 250);
    for (eng::Node* label : {t.gp().scoring.UI_GameSave_Score, t.gp().scoring.txtBestScore,
                             t.gp().scoring.txtBestScore_Main_Layer})
        EXPECT_EQ(label->text->text, "250");
}

TEST(Screens, TheLeaderboardButtonHidesTheNewBestMarker) {
    Screens t;
    eng::Node* mark = t.gp().screens.UI_wood_bottom->find_child("new");
    mark->set_active(true);
    t.gp().OnShowBorad();
    EXPECT_FALSE(mark->active_self());
}

}  // namespace
}  // namespace tess
