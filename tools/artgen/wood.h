// Procedural wood: growth rings cut at a slant (cathedral arches), warped, with fibres and pores.
#pragma once

#include "raster.h"

namespace artgen {

struct WoodStyle {
    Rgb early;                // light earlywood
    Rgb late;                 // dark latewood bands
    float ring_px = 10.0f;    // spacing of growth rings across the grain
    float rings = 0.55f;      // contrast of the latewood bands
    float fibres = 0.10f;     // fine streaks along the grain
    float pores = 0.10f;      // short dark dashes along the grain
    float variation = 0.10f;  // large blotches of lighter/darker wood
    float warp = 1.0f;        // how wavy the grain is
    float slant = 0.06f;      // how fast the cut dives through the rings (arch tightness)
    float pith_depth = 5.0f;  // distance of the cut from the pith, in rings
    uint32_t seed = 1;
};

// Albedo at p (pixels). The grain runs along +x; rotate p to turn it.
Rgb wood(const WoodStyle& w, Vec2 p);

// Which set is being drawn: the light woods, or their dark twins (the "_dark" sprites). The
// woods below, and the panels' and the board's own, answer to it.
bool dark_wood();
void set_dark_wood(bool dark);

// The game's woods.
namespace woods {
WoodStyle maple(uint32_t seed);
WoodStyle honey(uint32_t seed);
WoodStyle cherry(uint32_t seed);
WoodStyle walnut(uint32_t seed);
WoodStyle teak(uint32_t seed);
WoodStyle olive_ash(uint32_t seed);
WoodStyle dark_plank(uint32_t seed);
// Pale wood dyed right through: the pieces' stains, strong enough to read at a glance.
WoodStyle stained(Rgb early, Rgb late, uint32_t seed);
}  // namespace woods

}  // namespace artgen
