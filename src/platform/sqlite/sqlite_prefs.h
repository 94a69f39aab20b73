#pragma once
// Preferences kept in one SQLite file. Every write is on disk when the call returns.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/prefs.h"

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

class SqlitePrefStore final : public PrefStore {
  public:
    // Never fails. A file that is not a readable preference store is renamed to
    // "<file>.broken-<UTC time>" (with its -wal/-shm/-journal files) and a fresh store is made.
    // If no file can be used at all, the store lives in memory for this run.
    // `now` only names the set-aside file.
    static std::unique_ptr<SqlitePrefStore> open(
        const std::filesystem::path& file,
        std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

    ~SqlitePrefStore() override;
    SqlitePrefStore(const SqlitePrefStore&) = delete;
    SqlitePrefStore& operator=(const SqlitePrefStore&) = delete;

    int get_int(std::string_view key, int default_value = 0) override;
    void set_int(std::string_view key, int value) override;
    std::string get_string(std::string_view key, std::string_view default_value = {}) override;
    void set_string(std::string_view key, std::string_view value) override;
    void delete_key(std::string_view key) override;

    // False when changes will not outlive this run (in-memory fallback or a read-only file).
    bool persistent() const { return persistent_; }
    // Full PRAGMA integrity_check; slow on big files, meant for tests and diagnostics.
    bool integrity_ok();

  private:
    enum class attach_result { ok, bad_content, unavailable };
    enum class row_kind { missing, integer, text, damaged };

    SqlitePrefStore() = default;
    attach_result attach(const std::string& name, std::string& why);
    void detach();
    row_kind find(std::string_view key);
    void write(sqlite3_stmt* statement, std::string_view key);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* put_int_ = nullptr;
    sqlite3_stmt* put_text_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    bool persistent_ = false;
};

}  // namespace eng
