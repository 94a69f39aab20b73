// The continue offer over the dimmed board, and the new-best burst. All hidden until a game over.
#include <string>

#include "game/build/screen_builders.h"
#include "game/play/effects.h"

namespace tess {

namespace {
constexpr NodeDef kContinue[] = {
    // Shown and hidden with the offer, not animated: it shades the screen and takes every press
    // that misses the offer's buttons, so neither the pause button nor the tray answers meanwhile.
    {.name = "UI_GameOver_All_Btn",
     .size = {1600, 2400},
     .image = ImageDef{.color = {0, 0, 0, 0.3f}, .raycast = true},
     .active = false},
    {.name = "btn_no_thanks",
     .parent = "UI_GameOver_All_Btn",
     .size = {260, 76},
     .at = {0, -170},
     .image = ImageDef{.sprite = "continue_decline", .raycast = true}},
    {.name = "UI_GameOver_Title",
     .size = {620, 170},
     .at = {0, 330},
     .image = ImageDef{.sprite = "continue_title"},
     .active = false},
    // The countdown: the game writes the number into the label; the digit drawn is the sprite.
    {.name = "UI_GameOver_Counter",
     .size = {200, 200},
     .at = {0, 150},
     .image = ImageDef{.sprite = "continue_counter_bg"},
     .text = TextDef{.text = "5", .size = 110, .color = {1, 0.9f, 0.6f, 0}},
     .active = false},
    {.name = "digit",
     .parent = "UI_GameOver_Counter",
     .size = {140, 170},
     .at = {0, 2},
     .image = ImageDef{.sprite = "count_5"}},
    {.name = "UI_GameOver_Btn",
     .size = {440, 120},
     .at = {0, -45},
     .image = ImageDef{.sprite = "continue_btn", .raycast = true},
     .active = false},
    {.name = "UI_Best_Effect",
     .size = {600, 340},
     .at = {0, 130},
     .image = ImageDef{.sprite = "best_effect"},
     .active = false},
};
}  // namespace

void BuildContinuePop(SceneBuild& build) {
    BuildNodes(build, kContinue);
    auto& digits = build.node("UI_GameOver_Counter").add<CountdownDigit>();
    for (int d = 0; d <= 5; ++d)
        digits.digits.push_back(build.engine.sprites().id("count_" + std::to_string(d)));
}

}  // namespace tess
