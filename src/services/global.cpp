/*
 * Passes sign-in, scores and achievements on to the game services. start() activates those
 * services before it signs in, and the results of sign-in and score reports are ignored. Reporting
 * an achievement sets its marker in memory and in the prefs, and a non-zero marker keeps it from
 * being reported again.
 */
#include "services/global.h"

#include "services/achievements.h"
#include "services/gpgs_ids.h"

namespace tess {

void Global::start() {
    engine().target_frame_rate = 60;
    engine().seams().game_services().activate();
    ConneterGoogle();
}

void Global::ConneterGoogle() {
    engine().seams().game_services().authenticate([](bool) {});
}

void Global::RecordBoard(std::int64_t score) {
    engine().seams().game_services().report_score(score, GPGSIds::leaderboard_best_score,
                                                  [](bool) {});
}

void Global::RecordFirstAchievement() {
    const Achievement& a = FirstMoveAchievement();
    if (*a.marker != 0) return;  // reported from this installation already
    engine().seams().game_services().report_progress(a.id, 100.0);
    *a.marker = 10;
    engine().seams().prefs().set_int(a.key, 10);
    eng::log_info("Achievement_first_move");
}

void Global::RecordAchievement(int score) {
    for (const auto& a : ScoreAchievements()) {
        // Returning instead of skipping relies on thresholds in ascending order.
        if (score < a.threshold) return;
        if (*a.marker != 0) continue;
        engine().seams().game_services().report_progress(a.id, 100.0);
        *a.marker = 10;
        engine().seams().prefs().set_int(a.key, 10);
    }
}

}  // namespace tess
