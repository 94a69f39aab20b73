/*
 * Creates the nodes of the ad and cloud-save controllers, attaches each controller to its node and
 * fills in the hooks they call. A hook reads GamePlay::instance on each call and holds no pointer,
 * so it can be set before the game controller wakes and does nothing after that is destroyed.
 */
#include <optional>

#include "scene/screen_builders.h"
#include "screens/game_play.h"
#include "services/ad_mob.h"
#include "services/ad_mob_banner.h"
#include "services/ad_mob_reward.h"
#include "services/cloud_save.h"

namespace tess {

namespace {
constexpr NodeDef kServiceNodes[] = {
    {.name = "AdMob"},
    {.name = "AdMob_Banner"},
    {.name = "AdMob_Reward"},
    {.name = "CGoogleplayGameServiceManager"},
};
}  // namespace

void BuildServiceControllers(SceneBuild& build) {
    BuildNodes(build, kServiceNodes);
    build.node("AdMob").add<AdMob>();
    build.node("AdMob_Banner").add<AdMob_Banner>();

    // The services reach the game controller only through what they are handed here, and
    // through its instance at the moment they call.
    build.node("AdMob_Reward").add<AdMob_Reward>().On_change_tray_blocks = [] {
        if (GamePlay::instance) GamePlay::instance->On_change_tray_blocks();
    };
    auto& cloud = build.node("CGoogleplayGameServiceManager").add<CGoogleplayGameServiceManager>();
    // An empty answer means there is no game controller, which a best score of 0 could not tell
    // apart.
    cloud.gamePlay.BestScore = []() -> std::optional<int> {
        if (!GamePlay::instance) return std::nullopt;
        return GamePlay::instance->BestScore;
    };
    cloud.gamePlay.LoadDataActive = [](int score) {
        if (GamePlay::instance) GamePlay::instance->LoadDataActive(score);
    };
    cloud.gamePlay.CloseGameSavePop = [] {
        if (GamePlay::instance) GamePlay::instance->CloseGameSavePop();
    };
    // Unlike the hooks, this address is taken once, here at build time.
    cloud.gamePlay.UI_GameSave_Score = &build.node("UI_GameSave_Score");
}

}  // namespace tess
