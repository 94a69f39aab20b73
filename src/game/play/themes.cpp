// Colour themes: the tables, the dark wood's sprites, and the pause screen's theme switch.
#include "game/play/themes.h"

#include <array>
#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "game/layout/dark_wood.h"
#include "game/play/game_play.h"

namespace tess {

void GameBlockColors::awake() {
    if (!instance.claim(this)) node().destroy();
}

void GameBlockColors::on_destroy() {
    instance.release(this);
}

namespace {
using Layout::kDarkWood;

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

// The preference store keeps no theme; the profile is the game's own, so the choice lives there.
void GamePlay::ApplyStoredTheme() {
    const std::string wood = seams().profile().setting(kThemeSetting);
    if (wood == kDarkWoodSetting) {
        SetTheme(true);
    } else if (!wood.empty() && wood != kLightWoodSetting) {
        eng::log_warning("Theme: the stored wood '" + wood.substr(0, 32) +
                         "' is none the game has; the light wood it is");
    }
}

void GamePlay::OnThemeDark() {
    SetTheme(true);
    seams().profile().set_setting(kThemeSetting, kDarkWoodSetting);
    PlaySound("button");
}

void GamePlay::OnThemeLight() {
    SetTheme(false);
    seams().profile().set_setting(kThemeSetting, kLightWoodSetting);
    PlaySound("button");
}

}  // namespace tess
