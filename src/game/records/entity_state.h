#pragma once
// The flags and achievement markers behind Entity, with their start values. Each start value is
// written once, here; a scene's context holds one of these, so a new scene starts from them.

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
    bool IsNewGamePop = false;  // asked whether to give up the waiting game for a new one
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

}  // namespace tess
