// The clear's effects: hidden templates that each clear copies, drawn above the board and the
// tray and under the top bar.
#include "game/build/screen_builders.h"
#include "game/play/effects.h"

namespace tess {

namespace {
// Templates wait hidden; their effect runs on each copy.
constexpr NodeDef kEffects[] = {
    {.name = "EffectLayer",
     .parent = "GamePlay-Content",
     .size = {Layout::kBoardSize, Layout::kBoardSize},
     .at = Layout::kBoardCentre},
    {.name = "sampleBlock",
     .parent = "EffectLayer",
     .size = {Layout::kCellPitch, Layout::kCellPitch},
     .image = ImageDef{.sprite = "BlockImage1"},
     .body = eng::RigidBody{.kinematic = true, .gravity_scale = 3.0f, .mass = 1, .inertia = 0.5f},
     .active = false},
    // Heavy and slow to turn, the praise rises a little over the board and sinks back as it fades,
    // well under the top bar (which draws over the effects) even on the tallest screens.
    {.name = "sampleEffect",
     .parent = "EffectLayer",
     .size = {480, 140},
     .at = {0, 100},
     .image = ImageDef{},
     .body = eng::RigidBody{.kinematic = true, .gravity_scale = 0.87f, .mass = 3.2f, .inertia = 2},
     .active = false},
    // Below where the praise starts.
    {.name = "UI_Count_Effect",
     .parent = "EffectLayer",
     .size = {220, 140},
     .at = {0, -60},
     .image = ImageDef{},
     .active = false},
};
}  // namespace

void BuildEffects(SceneBuild& build) {
    BuildNodes(build, kEffects);
    build.node("sampleBlock").add<DestroyBlock>();
    build.node("sampleEffect").add<DestoryText>();
}

}  // namespace tess
