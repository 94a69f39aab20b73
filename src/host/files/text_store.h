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
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "seams/player_profile.h"
#include "seams/prefs.h"

namespace eng {

// When the stores' files are written: at once by default, in the call that changed them. A host
// that copies the folder out in its own time (the page, into the browser's storage) puts the
// writes off instead: `ask` hears, once per burst, that a write waits, and write_put_off_files()
// writes every file that waits, each once with its latest bytes, just before the copy. Main
// thread only. An empty `ask` writes at once again (what waits is written first).
void put_off_text_writes(std::function<void()> ask);
void write_put_off_files();

// One store's file: read at open, replaced whole on each write, set aside when damaged.
class TextFile {
  public:
    TextFile(std::filesystem::path file, std::chrono::system_clock::time_point now);
    // A write put off is written before the file goes.
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    // The file's bytes; empty when there is none (or it cannot be read, which is logged).
    std::string read();
    // Keeps the file as it is now beside itself, once, before the next write replaces it.
    void keep_damaged() { keep_damaged_ = true; }
    // Puts the file aside under its ".broken-" name now.
    void set_aside();
    // Replaces the file with `bytes`, now or when put-off writes are written. After a failure
    // (logged once) it stops trying.
    void write(std::string_view bytes);
    bool persistent() const { return persistent_; }
    const std::filesystem::path& path() const { return file_; }
    // Writes what waits for write_put_off_files(), if anything does.
    void write_waiting();

  private:
    std::filesystem::path broken_name() const;
    void write_now(std::string_view bytes);

    std::filesystem::path file_;
    std::chrono::system_clock::time_point now_;
    bool keep_damaged_ = false;
    bool persistent_ = true;
    std::optional<std::string> waiting_;  // bytes put off until the next write_put_off_files()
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
