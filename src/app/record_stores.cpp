/*
 * Chooses the storage backend at compile time through `__EMSCRIPTEN__`, so callers hold only the
 * abstract store types and a build includes just one backend's headers.
 */
#include "app/record_stores.h"

#include "host/files/data_dir.h"

#ifdef __EMSCRIPTEN__
#include "host/files/text_store.h"
#else
#include "host/sqlite/sqlite_prefs.h"
#include "host/sqlite/sqlite_profile.h"
#endif

// The caller owns the returned store.
std::unique_ptr<eng::PrefStore> OpenPrefStore(const std::filesystem::path& data_dir) {
#ifdef __EMSCRIPTEN__
    return eng::TextPrefStore::open(eng::data_file(data_dir, "prefs.txt"));
#else
    return eng::SqlitePrefStore::open(eng::data_file(data_dir, "prefs.db"));
#endif
}

// Uses a different file from the preferences, so neither opener depends on the other having run.
std::unique_ptr<eng::PlayerProfile> OpenPlayerProfile(const std::filesystem::path& data_dir) {
#ifdef __EMSCRIPTEN__
    return eng::TextPlayerProfile::open(eng::data_file(data_dir, "profile.txt"));
#else
    return eng::SqlitePlayerProfile::open(eng::data_file(data_dir, "profile.db"));
#endif
}
