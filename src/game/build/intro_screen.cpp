// The splash before the first game: the title over a bar that fills, then it fades away.
#include "game/build/screen_builders.h"
#include "game/play/effects.h"

namespace tess {

namespace {
constexpr NodeDef kIntro[] = {
    {.name = "Intro",
     .size = {720, 1560},
     .image = ImageDef{.sprite = "intro_bg", .raycast = true},
     .group_alpha = 1},
    {.name = "logo",
     .parent = "Intro",
     .size = {600, 220},
     .at = {0, 160},
     .image = ImageDef{.sprite = "intro_logo"}},
    {.name = "bar_bg",
     .parent = "Intro",
     .size = {420, 36},
     .at = {0, -260},
     .image = ImageDef{.sprite = "intro_bar_bg"}},
    // Fills from its left edge.
    {.name = "bar",
     .parent = "Intro",
     .size = {408, 24},
     .at = {-204, -260},
     .pivot = {0, 0.5f},
     .scale = {0, 1, 1},
     .image = ImageDef{.sprite = "intro_bar"}},
};
}  // namespace

void BuildIntro(SceneBuild& build) {
    if (!build.options.intro) return;
    BuildNodes(build, kIntro);
    build.node("Intro").add<Intro>();
}

}  // namespace tess
