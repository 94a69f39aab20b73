#pragma once
// The player profile of the desktop's game services in a SQLite file of its own. Everything is
// read once at open; each new score, unlock, finished game or setting is written as it comes (they
// come a few times a game). Rows that hold anything but what the profile writes are logged and
// passed over, and left in the file. A file that cannot be opened or written leaves the profile in
// memory for this run, with a log line, and the file untouched.
#include <filesystem>
#include <memory>

#include "seams/player_profile.h"

struct sqlite3;

namespace eng {

class SqlitePlayerProfile final : public PlayerProfile {
  public:
    static std::unique_ptr<SqlitePlayerProfile> open(const std::filesystem::path& file);
    ~SqlitePlayerProfile() override;
    SqlitePlayerProfile(const SqlitePlayerProfile&) = delete;
    SqlitePlayerProfile& operator=(const SqlitePlayerProfile&) = delete;

    void add_score(std::string_view leaderboard, PostedScore score) override;
    std::vector<PostedScore> best_scores(std::string_view leaderboard, int limit) override;
    bool unlock(std::string_view achievement, std::int64_t when) override;
    std::vector<UnlockedAchievement> unlocked() override;
    void add_game(const FinishedGame& game) override;
    bool counted(std::string_view game_id) override;
    PlayerStatistics statistics() override;
    std::string setting(std::string_view key) override;
    void set_setting(std::string_view key, std::string_view value) override;

    bool persistent() const { return db_ != nullptr; }
    int rows_passed_over() const { return passed_over_; }

  private:
    SqlitePlayerProfile() = default;
    void load();
    void write(const char* sql, std::string_view id, std::int64_t a, std::int64_t b);

    MemoryPlayerProfile cache_;
    sqlite3* db_ = nullptr;
    std::filesystem::path file_;
    int passed_over_ = 0;
};

}  // namespace eng
