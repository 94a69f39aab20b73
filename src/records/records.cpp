/*
 * Turns game modes into preference key names and ties each score threshold to its marker in Entity
 * and its stored key. Loading and resetting both walk that one table, so a new row reaches both
 * once the array size is raised with it. The first-move marker has no threshold, so it stays
 * outside the table and gets its own line in each.
 */
#include <string>

#include "platform/log.h"
#include "platform/prefs.h"
#include "records/entity.h"
#include "records/pref_keys.h"

namespace tess {

// These words become part of stored keys: bomb gives "bestscore_bomb" and "lastscore_bomb".
// Changing one leaves scores saved under the old key unread.
std::string_view GameModeName(GameMode mode) {
    switch (mode) {
        case GameMode::classic:
            return "classic";
        case GameMode::plus:
            return "plus";
        case GameMode::bomb:
            return "bomb";
        case GameMode::hexa:
            return "hexa";
        case GameMode::timer:
            return "timer";
    }
    // A value outside the five modes, such as a bad cast, ends here and shares classic's keys.
    return "classic";
}

std::string PrefKeys::bestscore(GameMode mode) {
    return "bestscore_" + std::string(GameModeName(mode));
}
std::string PrefKeys::lastscore(GameMode mode) {
    return "lastscore_" + std::string(GameModeName(mode));
}

// The table is const but the markers it points to are not, so callers write Entity through it. A
// row removed without lowering 17 still compiles and leaves a null marker for the loops below to
// dereference.
const std::array<ScoreAchievement, 17>& ScoreAchievements() {
    static const std::array<ScoreAchievement, 17> table{{
        {100, &Entity::Achievement_100_points, "Achievement_100_points"},
        {200, &Entity::Achievement_200_points, "Achievement_200_points"},
        {300, &Entity::Achievement_300_points, "Achievement_300_points"},
        {500, &Entity::Achievement_500_points, "Achievement_500_points"},
        {1000, &Entity::Achievement_1000_points, "Achievement_1000_points"},
        {2000, &Entity::Achievement_2000_points, "Achievement_2000_points"},
        {3000, &Entity::Achievement_3000_points, "Achievement_3000_points"},
        {5000, &Entity::Achievement_5000_points, "Achievement_5000_points"},
        {10000, &Entity::Achievement_10000_points, "Achievement_10000_points"},
        {20000, &Entity::Achievement_20000_points, "Achievement_20000_points"},
        {30000, &Entity::Achievement_30000_points, "Achievement_30000_points"},
        {50000, &Entity::Achievement_50000_points, "Achievement_50000_points"},
        {100000, &Entity::Achievement_100000_points, "Achievement_100000_points"},
        {200000, &Entity::Achievement_200000_points, "Achievement_200000_points"},
        {300000, &Entity::Achievement_300000_points, "Achievement_300000_points"},
        {500000, &Entity::Achievement_500000_points, "Achievement_500000_points"},
        {1000000, &Entity::Achievement_1000000_points, "Achievement_1000000_points"},
    }};
    return table;
}

namespace {
// A key with no stored value reads as 0, not yet reported. An odd value such as 7 is logged and
// returned unchanged.
int LoadMarker(eng::PrefStore& prefs, std::string_view key) {
    int value = prefs.get_int(key, 0);
    // Anything but 0 stops the report, as it always has; an odd value is worth a line.
    if (value != 0 && value != 10)
        eng::log_warning("Achievement marker " + std::string(key) + " holds " +
                         std::to_string(value) + " (expected 0 or 10); treated as reported");
    return value;
}
}  // namespace

void LoadAchievementMarkers(eng::PrefStore& prefs) {
    Entity::Achievement_first_move = LoadMarker(prefs, PrefKeys::Achievement_first_move);
    for (const auto& a : ScoreAchievements())
        *a.marker = LoadMarker(prefs, a.key);
}

// Repeats the initialisers in entity.h by hand, so a changed default has to be changed in both
// places. Only memory is reset; stored markers return with the next LoadAchievementMarkers.
void Entity::Reset() {
    continue_flag = true;
    BestScoreCount = 0;
    IsGameEnd = false;
    IsRateUs = false;
    IsSound = true;
    IsPause = false;
    IsPlaying = false;
    IsQuitPop = false;
    IsSelectingReward = false;
    IsSavePop = false;
    IsRateUsAble = 0;
    google_login_flag = true;
    admob_banner_flag = true;
    admob_InterstitialAd_flag = true;
    admob_InterstitialAd_counter = 0;
    admob_rewardAd_flag = true;
    IsCross = true;
    Achievement_first_move = 0;
    for (const auto& a : ScoreAchievements())
        *a.marker = 0;
}

}  // namespace tess
