#include "services/global.h"

#include "records/entity.h"
#include "records/pref_keys.h"
#include "services/gpgs_ids.h"

namespace tess {

const char* GPGSIds::ScoreAchievementId(int threshold) {
    switch (threshold) {
        case 100:
            return achievement_100_points;
        case 200:
            return achievement_200_points;
        case 300:
            return achievement_300_points;
        case 500:
            return achievement_500_points;
        case 1000:
            return achievement_1000_points;
        case 2000:
            return achievement_2000_points;
        case 3000:
            return achievement_3000_points;
        case 5000:
            return achievement_5000_points;
        case 10000:
            return achievement_10000_points;
        case 20000:
            return achievement_20000_points;
        case 30000:
            return achievement_30000_points;
        case 50000:
            return achievement_50000_points;
        case 100000:
            return achievement_100000_points;
        case 200000:
            return achievement_200000_points;
        case 300000:
            return achievement_300000_points;
        case 500000:
            return achievement_500000_points;
        case 1000000:
            return achievement_1000000_points;
        default:
            return nullptr;
    }
}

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
    if (Entity::Achievement_first_move != 0) return;  // reported from this installation already
    engine().seams().game_services().report_progress(GPGSIds::achievement_first_move, 100.0);
    Entity::Achievement_first_move = 10;
    engine().seams().prefs().set_int(PrefKeys::Achievement_first_move, 10);
    eng::log_info("Achievement_first_move");
}

void Global::RecordAchievement(int score) {
    for (const auto& a : ScoreAchievements()) {
        if (score < a.threshold) return;
        if (*a.marker != 0) continue;
        engine().seams().game_services().report_progress(GPGSIds::ScoreAchievementId(a.threshold),
                                                         100.0);
        *a.marker = 10;
        engine().seams().prefs().set_int(a.key, 10);
    }
}

}  // namespace tess
