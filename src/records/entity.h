#pragma once
// Process-wide flags and the achievement markers. Every screen and service reads and writes
// these directly; they hold their start values once per process.
#include <array>
#include <string>

namespace eng {
class PrefStore;
}

namespace tess {

struct Entity {
    static inline bool continue_flag = true;
    static inline int BestScoreCount = 0;
    static inline bool IsGameEnd = false;
    static inline bool IsRateUs = false;
    static inline bool IsSound = true;
    static inline bool IsPause = false;
    static inline bool IsPlaying = false;
    static inline bool IsQuitPop = false;
    static inline bool IsSelectingReward = false;
    static inline bool IsSavePop = false;
    static inline int IsRateUsAble = 0;
    static inline bool google_login_flag = true;
    static inline bool admob_banner_flag = true;
    static inline bool admob_InterstitialAd_flag = true;
    static inline int admob_InterstitialAd_counter = 0;
    static inline bool admob_rewardAd_flag = true;
    static inline bool IsCross = true;

    // Achievement markers: 0 not yet reported from this installation, 10 reported.
    static inline int Achievement_first_move = 0;
    static inline int Achievement_100_points = 0;
    static inline int Achievement_200_points = 0;
    static inline int Achievement_300_points = 0;
    static inline int Achievement_500_points = 0;
    static inline int Achievement_1000_points = 0;
    static inline int Achievement_2000_points = 0;
    static inline int Achievement_3000_points = 0;
    static inline int Achievement_5000_points = 0;
    static inline int Achievement_10000_points = 0;
    static inline int Achievement_20000_points = 0;
    static inline int Achievement_30000_points = 0;
    static inline int Achievement_50000_points = 0;
    static inline int Achievement_100000_points = 0;
    static inline int Achievement_200000_points = 0;
    static inline int Achievement_300000_points = 0;
    static inline int Achievement_500000_points = 0;
    static inline int Achievement_1000000_points = 0;

    // Back to the values a fresh process starts with (a new scene in tests, a new run).
    static void Reset();
};

// One score achievement: its threshold, its marker and its preference key.
struct ScoreAchievement {
    int threshold;
    int* marker;
    const char* key;
};

// The seventeen score achievements, thresholds rising.
const std::array<ScoreAchievement, 17>& ScoreAchievements();

// Loads every marker from its key, in marker order: first move, then the thresholds rising.
void LoadAchievementMarkers(eng::PrefStore& prefs);
}  // namespace tess
