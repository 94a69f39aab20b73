#pragma once
// The screens a screenshot shows, each reached the way a player reaches it: the start button, the
// bot's moves, the pause button, a game played out to its end, the back key.
#include <cstdint>
#include <string_view>

#include "app/options.h"
#include "engine/engine.h"
#include "game/build/scene_designer.h"
#include "seams/player_profile.h"

namespace tess {

// What the store holds before the scene is built: a returning player's best and last scores, set
// so each screen shows what it is for (a best the bot's game beats for "newbest", one it does not
// for "end").
void SeedStoreForScene(std::string_view scene, eng::PrefStore& prefs);

// The "cross" scene's cached catalogue: one sister game, whose picture the scene puts in the data
// folder as kCrossScenePicture + "_cross.png" before the scene is built.
inline constexpr const char* kCrossSceneCatalogue =
    "<cross><version value=\"1\"/><appinfor value=\"true\"><id "
    "value=\"com.tessaroo.quillmere\"/><image value=\"quillmere\"/></appinfor></cross>";
inline constexpr const char* kCrossScenePicture = "quillmere";

// A player profile with some history for the service screens: scores on several days, the first
// few achievements. Returns the time the scene takes as now.
std::int64_t SeedProfileForScene(eng::PlayerProfile& profile);

// A month of finished games in the profile, for the statistics panel.
void SeedStatisticsForScene(eng::PlayerProfile& profile);

// The scenes drawn with the desktop's house ads installed: the banner on the home screen and
// each full-screen format.
bool ShowsHouseAds(std::string_view scene);

// Drives a freshly built scene to `scene` and lets its animations settle. False when the screen
// never came up.
bool ReachScene(std::string_view scene, eng::Engine& engine, const SceneHandles& h,
                const Options& options);

}  // namespace tess
