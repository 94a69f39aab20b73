// Colour themes: the tables, the dark wood's sprites, and the pause screen's theme switch.
#include "game/play/themes.h"

#include <array>
#include <string>

#include "engine/engine.h"
#include "game/play/game_play.h"

namespace tess {

void GameBlockColors::awake() {
    if (!instance.claim(this)) node().destroy();
}

void GameBlockColors::on_destroy() {
    instance.release(this);
}

namespace {
// The wall, the board and its placed blocks, the tray shelf, the screens' panels and the plates
// they carry. The pieces keep their stains: the tray's wells stay lined with pale ash in both
// woods, so a stain and a locked (half-transparent) piece read the same way on either. Buttons,
// the line highlight and the celebrations are brass and gilt, at home on both.
constexpr std::array<std::string_view, 24> kDarkWood = {
    "background",        "board",          "tray_panel",      "BlockImage1",  "plate",
    "plate_pause",       "plate_top_best", "plate_top_score", "plate_best",   "plate_score",
    "title_logo",        "wood_bottom",    "wood_center",     "wood_puzzle",  "wood_top_pause",
    "wood_bottom_pause", "pop_panel",      "pop_rateus",      "pop_quit",     "pop_gamesave",
    "pop_stats",         "pop_cross",      "pop_newgame",     "pop_stats_two"};

std::string DarkTwin(std::string_view name) {
    return std::string(name) + "_dark";
}
}  // namespace

std::span<const std::string_view> DarkWoodSprites() {
    return kDarkWood;
}

void RegisterDarkWoodSprites(eng::SpriteRegistry& sprites) {
    for (std::string_view name : kDarkWood) {
        sprites.id(name);
        sprites.id(DarkTwin(name));
    }
}

void ShowWoodSprites(eng::SpriteRegistry& sprites, bool isDarkTheme) {
    for (std::string_view name : kDarkWood) {
        const eng::SpriteId own = sprites.id(name);
        sprites.show_as(own, isDarkTheme ? sprites.id(DarkTwin(name)) : own);
    }
}

void GamePlay::SetTheme(bool isDarkTheme) {
    ShowWoodSprites(engine().sprites(), isDarkTheme);
    if (BlockManager* board = BlockManager::instance) board->OnThemeChangedEvent(isDarkTheme);
    for (eng::Node* piece : TrayPieces()) {
        Block* block = BlockOf(piece);
        if (!block) continue;
        block->ThemeManager_OnThemeChangedEvent(isDarkTheme);
        // The handler paints every block in the theme's colour; a piece the tray check locked
        // keeps reading as locked.
        if (!block->able)
            if (eng::Node* images = piece->first_child())
                for (const auto& img : images->children())
                    if (img->image) img->image->color.a *= 0.5f;
    }
    SetChildActive(screens.UI_wood_bottom_pause, "btn_theme_dark", !isDarkTheme);
    SetChildActive(screens.UI_wood_bottom_pause, "btn_theme_light", isDarkTheme);
}

void GamePlay::OnThemeDark() {
    SetTheme(true);
    PlaySound("button");
}

void GamePlay::OnThemeLight() {
    SetTheme(false);
    PlaySound("button");
}

}  // namespace tess
