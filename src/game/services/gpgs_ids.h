/*
 * Names the leaderboard and achievement ids as compile-time strings, which the game services calls
 * take unchanged. The score leaderboard's id is used by Global::RecordBoard; an achievement's id
 * is what a progress report must carry.
 */
#pragma once
// Identifiers the game services console issued for this game (configuration).
namespace tess::GPGSIds {
inline constexpr const char* leaderboard_best_score = "CgkIqf7ts5sbEAIQAQ";
inline constexpr const char* achievement_first_move = "CgkIqf7ts5sbEAIQAg";
// The number of points stands only in the constant's name. The strings differ just in their last
// two characters and share one type, so a swapped pair compiles without complaint and would credit
// the wrong achievement.
inline constexpr const char* achievement_100_points = "CgkIqf7ts5sbEAIQAw";
inline constexpr const char* achievement_200_points = "CgkIqf7ts5sbEAIQBA";
inline constexpr const char* achievement_300_points = "CgkIqf7ts5sbEAIQBQ";
inline constexpr const char* achievement_500_points = "CgkIqf7ts5sbEAIQBg";
inline constexpr const char* achievement_1000_points = "CgkIqf7ts5sbEAIQBw";
inline constexpr const char* achievement_2000_points = "CgkIqf7ts5sbEAIQCA";
inline constexpr const char* achievement_3000_points = "CgkIqf7ts5sbEAIQCQ";
inline constexpr const char* achievement_5000_points = "CgkIqf7ts5sbEAIQCg";
inline constexpr const char* achievement_10000_points = "CgkIqf7ts5sbEAIQCw";
inline constexpr const char* achievement_20000_points = "CgkIqf7ts5sbEAIQDA";
inline constexpr const char* achievement_30000_points = "CgkIqf7ts5sbEAIQDQ";
inline constexpr const char* achievement_50000_points = "CgkIqf7ts5sbEAIQDg";
inline constexpr const char* achievement_100000_points = "CgkIqf7ts5sbEAIQDw";
inline constexpr const char* achievement_200000_points = "CgkIqf7ts5sbEAIQEA";
inline constexpr const char* achievement_300000_points = "CgkIqf7ts5sbEAIQEQ";
inline constexpr const char* achievement_500000_points = "CgkIqf7ts5sbEAIQEg";
inline constexpr const char* achievement_1000000_points = "CgkIqf7ts5sbEAIQEw";
}  // namespace tess::GPGSIds
