#pragma once
// What the window and the headless runs open before the game, in one order: the data folder
// (locked to this copy of the game), the cloud folder, the promotion server; then the engine and
// the seams on them, handed to the game's context.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/cross_setup.h"
#include "app/options.h"
#include "engine/engine.h"
#include "host/files/data_dir.h"
#include "seams/seams.h"

namespace eng {
class CurlWebClient;
}

namespace tess {

struct StartUpFolders {
    // Empty: the records stay in memory (a headless run without --data-dir).
    std::filesystem::path data_dir;
    // Held until the engine and its store are gone: one copy of the game per data folder.
    std::optional<eng::DataDirLock> lock;
    // None: no cloud folder (the saved games stay the recording double).
    std::optional<std::filesystem::path> cloud_dir;
    CrossSetup cross;
    // --offline or TESSAROO_OFFLINE: the device reports no network and nothing is fetched.
    bool offline = false;
};

// The folders the options name, and whether the player wants no network. `player_folders`: the
// player's own data and cloud folders even when no option names them (the window); otherwise only
// those named. On failure the reason is printed and the exit code returned (1 for a folder another
// copy holds, 2 for a bad option).
std::optional<int> OpenStartUpFolders(const Options& options, bool player_folders,
                                      StartUpFolders& out);

// The game's language: the one --lang names, else the system's (the browser's on the page).
Language PickLanguage(const Options& options);

struct StartedGame {
    eng::Seams& seams;
    eng::CurlWebClient* web;  // the promotion server's client, when one is set
};

// The engine seeded, and the seams every run shares made on the folders and handed to the
// game with its language: the stores, the data files, the picture codec and the promotion
// server's client. The run installs its own device, services, saved games and ads into them after.
StartedGame StartGame(eng::Engine& engine, std::uint64_t seed, const StartUpFolders& folders,
                      Language language);

}  // namespace tess
