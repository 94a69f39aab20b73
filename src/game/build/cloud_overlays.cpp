// The overlays the cloud save shows while a save or a load runs: the screen dimmed, a small
// wooden panel with a wheel of blocks turning on it, and what is going on. Both start hidden;
// the cloud-save controller shows and hides them.
#include <cmath>
#include <numbers>
#include <string>

#include "game/build/screen_builders.h"

namespace tess {

namespace {
// In the board's groove, as the statistics' figures are: it reads on either wood.
constexpr eng::Color kCream{1.0f, 0.95f, 0.84f, 1};
constexpr int kSpokes = 8;
constexpr float kWheelRadius = 46;
constexpr float kTurnPerSecond = -300;  // degrees, clockwise

// Turns its object round and round while it is up; a turn is picked up where it was left.
class TurningWheel : public eng::Behaviour {
  public:
    void update(float dt) override {
        node().rotation = std::fmod(node().rotation + kTurnPerSecond * dt, 360.0f);
    }
};

void BuildOverlay(SceneBuild& build, std::string_view name, T caption) {
    eng::Node& overlay = BuildNode(build, {.name = name, .size = {720, 1280}, .active = false});
    // Catches every press, so nothing under it starts while the slot is busy.
    BuildNodeUnder(
        build, overlay,
        {.size = {1600, 2400}, .image = ImageDef{.color = {0, 0, 0, 0.5f}, .raycast = true}}, "bg");
    eng::Node& panel = BuildNodeUnder(
        build, overlay,
        {.size = Layout::kBusyBoard, .at = {0, 60}, .image = ImageDef{.sprite = "pop_busy"}},
        "panel");
    eng::Node& wheel =
        BuildNodeUnder(build, panel, {.size = {130, 130}, .at = {0, Layout::kBusyWheelY}}, "wheel");
    // The spokes fade round the wheel, so its turning reads as a direction.
    for (int i = 0; i < kSpokes; ++i) {
        const float a = static_cast<float>(i) * 2 * std::numbers::pi_v<float> / kSpokes;
        const float alpha = 1.0f - 0.8f * static_cast<float>(i) / kSpokes;
        BuildNodeUnder(
            build, wheel,
            {.size = {26, 26},
             .at = {kWheelRadius * std::cos(a), kWheelRadius * std::sin(a)},
             .rotation = a * 180 / std::numbers::pi_v<float>,
             .image = ImageDef{.sprite = "BlockImage1", .color = {0.45f, 0.26f, 0.12f, alpha}}},
            "spoke_" + std::to_string(i));
    }
    wheel.add<TurningWheel>();
    BuildNodeUnder(build, panel,
                   {.size = Layout::kBusyCaptionGroove,
                    .at = {0, Layout::kBusyCaptionY},
                    .text = TextDef{.size = 34, .color = kCream, .key = caption}},
                   "caption");
}
}  // namespace

void BuildCloudOverlays(SceneBuild& build) {
    BuildOverlay(build, "POP_saving", T::saving);
    BuildOverlay(build, "POP_loading", T::loading);
}

}  // namespace tess
