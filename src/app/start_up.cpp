/*
 * Prepares a run in two steps. OpenStartUpFolders turns the options into folders, a held lock, the
 * promotion setup and the offline flag; StartGame then attaches the game's context to the engine's
 * scene and installs the stores and web client into its seams. The folders have to come first,
 * because StartGame decides from the lock whether records are kept on disk. Only the first step
 * reports failure, through its exit code.
 */
#include "app/start_up.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/game_settings.h"
#include "app/record_stores.h"
#include "game/records/game_context.h"
#include "host/desktop/desktop_device.h"
#include "host/desktop/folder_saved_games.h"
#include "host/files/folder_files.h"
#if defined(__EMSCRIPTEN__)
#include "host/web/browser.h"
#endif

namespace tess {

// The first failure returns at once and leaves `out` partly filled, so the caller must stop on any
// returned code.
std::optional<int> OpenStartUpFolders(const Options& options, bool player_folders,
                                      StartUpFolders& out) {
    if (player_folders || options.data_dir) {
        out.data_dir = eng::resolve_data_dir(GameDataDir(), options.data_dir);
        // The lock object stays in `out` even when the folder is taken, and StartGame looks only
        // at whether one is present, not at who holds it.
        if (out.lock.emplace(out.data_dir, kDataDirLockFile).taken()) {
            std::fprintf(stderr, "tessaroo: %s\n", out.lock->why().c_str());
            return 1;
        }
    }
    // A named data folder is enough to get a cloud folder too, and data_dir has to be resolved by
    // now because it is passed to the lookup.
    if (player_folders || options.cloud_dir || options.data_dir) {
        std::string error;
        out.cloud_dir =
            eng::resolve_cloud_dir(options.cloud_dir, kCloudDirEnv, out.data_dir, error);
        if (!out.cloud_dir) {
            std::fprintf(stderr, "tessaroo: %s\n", error.c_str());
            return 2;
        }
    }
    std::string error;
    auto cross = ResolveCrossSetup(options, error);
    if (!cross) {
        std::fprintf(stderr, "tessaroo: %s\n", error.c_str());
        return 2;
    }
    out.cross = *cross;
    out.offline = options.offline || eng::offline_wanted(std::getenv(kOfflineEnv));
    return std::nullopt;
}

Language PickLanguage(const Options& options) {
    if (options.lang) return *options.lang;
#if defined(__EMSCRIPTEN__)
    return LanguageOfLocale(eng::web::language());
#else
    // Passed in the order of precedence POSIX gives these variables; an unset one arrives as null.
    return SystemLanguage(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
#endif
}

StartedGame StartGame(eng::Engine& engine, std::uint64_t seed, const StartUpFolders& folders,
                      Language language) {
    // The world outside, made here and handed to the game, which keeps it with its scene.
    GameContext& game =
        GameContext::Attach(engine.scene(), std::make_unique<eng::Seams>(engine.main_thread()));
    game.language = language;
    eng::Seams& seams = game.seams();
    engine.random().seed(seed);
    // When the variable is set and not empty, the process kills itself right after the write of
    // that name. The name is copied into the lambda, so it doesn't depend on the environment's
    // memory later.
    if (const char* step = std::getenv(kKillAfterEnv); step && *step)
        game.afterWrite = [want = std::string(step)](std::string_view done) {
            if (done != want) return;
            // SIGKILL can't be caught and runs no exit handlers, so buffered output would be lost
            // without this flush.
            std::fflush(nullptr);
            std::raise(SIGKILL);
        };
    // Without a lock no folder was opened, and the seams keep what they were made with.
    if (folders.lock) {
        seams.prefs.install(OpenPrefStore(folders.data_dir));
        seams.profile.install(OpenPlayerProfile(folders.data_dir));
        seams.files.install(std::make_unique<eng::FolderDataFiles>(folders.data_dir));
    }
    eng::CurlWebClient* web = InstallCrossClients(seams, folders.cross, folders.offline);
    return {seams, web};
}

}  // namespace tess
