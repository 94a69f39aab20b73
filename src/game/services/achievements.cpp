/*
 * Keeps one fixed table tying each achievement's threshold to its marker in the game state, its
 * preference key and its service id. The accessors hand out views of that table, and
 * LoadAchievementMarkers copies the stored markers into the game state, so it has to run before a
 * marker is relied on.
 */
#include "game/services/achievements.h"

#include <array>
#include <string>

#include "engine/log.h"
#include "game/records/entity.h"
#include "game/records/pref_keys.h"
#include "game/services/gpgs_ids.h"
#include "seams/prefs.h"

namespace tess {

namespace {
namespace ids = GPGSIds;
using E = EntityState;

// The order matters: entry 0 must stay the first move, since the accessors below pick it out by
// position and take the rest as score thresholds. The size is written by hand, so a new row needs
// it raised; too large a size would compile and could leave blank entries at the end, which the
// loops would still visit.
constexpr std::array<Achievement, 18> kAchievements{{
    {0, &E::Achievement_first_move, PrefKeys::Achievement_first_move, ids::achievement_first_move},
    {100, &E::Achievement_100_points, "Achievement_100_points", ids::achievement_100_points},
    {200, &E::Achievement_200_points, "Achievement_200_points", ids::achievement_200_points},
    {300, &E::Achievement_300_points, "Achievement_300_points", ids::achievement_300_points},
    {500, &E::Achievement_500_points, "Achievement_500_points", ids::achievement_500_points},
    {1000, &E::Achievement_1000_points, "Achievement_1000_points", ids::achievement_1000_points},
    {2000, &E::Achievement_2000_points, "Achievement_2000_points", ids::achievement_2000_points},
    {3000, &E::Achievement_3000_points, "Achievement_3000_points", ids::achievement_3000_points},
    {5000, &E::Achievement_5000_points, "Achievement_5000_points", ids::achievement_5000_points},
    {10000, &E::Achievement_10000_points, "Achievement_10000_points",
     ids::achievement_10000_points},
    {20000, &E::Achievement_20000_points, "Achievement_20000_points",
     ids::achievement_20000_points},
    {30000, &E::Achievement_30000_points, "Achievement_30000_points",
     ids::achievement_30000_points},
    {50000, &E::Achievement_50000_points, "Achievement_50000_points",
     ids::achievement_50000_points},
    {100000, &E::Achievement_100000_points, "Achievement_100000_points",
     ids::achievement_100000_points},
    {200000, &E::Achievement_200000_points, "Achievement_200000_points",
     ids::achievement_200000_points},
    {300000, &E::Achievement_300000_points, "Achievement_300000_points",
     ids::achievement_300000_points},
    {500000, &E::Achievement_500000_points, "Achievement_500000_points",
     ids::achievement_500000_points},
    {1000000, &E::Achievement_1000000_points, "Achievement_1000000_points",
     ids::achievement_1000000_points},
}};

// A key not stored yet reads as 0, not reported. An odd value is logged but returned unchanged: 7
// stays 7 and is not turned into 10.
int LoadMarker(eng::PrefStore& prefs, std::string_view key) {
    int value = prefs.get_int(key, 0);
    // Anything but 0 stops the report, as it always has; an odd value is worth a line.
    if (value != 0 && value != 10)
        eng::log_warning("Achievement marker " + std::string(key) + " holds " +
                         std::to_string(value) + " (expected 0 or 10); treated as reported");
    return value;
}
}  // namespace

std::span<const Achievement> Achievements() {
    return kAchievements;
}

const Achievement& FirstMoveAchievement() {
    return kAchievements[0];
}

// Skips entry 0, whose threshold of 0 would be met by any score. The view points into the static
// table, so it stays valid for the whole run.
std::span<const Achievement> ScoreAchievements() {
    return Achievements().subspan(1);
}

// Overwrites each marker in the game state, so one set there but not stored goes back to 0. The
// table itself is constant; an entry only says which field of the state to write.
void LoadAchievementMarkers(eng::PrefStore& prefs) {
    for (const Achievement& a : Achievements())
        a.Marker() = LoadMarker(prefs, a.key);
}

}  // namespace tess
