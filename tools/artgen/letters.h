// Chunky game lettering shaded from a text distance field.
#pragma once

#include <functional>
#include <vector>

#include "raster.h"
#include "text.h"
#include "wood.h"

namespace artgen {

struct LetterStyle {
    Rgb fill_top, fill_bottom;  // gradient down the line's ink box
    float wood_amount = 0.0f;   // how much grain shows through the fill
    WoodStyle wood;
    float bevel = 5.0f;  // width of the rounded letter edge
    float gloss = 0.0f;  // candy-like sheen on the upper half
    Rgb outline;
    float outline_w = 4.0f;
    float extrude = 4.0f;  // thickness of the letters' dark side below the face
    Rgb extrude_col;
    float shadow_alpha = 0.5f;
    Vec2 shadow_offset{2.0f, 5.0f};
    float shadow_blur = 4.0f;
    Rgb glow;
    float glow_alpha = 0.0f;
    float glow_w = 12.0f;
    struct Sparkle {
        float u, v;  // position as a fraction of the ink box
        float size;  // arm length in pixels
    };
    std::vector<Sparkle> sparkles;
};

// A four-pointed glint centred on the origin, as premultiplied warm white.
Rgba sparkle(Vec2 q, float size);

Rgba letters_sample(const TextShape& t, const LetterStyle& s, Vec2 p, float aa);

// The praise words' look, level 0 (calm cream) to 4 (hot gold with glints).
LetterStyle praise_style(int level);

// A raised piece of polished brass whose outline is the distance field `sd`, about `size`
// pixels tall from `top` down, with a dark rim and a soft shadow: stars, crowns.
Rgba gold_sample(const std::function<float(Vec2)>& sd, Vec2 p, float aa, float size, float top);

}  // namespace artgen
