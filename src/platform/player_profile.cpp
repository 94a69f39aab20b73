/*
 * Validates and orders the local scores and achievements, and keeps them in memory. add_score()
 * appends without checking or sorting; best_scores() ranks a copy when asked, so the stored list
 * stays in posting order. The valid_ checks and profile_date() stand apart from the class, which
 * calls none of them.
 */
#include "platform/player_profile.h"

#include <algorithm>
#include <ctime>

namespace eng {

bool valid_profile_time(std::int64_t when) {
    return when >= 0 && when < kLatestProfileTime;
}

bool valid_profile_score(std::int64_t score) {
    return score >= 0;
}

bool valid_profile_id(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
}

void rank_scores(std::vector<PostedScore>& scores, int limit) {
    // Stable, so entries equal in both score and time keep the order they came in.
    std::stable_sort(scores.begin(), scores.end(), [](const PostedScore& a, const PostedScore& b) {
        return a.score != b.score ? a.score > b.score : a.when < b.when;
    });
    // A negative limit keeps everything and 0 empties the list. The sign is tested before the
    // cast, which would turn -1 into a huge size.
    if (limit >= 0 && scores.size() > static_cast<std::size_t>(limit))
        scores.resize(static_cast<std::size_t>(limit));
}

std::string profile_date(std::int64_t when) {
    if (!valid_profile_time(when)) return "?";
    const std::time_t t = static_cast<std::time_t>(when);
    std::tm local{};
    if (!localtime_r(&t, &local)) return "?";
    // Ten characters and the terminator fit, as the time check above keeps the year to four
    // digits.
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
    return buf;
}

void MemoryPlayerProfile::add_score(std::string_view leaderboard, PostedScore score) {
    auto it = scores_.find(leaderboard);
    if (it == scores_.end())
        it = scores_.emplace(std::string(leaderboard), std::vector<PostedScore>{}).first;
    it->second.push_back(score);
}

std::vector<PostedScore> MemoryPlayerProfile::best_scores(std::string_view leaderboard, int limit) {
    auto it = scores_.find(leaderboard);
    std::vector<PostedScore> out = it == scores_.end() ? std::vector<PostedScore>{} : it->second;
    rank_scores(out, limit);
    return out;
}

bool MemoryPlayerProfile::unlock(std::string_view achievement, std::int64_t when) {
    for (const auto& u : unlocked_)
        if (u.id == achievement) return false;
    unlocked_.push_back({std::string(achievement), when});
    return true;
}

std::vector<UnlockedAchievement> MemoryPlayerProfile::unlocked() {
    return unlocked_;
}

}  // namespace eng
