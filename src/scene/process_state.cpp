/*
 * Puts static state back to its start by plain assignment: the Entity values through their own
 * reset, the game mode to classic and the registered instance pointers to null. The pointers are
 * only cleared and nothing they point at is deleted here, so the controllers' lifetime stays with
 * whatever owns them.
 */
#include "scene/process_state.h"

#include "board/block.h"
#include "records/entity.h"
#include "records/game_data_manager.h"
#include "records/pref_keys.h"
#include "screens/game_play.h"
#include "screens/themes.h"
#include "services/ad_mob.h"
#include "services/ad_mob_banner.h"
#include "services/ad_mob_open.h"
#include "services/ad_mob_reward.h"
#include "services/cloud_save.h"
#include "services/cross_app.h"
#include "services/global.h"
#include "tray/block_tray_manager.h"

namespace tess {

void ResetProcessState() {
    Entity::Reset();
    GamePlay::instance = nullptr;
    GamePlay::GamePlayMode = GameMode::classic;
    BlockManager::instance = nullptr;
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
