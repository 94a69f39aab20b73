/*
 * Sets the statics that outlive a scene back to their starting values; the instance pointers are
 * only nulled here, and no controller is deleted.
 */
#include "game/build/process_state.h"

#include "game/rules/block.h"
#include "game/records/entity.h"
#include "game/records/game_data_manager.h"
#include "game/records/pref_keys.h"
#include "game/play/game_play.h"
#include "game/play/themes.h"
#include "game/services/ad_mob.h"
#include "game/services/ad_mob_banner.h"
#include "game/services/ad_mob_open.h"
#include "game/services/ad_mob_reward.h"
#include "game/services/cloud_save.h"
#include "game/services/cross_app.h"
#include "game/services/global.h"
#include "game/rules/block_tray_manager.h"

namespace tess {

void ResetProcessState() {
    Entity::Reset();
    GamePlay::instance = nullptr;
    // A static of the class, not of the instance: without this line the next scene would begin in
    // the mode last played.
    GamePlay::GamePlayMode = GameMode::classic;
    BlockManager::instance = nullptr;
    // BuildPiece reads its colour rows through this pointer whenever it is non-null, so one kept
    // from an earlier scene would pass that check.
    GameBlockColors::instance = nullptr;
    BlockTrayManager::instance = nullptr;
    GameDataManager::instance = nullptr;
    Global::instance = nullptr;
    AdMob::instance = nullptr;
    AdMob_Banner::instance = nullptr;
    AdMob_Open::instance = nullptr;
    AdMob_Reward::instance = nullptr;
    CGoogleplayGameServiceManager::instance = nullptr;
    CrossApp::instance = nullptr;
}

}  // namespace tess
