// What a score increase costs the game's thread in the settings store: the frame pays for the
// call, never for the disk. Floor: the in-memory store. For comparison, one synchronous commit
// per change (WAL, synchronous=FULL) is what each change cost while the game waited for it.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/sqlite/sqlite_prefs.h"
#include "seams/prefs.h"

namespace {
namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "tess-bench-prefs-XXXXXX").string();
        path = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::temp_directory_path();
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

void BM_SetIntMemoryStore(benchmark::State& state) {
    eng::MemoryPrefStore store;
    int score = 0;
    for (auto _ : state)
        store.set_int("lastscore_classic", ++score);
}
BENCHMARK(BM_SetIntMemoryStore);

void BM_SetIntSqliteStore(benchmark::State& state) {
    TempDir dir;
    auto store = eng::SqlitePrefStore::open(dir.path / "prefs.db");
    int score = 0;
    for (auto _ : state)
        store->set_int("lastscore_classic", ++score);
    store->flush();  // after the timed loop: the disk is the writer thread's business
}
BENCHMARK(BM_SetIntSqliteStore);

void BM_SynchronousCommitPerChange(benchmark::State& state) {
    TempDir dir;
    sqlite3* db = nullptr;
    sqlite3_open((dir.path / "prefs.db").c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL;PRAGMA synchronous=FULL;"
                 "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL,"
                 " ival INTEGER, sval TEXT);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* put = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT OR REPLACE INTO prefs(key, kind, ival, sval)"
                       " VALUES('lastscore_classic', 0, ?1, NULL)",
                       -1, &put, nullptr);
    int score = 0;
    for (auto _ : state) {
        sqlite3_bind_int(put, 1, ++score);
        sqlite3_step(put);
        sqlite3_reset(put);
    }
    sqlite3_finalize(put);
    sqlite3_close(db);
}
BENCHMARK(BM_SynchronousCommitPerChange);

}  // namespace

BENCHMARK_MAIN();
