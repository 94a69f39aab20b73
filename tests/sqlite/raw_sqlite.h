#pragma once
// Reaching into a store file behind the store's back, as another program (or a bad disk) would.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/log.h"

namespace test {

// 2026-12-23 10:15:00 UTC names the set-aside files.
inline const std::chrono::system_clock::time_point fixed_now =
    std::chrono::sys_days{std::chrono::year{2026} / 12 / 23} + std::chrono::hours{10} +
    std::chrono::minutes{15};

inline void raw_exec(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // The store's writer may be retrying a save at this very moment: wait for it, as any other
    // program on the file would.
    sqlite3_busy_timeout(db, 10000);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " in: " << sql;
    sqlite3_free(error);
    sqlite3_close(db);
}

// The first column of the first row of `sql` (with ?1 bound to `arg`), read from the file.
inline std::optional<std::int64_t> raw_query(const std::filesystem::path& file,
                                             const std::string& sql, const std::string& arg = "") {
    sqlite3* db = nullptr;
    std::optional<std::int64_t> out;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 10000);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
        sqlite3_bind_text(statement, 1, arg.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(statement) == SQLITE_ROW) out = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return out;
}

// A value straight from the file, as a later run would see it.
inline std::optional<std::int64_t> raw_int(const std::filesystem::path& file,
                                           const std::string& key) {
    return raw_query(file, "SELECT ival FROM prefs WHERE key = ?1", key);
}

inline bool has_any_warning(const eng::LogCapture& log) {
    for (const auto& line : log.lines())
        if (line.level == eng::LogLevel::warning) return true;
    return false;
}

}  // namespace test
