#pragma once
// Process-wide flags and the achievement markers. Every screen and service reads and writes
// these directly as Entity::IsSound and so on. Each start value is written once, in EntityState;
// Entity names each field of its one state, so a reset puts back every field there is.

namespace tess {

struct EntityState {
    bool continue_flag = true;
    int BestScoreCount = 0;
    bool IsGameEnd = false;
    bool IsRateUs = false;
    bool IsSound = true;
    bool IsPause = false;
    bool IsPlaying = false;
    bool IsQuitPop = false;
    bool IsSelectingReward = false;
    bool IsSavePop = false;
    bool IsStatsPop = false;
    int IsRateUsAble = 0;
    bool google_login_flag = true;
    bool admob_banner_flag = true;
    bool admob_InterstitialAd_flag = true;
    int admob_InterstitialAd_counter = 0;
    bool admob_rewardAd_flag = true;
    bool IsCross = true;

    // Achievement markers: 0 not yet reported from this installation, 10 reported.
    int Achievement_first_move = 0;
    int Achievement_100_points = 0;
    int Achievement_200_points = 0;
    int Achievement_300_points = 0;
    int Achievement_500_points = 0;
    int Achievement_1000_points = 0;
    int Achievement_2000_points = 0;
    int Achievement_3000_points = 0;
    int Achievement_5000_points = 0;
    int Achievement_10000_points = 0;
    int Achievement_20000_points = 0;
    int Achievement_30000_points = 0;
    int Achievement_50000_points = 0;
    int Achievement_100000_points = 0;
    int Achievement_200000_points = 0;
    int Achievement_300000_points = 0;
    int Achievement_500000_points = 0;
    int Achievement_1000000_points = 0;

    bool operator==(const EntityState&) const = default;
};

struct Entity {
    static inline EntityState state{};

    static constexpr bool& continue_flag = state.continue_flag;
    static constexpr int& BestScoreCount = state.BestScoreCount;
    static constexpr bool& IsGameEnd = state.IsGameEnd;
    static constexpr bool& IsRateUs = state.IsRateUs;
    static constexpr bool& IsSound = state.IsSound;
    static constexpr bool& IsPause = state.IsPause;
    static constexpr bool& IsPlaying = state.IsPlaying;
    static constexpr bool& IsQuitPop = state.IsQuitPop;
    static constexpr bool& IsSelectingReward = state.IsSelectingReward;
    static constexpr bool& IsSavePop = state.IsSavePop;
    static constexpr bool& IsStatsPop = state.IsStatsPop;
    static constexpr int& IsRateUsAble = state.IsRateUsAble;
    static constexpr bool& google_login_flag = state.google_login_flag;
    static constexpr bool& admob_banner_flag = state.admob_banner_flag;
    static constexpr bool& admob_InterstitialAd_flag = state.admob_InterstitialAd_flag;
    static constexpr int& admob_InterstitialAd_counter = state.admob_InterstitialAd_counter;
    static constexpr bool& admob_rewardAd_flag = state.admob_rewardAd_flag;
    static constexpr bool& IsCross = state.IsCross;

    static constexpr int& Achievement_first_move = state.Achievement_first_move;
    static constexpr int& Achievement_100_points = state.Achievement_100_points;
    static constexpr int& Achievement_200_points = state.Achievement_200_points;
    static constexpr int& Achievement_300_points = state.Achievement_300_points;
    static constexpr int& Achievement_500_points = state.Achievement_500_points;
    static constexpr int& Achievement_1000_points = state.Achievement_1000_points;
    static constexpr int& Achievement_2000_points = state.Achievement_2000_points;
    static constexpr int& Achievement_3000_points = state.Achievement_3000_points;
    static constexpr int& Achievement_5000_points = state.Achievement_5000_points;
    static constexpr int& Achievement_10000_points = state.Achievement_10000_points;
    static constexpr int& Achievement_20000_points = state.Achievement_20000_points;
    static constexpr int& Achievement_30000_points = state.Achievement_30000_points;
    static constexpr int& Achievement_50000_points = state.Achievement_50000_points;
    static constexpr int& Achievement_100000_points = state.Achievement_100000_points;
    static constexpr int& Achievement_200000_points = state.Achievement_200000_points;
    static constexpr int& Achievement_300000_points = state.Achievement_300000_points;
    static constexpr int& Achievement_500000_points = state.Achievement_500000_points;
    static constexpr int& Achievement_1000000_points = state.Achievement_1000000_points;

    // Back to the values a fresh process starts with (a new scene in tests, a new run).
    static void Reset() { state = EntityState{}; }
};

}  // namespace tess
