/*
 * Gives the values of EntityState short global names without storing anything itself. Each name is
 * an empty ContextValue whose reads and writes look up the current scene's GameContext and go to
 * the matching field there, so the same name reaches other storage once another scene is current.
 * Using one before a scene has its context creates a default context, after which
 * GameContext::Attach asserts; the program therefore attaches first.
 */
#pragma once
// The game's flags and the achievement markers. Every screen and service reads and writes these
// as Entity::IsSound and so on; they live in the current scene's context (game_context.h), so each
// scene starts from the start values in EntityState and keeps its own.
#include "game/records/entity_state.h"
#include "game/records/game_context.h"

namespace tess {

// A new flag needs a field with its start value in EntityState and a line here. The members are
// const, yet assignable, since the value written lies in the context. Copying one with auto copies
// the accessor, not the value: it goes on following the current scene.
struct Entity {
    // The current scene's values, all of them.
    static EntityState& state() { return GameContext::current().entity; }

    static constexpr ContextValue<&EntityState::continue_flag> continue_flag{};
    // Plain assignment and ++ work on the numbers here; += does not, as the language applies no
    // conversion to its left side.
    static constexpr ContextValue<&EntityState::BestScoreCount> BestScoreCount{};
    static constexpr ContextValue<&EntityState::IsGameEnd> IsGameEnd{};
    static constexpr ContextValue<&EntityState::IsRateUs> IsRateUs{};
    static constexpr ContextValue<&EntityState::IsSound> IsSound{};
    static constexpr ContextValue<&EntityState::IsPause> IsPause{};
    static constexpr ContextValue<&EntityState::IsPlaying> IsPlaying{};
    static constexpr ContextValue<&EntityState::IsQuitPop> IsQuitPop{};
    static constexpr ContextValue<&EntityState::IsSelectingReward> IsSelectingReward{};
    static constexpr ContextValue<&EntityState::IsSavePop> IsSavePop{};
    // Set just before the statistics popup opens and cleared as its closing begins, so it is
    // already false while the closing still runs.
    static constexpr ContextValue<&EntityState::IsStatsPop> IsStatsPop{};
    static constexpr ContextValue<&EntityState::IsNewGamePop> IsNewGamePop{};
    // An int starting at 0, unlike the bool flags around it.
    static constexpr ContextValue<&EntityState::IsRateUsAble> IsRateUsAble{};
    static constexpr ContextValue<&EntityState::google_login_flag> google_login_flag{};
    static constexpr ContextValue<&EntityState::admob_banner_flag> admob_banner_flag{};
    static constexpr ContextValue<&EntityState::admob_InterstitialAd_flag>
        admob_InterstitialAd_flag{};
    static constexpr ContextValue<&EntityState::admob_InterstitialAd_counter>
        admob_InterstitialAd_counter{};
    static constexpr ContextValue<&EntityState::admob_rewardAd_flag> admob_rewardAd_flag{};
    static constexpr ContextValue<&EntityState::IsCross> IsCross{};

    // The markers are ints with the two values 0 and 10. Assigning true would store 1, which is
    // neither.
    static constexpr ContextValue<&EntityState::Achievement_first_move> Achievement_first_move{};
    static constexpr ContextValue<&EntityState::Achievement_100_points> Achievement_100_points{};
    static constexpr ContextValue<&EntityState::Achievement_200_points> Achievement_200_points{};
    static constexpr ContextValue<&EntityState::Achievement_300_points> Achievement_300_points{};
    static constexpr ContextValue<&EntityState::Achievement_500_points> Achievement_500_points{};
    static constexpr ContextValue<&EntityState::Achievement_1000_points> Achievement_1000_points{};
    static constexpr ContextValue<&EntityState::Achievement_2000_points> Achievement_2000_points{};
    static constexpr ContextValue<&EntityState::Achievement_3000_points> Achievement_3000_points{};
    static constexpr ContextValue<&EntityState::Achievement_5000_points> Achievement_5000_points{};
    static constexpr ContextValue<&EntityState::Achievement_10000_points>
        Achievement_10000_points{};
    static constexpr ContextValue<&EntityState::Achievement_20000_points>
        Achievement_20000_points{};
    static constexpr ContextValue<&EntityState::Achievement_30000_points>
        Achievement_30000_points{};
    static constexpr ContextValue<&EntityState::Achievement_50000_points>
        Achievement_50000_points{};
    static constexpr ContextValue<&EntityState::Achievement_100000_points>
        Achievement_100000_points{};
    static constexpr ContextValue<&EntityState::Achievement_200000_points>
        Achievement_200000_points{};
    static constexpr ContextValue<&EntityState::Achievement_300000_points>
        Achievement_300000_points{};
    static constexpr ContextValue<&EntityState::Achievement_500000_points>
        Achievement_500000_points{};
    static constexpr ContextValue<&EntityState::Achievement_1000000_points>
        Achievement_1000000_points{};
};

}  // namespace tess
