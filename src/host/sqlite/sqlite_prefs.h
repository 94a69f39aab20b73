#pragma once
// Preferences kept in one SQLite file. Reads come from memory and writes return at once: a writer
// thread puts them on disk, in order, moments later (see flush()).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "seams/prefs.h"

namespace eng {

class SqlitePrefStore final : public PrefStore {
  public:
    // Never fails. A damaged file has every readable setting copied into a fresh store before it
    // is renamed to "<file>.broken-<UTC time>" (with its -wal/-shm/-journal files); a file that
    // is no preference store at all is renamed the same way. A store written by a later version
    // of the game, or one in a place that cannot be written, is read and left as it is; this
    // run's changes then last only until exit. If no file can be used at all, the store lives in
    // memory. `now` only names the set-aside file.
    static std::unique_ptr<SqlitePrefStore> open(
        const std::filesystem::path& file,
        std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

    // Gives the writer a few seconds to finish; what it could not save is kept in
    // "<file>.unsaved", which the next open takes in (the file may be held by another program).
    ~SqlitePrefStore() override;
    SqlitePrefStore(const SqlitePrefStore&) = delete;
    SqlitePrefStore& operator=(const SqlitePrefStore&) = delete;

    int get_int(std::string_view key, int default_value = 0) override;
    void set_int(std::string_view key, int value) override;
    std::string get_string(std::string_view key, std::string_view default_value = {}) override;
    void set_string(std::string_view key, std::string_view value) override;
    void delete_key(std::string_view key) override;

    // False when changes will not outlive this run (in-memory fallback, a read-only file, a store
    // of a later version).
    bool persistent() const { return persistent_; }

    // Waits up to `limit` for every change made so far to be on disk. True means they are, and
    // they survive a crash or a power cut from then on. Without it a change is on disk within
    // one disk sync when the file is free, or as soon as another program lets go of it.
    bool flush(std::chrono::milliseconds limit = std::chrono::seconds(5)) override;
    // Changes made through this store, and how many of the oldest of them are on disk.
    std::uint64_t changes_made() const { return made_; }
    std::uint64_t changes_saved() const;

    // Full PRAGMA integrity_check of the file on disk; true for a store that has no file.
    bool integrity_ok();

  private:
    struct damaged {};
    using value = std::variant<int, std::string, damaged>;
    class writer;

    SqlitePrefStore();
    static std::unique_ptr<SqlitePrefStore> open_file(const std::filesystem::path& file,
                                                      std::chrono::system_clock::time_point now);
    // Changes the last run could not save, kept beside the store: taken in now, and the file
    // removed once they are on disk. A damaged one is set aside like a damaged store.
    void take_in_unsaved(const std::filesystem::path& kept_file,
                         std::chrono::system_clock::time_point now);
    void settle_unsaved();
    void change(std::string_view key, std::variant<std::monostate, int, std::string> to);
    // Writer failures are logged here, on the game's thread: the first of each kind, then a count.
    void report_failures();

    std::map<std::string, value, std::less<>> values_;
    std::set<std::string, std::less<>> damage_reported_;
    std::unique_ptr<writer> writer_;
    std::filesystem::path checked_file_;
    std::filesystem::path unsaved_file_;  // "<file>.unsaved"
    std::uint64_t unsaved_through_ = 0;   // the kept changes are on disk once this many are
    std::size_t unsaved_count_ = 0;
    std::uint64_t made_ = 0;
    bool persistent_ = false;
};

}  // namespace eng
