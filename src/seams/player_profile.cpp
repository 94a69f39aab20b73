/*
 * Keeps a player's scores, achievements, game statistics and settings in memory, and decides which
 * records are fit to keep. A finished game passes valid_finished_game, then the set of counted
 * ids, and only then reaches the statistics, which add it to the overall tally, its mode's tally
 * and the recent scores. Settings are checked before they are stored too, while posted scores and
 * achievements are taken as given. Leaderboards stay in posting order and are ranked on a copy at
 * each read.
 */
#include "seams/player_profile.h"

#include <algorithm>
#include <ctime>
#include <limits>

#include "engine/log.h"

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

bool valid_profile_setting(std::string_view value) {
    if (value.size() > kMostSettingBytes) return false;
    return std::none_of(value.begin(), value.end(), [](char c) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would compare below
        // 0x20, so without the cast accented text would be refused.
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7f;
    });
}

bool valid_finished_game(const FinishedGame& g) {
    const auto count = [](std::int64_t n) { return n >= 0 && n <= kMostProfileCount; };
    return valid_profile_id(g.mode) && (g.id.empty() || valid_profile_id(g.id)) &&
           valid_profile_score(g.score) && count(g.score) && count(g.moves) && count(g.lines) &&
           count(g.most_lines) && g.most_lines <= g.lines && valid_profile_time(g.when);
}

namespace {
// Needs b to be zero or more, so that most - b cannot overflow; the test comes before the sum
// because signed overflow is undefined.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    const std::int64_t most = std::numeric_limits<std::int64_t>::max();
    return a > most - b ? most : a + b;
}
}  // namespace

void GameTally::add(const FinishedGame& g) {
    // Raised before the best is compared, because games == 1 marks the first game there: a first
    // score of 0 still sets best_when, though it is not above the initial best_score.
    games = saturating_add(games, 1);
    total_score = saturating_add(total_score, g.score);
    // Only a higher score moves the best, so its date is the first game that reached it.
    if (games == 1 || g.score > best_score) {
        best_score = g.score;
        best_when = g.when;
    }
    longest_moves = std::max(longest_moves, g.moves);
    lines = saturating_add(lines, g.lines);
    most_lines = std::max(most_lines, g.most_lines);
}

void PlayerStatistics::add(const FinishedGame& g) {
    all.add(g);
    auto it = by_mode.find(g.mode);
    if (it == by_mode.end()) it = by_mode.emplace(g.mode, GameTally{}).first;
    it->second.add(g);
    recent.push_back(g.score);
    // One score enters per call, so dropping one is enough: the 21st pushes out the first.
    if (recent.size() > kRecentScores) recent.pop_front();
}

void rank_scores(std::vector<PostedScore>& scores, int limit) {
    // Scores 50 at time 9, 70 at time 5 and 50 at time 3 become 70, 50 at 3, 50 at 9. Entries
    // equal in both keep their posting order.
    std::stable_sort(scores.begin(), scores.end(), [](const PostedScore& a, const PostedScore& b) {
        return a.score != b.score ? a.score > b.score : a.when < b.when;
    });
    // A negative limit keeps the whole list; 0 empties it.
    if (limit >= 0 && scores.size() > static_cast<std::size_t>(limit))
        scores.resize(static_cast<std::size_t>(limit));
}

std::string profile_date(std::int64_t when) {
    if (!valid_profile_time(when)) return "?";
    const std::time_t t = static_cast<std::time_t>(when);
    std::tm local{};
    if (!localtime_r(&t, &local)) return "?";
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
    // Returning before the push keeps the first date.
    for (const auto& u : unlocked_)
        if (u.id == achievement) return false;
    unlocked_.push_back({std::string(achievement), when});
    return true;
}

std::vector<UnlockedAchievement> MemoryPlayerProfile::unlocked() {
    return unlocked_;
}

void MemoryPlayerProfile::add_game(const FinishedGame& game) {
    // Checked before the id is recorded: a refused game must not use up its id, or a sound record
    // of the same game would later be left out.
    if (!valid_finished_game(game)) {
        log_warning("Player profile: a finished game with figures no game can have (mode '" +
                    game.mode + "', score " + std::to_string(game.score) +
                    "); left out of the statistics");
        return;
    }
    // The insert both tests and records the id; its second is false when the id was there already.
    if (!game.id.empty() && !counted_.insert(game.id).second) {
        log_info("Player profile: game " + game.id + " is counted already; not counted again");
        return;
    }
    statistics_.add(game);
}

bool MemoryPlayerProfile::counted(std::string_view game_id) {
    return !game_id.empty() && counted_.contains(game_id);
}

// A setting stored as an empty text reads the same as one never set.
std::string MemoryPlayerProfile::setting(std::string_view key) {
    auto it = settings_.find(key);
    return it == settings_.end() ? std::string() : it->second;
}

void MemoryPlayerProfile::set_setting(std::string_view key, std::string_view value) {
    if (!valid_profile_id(key) || !valid_profile_setting(value)) {
        // The key may be refused for its length, so the log gets at most 64 bytes of it.
        log_warning("Player profile: a setting no player can choose (key '" +
                    std::string(key.substr(0, 64)) + "'); not kept");
        return;
    }
    auto it = settings_.find(key);
    if (it == settings_.end())
        settings_.emplace(std::string(key), std::string(value));
    else
        it->second = value;
}

}  // namespace eng
