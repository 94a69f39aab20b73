// The pause screen: two panels that come down and up over the dimmed board, with the home button,
// the big resume button that turns in, the sound switch's two faces and the theme switch's.
#include "game/build/screen_builders.h"

namespace tess {

namespace {
using Layout::kScreens;

constexpr NodeDef kPause[] = {
    {.name = "UI_wood_top_pause",
     .parent = "GamePlay",
     .size = {720, 500},
     .at = kScreens.wood_top_pause.home.xy(),
     .image = ImageDef{.sprite = "wood_top_pause", .raycast = true}},
    {.name = "UI_wood_bottom_pause",
     .parent = "GamePlay",
     .size = {720, 640},
     .at = kScreens.wood_bottom_pause.home.xy(),
     .image = ImageDef{.sprite = "wood_bottom_pause", .raycast = true}},
    {.name = "btn_home",
     .parent = "UI_wood_bottom_pause",
     .size = {120, 120},
     .at = {-230, 120},
     .image = ImageDef{.sprite = "btn_home", .raycast = true}},
    // The resume control, turned away until the screen comes in.
    {.name = "UI_Button_replay",
     .parent = "UI_wood_bottom_pause",
     .size = {200, 200},
     .at = {0, 120},
     .rotation = kScreens.Button_replay.home.rotation,
     .image = ImageDef{.sprite = "btn_play", .raycast = true}},
    // Sound is on at every launch: the face that mutes shows.
    {.name = "btn_sound_on",
     .parent = "UI_wood_bottom_pause",
     .size = {120, 120},
     .at = {230, 120},
     .image = ImageDef{.sprite = "btn_sound_on", .raycast = true},
     .active = false},
    {.name = "btn_sound_off",
     .parent = "UI_wood_bottom_pause",
     .size = {120, 120},
     .at = {230, 120},
     .image = ImageDef{.sprite = "btn_sound_off", .raycast = true}},
    // The wood is light at every launch: the face that darkens it shows.
    {.name = "btn_theme_dark",
     .parent = "UI_wood_bottom_pause",
     .size = {Layout::kThemeSwitch.x, Layout::kThemeSwitch.y},
     .at = {0, Layout::kThemeSwitchY},
     .image = ImageDef{.sprite = "btn_theme_dark", .raycast = true}},
    {.name = "btn_theme_light",
     .parent = "UI_wood_bottom_pause",
     .size = {Layout::kThemeSwitch.x, Layout::kThemeSwitch.y},
     .at = {0, Layout::kThemeSwitchY},
     .image = ImageDef{.sprite = "btn_theme_light", .raycast = true},
     .active = false},
};
}  // namespace

void BuildPauseScreen(SceneBuild& build) {
    BuildNodes(build, kPause);
}

}  // namespace tess
