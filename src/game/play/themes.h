#pragma once
// Colour themes: the colour tables, and which sprites the dark wood draws differently.
#include <span>
#include <string_view>
#include <vector>

#include "engine/assets.h"
#include "engine/behaviour.h"
#include "game/records/game_context.h"
#include "game/rules/block.h"

namespace tess {

// The piece colours of both themes. The first table loaded wins; a later one removes its object.
class GameBlockColors : public eng::Behaviour {
  public:
    static constexpr SceneInstance<GameBlockColors> instance{};

    std::vector<colorData> DarkThemeBlockColorData;
    std::vector<colorData> LightThemeBlockColorData;

    void awake() override;
    void on_destroy() override;
};

// The player profile's setting that keeps the wood chosen: kDarkWoodSetting or kLightWoodSetting.
inline constexpr std::string_view kThemeSetting = "theme";
inline constexpr std::string_view kDarkWoodSetting = "dark";
inline constexpr std::string_view kLightWoodSetting = "light";

// The sprites the dark wood draws from its own set: each has a twin named name + "_dark".
std::span<const std::string_view> DarkWoodSprites();
// The twins' handles, made before the first frame so they load with the rest.
void RegisterDarkWoodSprites(eng::SpriteRegistry& sprites);
// Every sprite of the list draws its twin (dark) or itself (light): cells, pieces dealt later and
// effects copied from them follow at once, whoever set their sprite.
void ShowWoodSprites(eng::SpriteRegistry& sprites, bool isDarkTheme);

}  // namespace tess
