#include "app/screenshot_scenes.h"

#include <memory>

#include "bot/autoplay.h"
#include "engine/behaviour.h"
#include "game/play/game_play.h"
#include "game/records/entity.h"
#include "game/records/pref_keys.h"
#include "game/services/ad_mob.h"
#include "game/services/ad_mob_reward.h"
#include "game/services/cross_app.h"
#include "game/services/gpgs_ids.h"
#include "host/desktop/house_ads.h"
#include "seams/saved_games.h"

namespace tess {

namespace {
constexpr double kDt = 1.0 / 60.0;
// The best of a returning player: above what the bot scores in one game on the usual seeds.
constexpr int kReturningBest = 1860;
constexpr int kReturningLatest = 1240;
// A best the bot's first game beats.
constexpr int kLowBest = 60;
// Moves played before the pause button, so the dimmed board has something on it.
constexpr int kMovesBeforePause = 10;

struct Run {
    eng::Engine& engine;
    const SceneHandles& h;
    Autoplayer bot;

    GamePlay& gp() const { return *h.gamePlay; }

    template <class F>
    bool StepUntil(F done, double max_seconds) {
        for (double t = 0; t < max_seconds; t += kDt) {
            if (done()) return true;
            engine.step(kDt);
        }
        return done();
    }
    // Until nothing moves: no tween, no routine due, no input waiting.
    bool Settle(double max_seconds = 10) {
        return StepUntil([&] { return !engine.animating(); }, max_seconds);
    }
    void StepSeconds(double seconds) {
        StepUntil([] { return false; }, seconds);
    }

    bool Moves(int count) {
        for (int i = 0; i < count && !bot.GameOver(); ++i) {
            auto move = bot.Choose();
            if (!move || !bot.Perform(*move)) return false;
            bot.WaitUntilReady();
        }
        return true;
    }
    // Plays until the out-of-moves test ends the game, then waits for the continue offer.
    bool UntilTheOffer() {
        if (!bot.StartGame()) return false;
        bot.WaitUntilReady();
        while (!bot.GameOver())
            if (!Moves(1)) break;
        if (!StepUntil([&] { return gp().gameOver.UI_GameOver_All_Btn->active_in_hierarchy(); }, 5))
            return false;
        return Settle();
    }
};
}  // namespace

void SeedStoreForScene(std::string_view scene, eng::PrefStore& prefs) {
    if (scene == "first") return;  // a fresh installation: nothing played yet
    const bool low = scene == "newbest";
    prefs.set_int(PrefKeys::bestscore(GameMode::classic), low ? kLowBest : kReturningBest);
    prefs.set_int(PrefKeys::latest, low ? kLowBest : kReturningLatest);
    // Asked before and accepted: no rate-us popup takes the place of a start.
    prefs.set_int(PrefKeys::rateus, 10);
    if (scene == "cross") prefs.set_string(PrefKeys::CrossData, kCrossSceneCatalogue);
}

std::int64_t SeedProfileForScene(eng::PlayerProfile& profile) {
    constexpr std::int64_t kNow = 1797465600;  // 2026-12-18, noon
    constexpr std::int64_t kDay = 86400;
    const struct {
        int score;
        int days_ago;
    } games[] = {{250, 30}, {455, 26}, {720, 21}, {980, 17}, {1240, 9},
                 {1860, 4}, {1105, 2}, {640, 1},  {1520, 0}};
    for (const auto& g : games)
        profile.add_score(GPGSIds::leaderboard_best_score, {g.score, kNow - g.days_ago * kDay});
    const struct {
        const char* id;
        int days_ago;
    } unlocks[] = {{GPGSIds::achievement_first_move, 30}, {GPGSIds::achievement_100_points, 30},
                   {GPGSIds::achievement_200_points, 30}, {GPGSIds::achievement_300_points, 26},
                   {GPGSIds::achievement_500_points, 21}, {GPGSIds::achievement_1000_points, 9}};
    for (const auto& u : unlocks)
        profile.unlock(u.id, kNow - u.days_ago * kDay);
    return kNow;
}

void SeedStatisticsForScene(eng::PlayerProfile& profile) {
    constexpr std::int64_t kNow = 1797465600;  // 2026-12-18, noon
    constexpr std::int64_t kDay = 86400;
    // A month of evenings: mostly classic games, a few of the plus mode, scores climbing.
    const struct {
        int score, moves, lines, most;
        const char* mode;
    } games[] = {
        {250, 41, 14, 2, "classic"},    {455, 70, 27, 3, "classic"},
        {320, 52, 19, 2, "plus"},       {720, 109, 43, 3, "classic"},
        {610, 92, 36, 3, "classic"},    {980, 141, 58, 4, "classic"},
        {540, 83, 31, 2, "plus"},       {1240, 176, 74, 4, "classic"},
        {830, 122, 49, 3, "classic"},   {690, 101, 41, 3, "classic"},
        {1860, 251, 109, 5, "classic"}, {1105, 160, 66, 4, "classic"},
        {470, 73, 28, 2, "plus"},       {940, 137, 56, 3, "classic"},
        {640, 96, 38, 3, "classic"},    {1320, 187, 78, 4, "classic"},
        {780, 115, 46, 3, "classic"},   {1010, 146, 60, 4, "plus"},
        {1180, 168, 70, 4, "classic"},  {860, 126, 51, 3, "classic"},
        {1520, 213, 90, 5, "classic"},  {1395, 196, 83, 4, "classic"},
    };
    const std::int64_t n = static_cast<std::int64_t>(std::size(games));
    for (std::int64_t i = 0; i < n; ++i) {
        const auto& g = games[i];
        profile.add_game({.mode = g.mode,
                          .score = g.score,
                          .moves = g.moves,
                          .lines = g.lines,
                          .most_lines = g.most,
                          .when = kNow - (n - 1 - i) * kDay * 3 / 2});
    }
}

namespace {
// Keeps the app-open ad the scene shows for as long as the scene lives.
struct HeldAppOpen final : eng::Behaviour {
    std::unique_ptr<eng::AppOpenAd> ad;
};

constexpr double kAdRoundTrip = eng::DesktopAdClient::kMaxLoad + 0.2;

bool ReachAd(std::string_view scene, eng::Engine& engine, Run& run) {
    run.StepSeconds(kAdRoundTrip);  // the start-up loads land
    if (scene == "interstitial") {
        if (!AdMob::instance) return false;
        AdMob::instance->ShowAd();
        run.StepSeconds(eng::DesktopAdClient::kCloseDelay + 0.3);  // the close control awake
    } else if (scene == "rewarded") {
        if (!AdMob_Reward::instance) return false;
        AdMob_Reward::instance->show_rewardAd(0);
        run.StepSeconds(2.1);  // the countdown under way
    } else {
        auto& held = engine.scene().create("HeldAppOpen").add<HeldAppOpen>();
        seams().ads().load_app_open(
            "screenshot-app-open", eng::ScreenOrientation::portrait,
            [&held](std::unique_ptr<eng::AppOpenAd> ad, std::optional<eng::AdError>) {
                held.ad = std::move(ad);
                if (held.ad) held.ad->show();
            });
        run.StepSeconds(kAdRoundTrip + eng::DesktopAdClient::kCloseDelay + 0.3);
    }
    return engine.scene().find(eng::DesktopAdClient::kScreenName) != nullptr;
}
}  // namespace

bool ShowsHouseAds(std::string_view scene) {
    return scene == "home" || scene == "first" || scene == "interstitial" || scene == "rewarded" ||
           scene == "appopen";
}

namespace {
// A few moves in, the first of the bot's moves that completes a line made by key: the piece
// picked by its number and walked over its cell with the arrows, still in hand, so the line
// glows under it.
bool ReachKeys(Run& run) {
    if (!run.bot.StartGame()) return false;
    run.bot.WaitUntilReady();
    run.Moves(kMovesBeforePause);
    auto move = run.bot.Choose();
    for (int i = 0; i < kMovesBeforePause && move && move->lines == 0; ++i) {
        if (!run.Moves(1) || run.bot.GameOver()) break;
        move = run.bot.Choose();
    }
    if (!move) return false;
    GamePlay& gp = run.gp();
    eng::Input& in = run.engine.input();
    auto key = [&](eng::Key k) {
        in.key_down(k);
        run.engine.step(kDt);
    };
    key(static_cast<eng::Key>(static_cast<int>(eng::Key::slot1) + move->slot));
    for (int guard = 0; guard < 16 && gp.KeyHolding() && gp.hand.KeyRow != move->row; ++guard)
        key(gp.hand.KeyRow < move->row ? eng::Key::down : eng::Key::up);
    for (int guard = 0; guard < 16 && gp.KeyHolding() && gp.hand.KeyColumn != move->column; ++guard)
        key(gp.hand.KeyColumn < move->column ? eng::Key::right : eng::Key::left);
    return run.Settle() && gp.KeyHolding() && gp.hand.KeyRow == move->row &&
           gp.hand.KeyColumn == move->column;
}
}  // namespace

bool ReachScene(std::string_view scene, eng::Engine& engine, const SceneHandles& h,
                const Options& options) {
    Run run{engine, h, Autoplayer(engine, h, kDt)};
    GamePlay& gp = run.gp();
    // The home screen is set up a tenth of a second in, and its plates come in.
    run.StepSeconds(0.2);
    if (!run.Settle()) return false;
    if (options.theme) gp.SetTheme(*options.theme == Theme::dark);

    if (scene == "home" || scene == "first") {
        run.StepSeconds(kAdRoundTrip);  // the banner's load lands
        return !Entity::IsPlaying;
    }
    if (scene == "interstitial" || scene == "rewarded" || scene == "appopen")
        return ReachAd(scene, engine, run);
    if (scene == "cross") {
        // The home screen's check found the cached picture and put the popup up.
        return CrossApp::instance && CrossApp::instance->Pop &&
               CrossApp::instance->Pop->active_self();
    }
    if (scene == "rateus") {
        // The start button's way in once a player has beaten their best twice.
        gp.OpenRateUsPop();
        return run.Settle() && Entity::IsRateUs;
    }
    if (scene == "quit") {
        engine.input().back_key();
        return run.Settle() && Entity::IsQuitPop;
    }
    if (scene == "save") {
        const eng::Node* cloud = gp.screens.UI_wood_bottom->find_child("btn_cloud");
        return cloud && run.bot.Press(*cloud) && run.Settle() && Entity::IsSavePop;
    }
    if (scene == "stats") {
        const eng::Node* stats = gp.screens.UI_wood_bottom->find_child("btn_stats");
        return stats && run.bot.Press(*stats) && run.Settle() && Entity::IsStatsPop;
    }
    if (scene == "saving") {
        const eng::Node* cloud = gp.screens.UI_wood_bottom->find_child("btn_cloud");
        if (!cloud || !run.bot.Press(*cloud) || !run.Settle() || !Entity::IsSavePop) return false;
        seams().saved_games.install(std::make_unique<eng::UnansweredSavedGames>());
        const eng::Node* layer = gp.popups.UI_pop_gamesave->find_child("in_layer");
        const eng::Node* save = layer ? layer->find_child("btn_save") : nullptr;
        if (!save || !run.bot.Press(*save)) return false;
        // The popup has begun to go and the wheel to turn.
        run.StepSeconds(0.1);
        const eng::Node* overlay = engine.scene().find("POP_saving");
        return overlay && overlay->active_self();
    }
    if (scene == "leaderboard" || scene == "achievements" || scene == "toast") {
        // The home screen's buttons; offline, the leaderboard's shows the network toast.
        const bool board = scene != "achievements";
        const eng::Node* button =
            gp.screens.UI_wood_bottom->find_child(board ? "btn_leaderboard" : "btn_achievements");
        if (!button || !run.bot.Press(*button)) return false;
        if (scene == "toast") {
            run.StepSeconds(0.5);  // the post, then the fade in
            const eng::Node* toast = engine.scene().find("DesktopToast");
            return toast && toast->active_in_hierarchy();
        }
        return run.Settle() && engine.scene().find("ServiceScreen");
    }
    if (scene == "play" || scene == "pause") {
        if (!run.bot.StartGame()) return false;
        run.bot.WaitUntilReady();
        if (scene == "pause") {
            run.Moves(kMovesBeforePause);
            return run.bot.Press(*gp.screens.UI_Button_puase) && run.Settle() && Entity::IsPause;
        }
        run.Moves(options.autoplay_moves.value_or(0));
        if (options.hold && !run.bot.GameOver())
            if (auto move = run.bot.Choose()) run.bot.Hold(*move);
        return Entity::IsPlaying;
    }
    if (scene == "keys") return ReachKeys(run);
    if (scene == "focus") {
        // Tab's first stop on the home screen, then the start button beside it.
        engine.input().key_down(eng::Key::tab);
        engine.input().key_down(eng::Key::tab);
        return run.Settle() && engine.input().focus().focused(engine.scene());
    }
    if (scene == "resume" || scene == "newgame") {
        // A game left through the pause screen's home button waits in the start button's place;
        // its new game's pill asks before giving it up.
        if (!run.bot.StartGame()) return false;
        run.bot.WaitUntilReady();
        run.Moves(kMovesBeforePause);
        if (!run.bot.Press(*gp.screens.UI_Button_puase) || !run.Settle()) return false;
        const eng::Node* home = engine.scene().find("btn_home");
        if (!home || !run.bot.Press(*home) || !run.Settle() ||
            !gp.screens.UI_Button_resume->active_in_hierarchy())
            return false;
        if (scene == "resume") return true;
        return run.bot.Press(*gp.screens.UI_Button_new_game) && run.Settle() &&
               Entity::IsNewGamePop;
    }
    if (scene == "continue") return run.UntilTheOffer();
    if (scene == "newbest") {
        if (!run.UntilTheOffer() || !run.bot.Press(*gp.gameOver.UI_GameOver_All_Btn)) return false;
        // The burst shows for 1.9 s; the offer has closed 0.6 s in.
        return run.Settle() && gp.gameOver.UI_Best_Effect->active_in_hierarchy();
    }
    if (scene == "end") {
        run.bot.PlayGame();
        return run.bot.AtEndScreen() && run.Settle();
    }
    return false;
}

}  // namespace tess
