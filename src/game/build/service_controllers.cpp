#include <optional>

#include "game/build/screen_builders.h"
#include "game/layout/screen_layout.h"
#include "game/play/game_play.h"
#include "game/services/ad_mob.h"
#include "game/services/ad_mob_banner.h"
#include "game/services/ad_mob_open.h"
#include "game/services/ad_mob_reward.h"
#include "game/services/cloud_save.h"

namespace tess {

namespace {
constexpr NodeDef kServiceNodes[] = {
    {.name = "AdMob"},
    {.name = "AdMob_Banner"},
    {.name = "AdMob_Open"},
    {.name = "AdMob_Reward"},
    {.name = "CGoogleplayGameServiceManager"},
};
}  // namespace

void BuildServiceControllers(SceneBuild& build) {
    BuildNodes(build, kServiceNodes);
    build.node("AdMob").add<AdMob>();
    build.node("AdMob_Banner").add<AdMob_Banner>();
    build.node("AdMob_Open").add<AdMob_Open>();

    // The services reach the game controller only through what they are handed here, and
    // through its instance at the moment they call.
    build.node("AdMob_Reward").add<AdMob_Reward>().On_change_tray_blocks = [] {
        if (GamePlay::instance) GamePlay::instance->On_change_tray_blocks();
    };
    auto& cloud = build.node("CGoogleplayGameServiceManager").add<CGoogleplayGameServiceManager>();
    cloud.gamePlay.BestScore = []() -> std::optional<int> {
        if (!GamePlay::instance) return std::nullopt;
        return GamePlay::instance->scoring.BestScore;
    };
    cloud.gamePlay.LoadDataActive = [](int score) {
        if (GamePlay::instance) GamePlay::instance->LoadDataActive(score);
    };
    cloud.gamePlay.CloseGameSavePop = [] {
        if (GamePlay::instance) GamePlay::instance->CloseGameSavePop();
    };
    cloud.gamePlay.UI_GameSave_Score = &build.node("UI_GameSave_Score");
    cloud.gamePlay.UI_WC_best = &build.node("UI_WC_best");
    cloud.gamePlay.bestPlateHomeY = Layout::kScreens.WC_best.home.y;
    cloud.gamePlay.bestPlateHomeScale = Layout::kScreens.WC_best.home.scale;
    cloud.POP_saving = &build.node("POP_saving");
    cloud.POP_loading = &build.node("POP_loading");
    // The popup's label shows the local best from the home screen's set-up on; a read at
    // launch would land before or after that at random, and would sign in and put the loading
    // overlay over the intro (or a toast, offline) before the player asked for anything.
    cloud.StartLoad = false;
}

}  // namespace tess
