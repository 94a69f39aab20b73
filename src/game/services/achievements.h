#pragma once
// The achievements, one table: what earns each, the marker that says it was reported from this
// installation, the preference key that keeps the marker, and the game services' id. The loader,
// the reports and the tests all read it.
#include <span>
#include <string_view>

#include "game/records/entity.h"

namespace eng {
class PrefStore;
}

namespace tess {

struct Achievement {
    int threshold;             // the final score that earns it; 0 for the first move
    int EntityState::*marker;  // an Entity marker: 0 not yet reported from here, 10 reported
    std::string_view key;
    const char* id;  // GPGSIds

    // The marker's value in the current scene.
    int& Marker() const { return Entity::state().*marker; }
};

// Every achievement: the first move, then the score achievements with their thresholds rising.
std::span<const Achievement> Achievements();
const Achievement& FirstMoveAchievement();
std::span<const Achievement> ScoreAchievements();

// Loads every marker from its key, in table order.
void LoadAchievementMarkers(eng::PrefStore& prefs);

}  // namespace tess
