#pragma once
// The local player profile the desktop's game services keep: the scores posted to each
// leaderboard and the achievements unlocked, each with its date, the player's own
// statistics of the games finished, and the few settings the player chose (the wood). Times are
// seconds since 1970-01-01 UTC.
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

struct PostedScore {
    std::int64_t score = 0;
    std::int64_t when = 0;
};

struct UnlockedAchievement {
    std::string id;
    std::int64_t when = 0;
};

// One finished game as the statistics keep it.
struct FinishedGame {
    std::string mode;  // an id, as the game names its modes
    // Names the game, so that it is counted once however often it ends (a game that ended as
    // the program was killed, and was taken up again). Empty: counted each time.
    std::string id = {};
    std::int64_t score = 0;
    std::int64_t moves = 0;
    std::int64_t lines = 0;       // lines cleared in the game
    std::int64_t most_lines = 0;  // most lines one move cleared
    std::int64_t when = 0;
};

// Figures over a set of finished games. Sums stop at the largest value rather than wrap.
struct GameTally {
    std::int64_t games = 0;
    std::int64_t total_score = 0;
    std::int64_t best_score = 0;
    std::int64_t best_when = 0;  // the first game that reached the best; 0 before any game
    std::int64_t longest_moves = 0;
    std::int64_t lines = 0;
    std::int64_t most_lines = 0;
    std::int64_t average_score() const { return games ? total_score / games : 0; }
    void add(const FinishedGame& game);
};

struct PlayerStatistics {
    static constexpr std::size_t kRecentScores = 20;
    GameTally all;
    std::map<std::string, GameTally, std::less<>> by_mode;
    std::deque<std::int64_t> recent;  // the last kRecentScores scores, oldest first
    void add(const FinishedGame& game);
};

class PlayerProfile {
  public:
    virtual ~PlayerProfile() = default;
    virtual void add_score(std::string_view leaderboard, PostedScore score) = 0;
    // Best first; equal scores earliest first.
    virtual std::vector<PostedScore> best_scores(std::string_view leaderboard, int limit) = 0;
    // False when it was unlocked already (the first date stays).
    virtual bool unlock(std::string_view achievement, std::int64_t when) = 0;
    virtual std::vector<UnlockedAchievement> unlocked() = 0;
    // A game that is over, added to the statistics. One that fails valid_finished_game is
    // refused with a log line, and one whose id is counted already is left out with one.
    virtual void add_game(const FinishedGame& game) = 0;
    // Whether a finished game of this id is in the statistics.
    virtual bool counted(std::string_view game_id) = 0;
    virtual PlayerStatistics statistics() = 0;
    // The player's settings, short texts by key ("theme" -> "dark"); empty when never set.
    virtual std::string setting(std::string_view key) = 0;
    // A key that fails valid_profile_id or a value that fails valid_profile_setting is refused
    // with a log line; the last value set for a key is the one kept.
    virtual void set_setting(std::string_view key, std::string_view value) = 0;
};

class MemoryPlayerProfile final : public PlayerProfile {
  public:
    void add_score(std::string_view leaderboard, PostedScore score) override;
    std::vector<PostedScore> best_scores(std::string_view leaderboard, int limit) override;
    bool unlock(std::string_view achievement, std::int64_t when) override;
    std::vector<UnlockedAchievement> unlocked() override;
    void add_game(const FinishedGame& game) override;
    bool counted(std::string_view game_id) override;
    PlayerStatistics statistics() override { return statistics_; }
    std::string setting(std::string_view key) override;
    void set_setting(std::string_view key, std::string_view value) override;
    // Every setting held, for a store that writes them all back.
    const std::map<std::string, std::string, std::less<>>& settings() const { return settings_; }

  private:
    std::map<std::string, std::vector<PostedScore>, std::less<>> scores_;
    std::vector<UnlockedAchievement> unlocked_;
    PlayerStatistics statistics_;
    std::set<std::string, std::less<>> counted_;  // the ids of the games in the statistics
    std::map<std::string, std::string, std::less<>> settings_;
};

// What a stored row may hold; anything else read back from a file is passed over.
inline constexpr std::int64_t kLatestProfileTime = 32503680000;  // 3000-01-01
bool valid_profile_time(std::int64_t when);
bool valid_profile_score(std::int64_t score);
// Ids as the services issue them: 1 to 64 ASCII letters, digits, '_' or '-'.
bool valid_profile_id(std::string_view id);
// A setting's value: at most kMostSettingBytes of text on one line (no control characters).
inline constexpr std::size_t kMostSettingBytes = 200;
bool valid_profile_setting(std::string_view value);

// Counts no finished game could hold (a move clears at most a few lines; no game lasts a
// trillion moves) mark a damaged record.
inline constexpr std::int64_t kMostProfileCount = 1'000'000'000'000;
bool valid_finished_game(const FinishedGame& game);

// Orders best first, equal scores earliest first, and keeps `limit`.
void rank_scores(std::vector<PostedScore>& scores, int limit);

// "2026-12-24" in local time.
std::string profile_date(std::int64_t when);

}  // namespace eng
