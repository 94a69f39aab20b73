#pragma once
// What makes this program Tessaroo to the platform it runs on: its name, its data folder and the
// faces behind its font ids. The platform knows none of them; the program hands them down.
#include "platform/data_dir.h"
#include "platform/sdl/desktop.h"

namespace tess {

inline constexpr const char* kGameName = "Tessaroo";

// The font ids the game's texts name.
inline constexpr eng::FontId kDisplayFont = 0;
inline constexpr eng::FontId kKoreanFont = 1;

inline eng::DataDirSpec GameDataDir() {
    return {.app_folder = "tessaroo", .env_var = "TESSAROO_DATA_DIR"};
}

// Names the cloud folder that the saved games keep their slot files in.
inline constexpr const char* kCloudDirEnv = "TESSAROO_CLOUD_DIR";

inline eng::FontTable GameFonts() {
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    const std::string nanum = "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf";
    // DejaVu has no Hangul; each falls back on the other so a machine with one still shows text.
    return {{.id = kDisplayFont, .label = "display", .files = {dejavu, nanum}},
            {.id = kKoreanFont, .label = "Korean", .files = {nanum, dejavu}}};
}

}  // namespace tess
