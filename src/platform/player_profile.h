#pragma once
// The local player profile the desktop's game services keep: the scores posted to each
// leaderboard and the achievements unlocked, each with its date. Times are seconds since
// 1970-01-01 UTC.
#include <cstdint>
#include <map>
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

class PlayerProfile {
  public:
    virtual ~PlayerProfile() = default;
    virtual void add_score(std::string_view leaderboard, PostedScore score) = 0;
    // Best first; equal scores earliest first.
    virtual std::vector<PostedScore> best_scores(std::string_view leaderboard, int limit) = 0;
    // False when it was unlocked already (the first date stays).
    virtual bool unlock(std::string_view achievement, std::int64_t when) = 0;
    virtual std::vector<UnlockedAchievement> unlocked() = 0;
};

class MemoryPlayerProfile final : public PlayerProfile {
  public:
    void add_score(std::string_view leaderboard, PostedScore score) override;
    std::vector<PostedScore> best_scores(std::string_view leaderboard, int limit) override;
    bool unlock(std::string_view achievement, std::int64_t when) override;
    std::vector<UnlockedAchievement> unlocked() override;

  private:
    std::map<std::string, std::vector<PostedScore>, std::less<>> scores_;
    std::vector<UnlockedAchievement> unlocked_;
};

// What a stored row may hold; anything else read back from a file is passed over.
inline constexpr std::int64_t kLatestProfileTime = 32503680000;  // 3000-01-01
bool valid_profile_time(std::int64_t when);
bool valid_profile_score(std::int64_t score);
// Ids as the services issue them: 1 to 64 ASCII letters, digits, '_' or '-'.
bool valid_profile_id(std::string_view id);

// Orders best first, equal scores earliest first, and keeps `limit`.
void rank_scores(std::vector<PostedScore>& scores, int limit);

// "2026-12-24" in local time.
std::string profile_date(std::int64_t when);

}  // namespace eng
