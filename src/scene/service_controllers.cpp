#include "scene/service_controllers.h"

#include <optional>

#include "screens/game_play.h"
#include "services/ad_mob.h"
#include "services/ad_mob_banner.h"
#include "services/ad_mob_reward.h"
#include "services/cloud_save.h"

namespace tess {

void BuildServiceControllers(eng::Node& canvas, const GamePlay& gp) {
    canvas.add_child("AdMob").add<AdMob>();
    canvas.add_child("AdMob_Banner").add<AdMob_Banner>();

    // The services reach the game controller only through what they are handed here, and
    // through its instance at the moment they call.
    canvas.add_child("AdMob_Reward").add<AdMob_Reward>().On_change_tray_blocks = [] {
        if (GamePlay::instance) GamePlay::instance->On_change_tray_blocks();
    };
    auto& cloud =
        canvas.add_child("CGoogleplayGameServiceManager").add<CGoogleplayGameServiceManager>();
    cloud.gamePlay.BestScore = []() -> std::optional<int> {
        if (!GamePlay::instance) return std::nullopt;
        return GamePlay::instance->BestScore;
    };
    cloud.gamePlay.LoadDataActive = [](int score) {
        if (GamePlay::instance) GamePlay::instance->LoadDataActive(score);
    };
    cloud.gamePlay.UI_GameSave_Score = gp.UI_GameSave_Score;
}

}  // namespace tess
