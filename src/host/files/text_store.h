#pragma once
// Preferences and the player profile as small text files, each written whole through
// ReplaceFile on every change. The browser build keeps its records this way (its folder is
// synced to the browser's storage); the desktop keeps SQLite.
//
// Reading is forgiving: a line that cannot be read, or holds what the store never writes, is
// logged and passed over, and the file as it was is copied to "<file>.broken-<UTC time>" before
// it is next written, so nothing is lost. A file that is not a store of this kind at all is
// renamed that way. A file that cannot be written leaves the store in memory for this run, with
// one log line.
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "seams/player_profile.h"
#include "seams/prefs.h"

namespace eng {

// One store's file: read at open, replaced whole on each write, set aside when damaged.
class TextFile {
  public:
    TextFile(std::filesystem::path file, std::chrono::system_clock::time_point now);
    // The file's bytes; empty when there is none (or it cannot be read, which is logged).
    std::string read();
    // Keeps the file as it is now beside itself, once, before the next write replaces it.
    void keep_damaged() { keep_damaged_ = true; }
    // Puts the file aside under its ".broken-" name now.
    void set_aside();
    // Replaces the file with `bytes`. After a failure (logged once) it stops trying.
    void write(std::string_view bytes);
    bool persistent() const { return persistent_; }
    const std::filesystem::path& path() const { return file_; }

  private:
    std::filesystem::path broken_name() const;

    std::filesystem::path file_;
    std::chrono::system_clock::time_point now_;
    bool keep_damaged_ = false;
    bool persistent_ = true;
};

class TextPrefStore final : public PrefStore {
  public:
    // Never fails; `now` only names a set-aside file.
    static std::unique_ptr<TextPrefStore> open(
        const std::filesystem::path& file,
        std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

    int get_int(std::string_view key, int default_value = 0) override;
    void set_int(std::string_view key, int value) override;
    std::string get_string(std::string_view key, std::string_view default_value = {}) override;
    void set_string(std::string_view key, std::string_view value) override;
    void delete_key(std::string_view key) override;
    // Each change is on disk before it returns.
    bool flush(std::chrono::milliseconds) override { return true; }

    bool persistent() const { return file_.persistent(); }
    int lines_passed_over() const { return passed_over_; }

  private:
    TextPrefStore(const std::filesystem::path& file, std::chrono::system_clock::time_point now)
        : file_(file, now) {}
    void save();

    TextFile file_;
    std::map<std::string, std::variant<int, std::string>, std::less<>> values_;
    int passed_over_ = 0;
};

class TextPlayerProfile final : public PlayerProfile {
  public:
    static std::unique_ptr<TextPlayerProfile> open(
        const std::filesystem::path& file,
        std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

    void add_score(std::string_view leaderboard, PostedScore score) override;
    std::vector<PostedScore> best_scores(std::string_view leaderboard, int limit) override;
    bool unlock(std::string_view achievement, std::int64_t when) override;
    std::vector<UnlockedAchievement> unlocked() override;
    void add_game(const FinishedGame& game) override;
    bool counted(std::string_view game_id) override;
    PlayerStatistics statistics() override { return cache_.statistics(); }
    std::string setting(std::string_view key) override;
    void set_setting(std::string_view key, std::string_view value) override;

    bool persistent() const { return file_.persistent(); }
    int lines_passed_over() const { return passed_over_; }

  private:
    TextPlayerProfile(const std::filesystem::path& file, std::chrono::system_clock::time_point now)
        : file_(file, now) {}
    void append(const std::string& line);
    void save();

    TextFile file_;
    MemoryPlayerProfile cache_;
    std::string lines_;  // every record read or made, as written back (the settings after them)
    int passed_over_ = 0;
};

}  // namespace eng
