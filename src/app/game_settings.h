#pragma once
// What makes this program Tessaroo to the platform it runs on: its name, its data folder and the
// faces behind its font ids. The platform knows none of them; the program hands them down.
#include "game/text/texts.h"
#include "host/files/data_dir.h"
#include "host/sdl/desktop.h"

namespace tess {

inline constexpr const char* kGameName = "Tessaroo";

inline eng::DataDirSpec GameDataDir() {
    return {.app_folder = "tessaroo", .env_var = "TESSAROO_DATA_DIR"};
}
// Held while a copy of the game uses the data folder.
inline constexpr const char* kDataDirLockFile = "tessaroo.lock";

// Names the cloud folder that the saved games keep their slot files in.
inline constexpr const char* kCloudDirEnv = "TESSAROO_CLOUD_DIR";
// Asks for no network ("1", "true" or "yes"), as --offline does.
inline constexpr const char* kOfflineEnv = "TESSAROO_OFFLINE";
// A test hook, not for players: the program kills itself (SIGKILL, as a crash or a power cut
// would stop it) right after the named write of a game's end: "best", "counted" or "removed".
inline constexpr const char* kKillAfterEnv = "TESSAROO_KILL_AFTER";

inline eng::FontTable GameFonts() {
    // Scores and captions in a bold slab face, like letters cut into a sign board; its figures
    // stay open and even at plate size.
    const std::string slab = "/usr/share/fonts/opentype/roboto/slab/RobotoSlab-Bold.otf";
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    const std::string nanum = "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf";
    // Neither Latin face has Hangul; each list falls back on the others so a machine with any
    // one of them still shows text.
    return {{.id = kDisplayFont, .label = "display", .files = {slab, dejavu, nanum}},
            {.id = kKoreanFont, .label = "Korean", .files = {nanum, slab, dejavu}}};
}

}  // namespace tess
