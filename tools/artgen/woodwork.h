// Joinery shared by the wooden UI pieces: edge profiles, recesses, the shelf wood and shadows.
#pragma once

#include "shapes.h"
#include "wood.h"

namespace artgen {

// Quarter-round rise from 0 to `height` over `width` pixels inside an edge at distance d.
inline float rounded_edge(float d, float width, float height) {
    const float t = clamp01(-d / width);
    return height * std::sqrt(1.0f - (1.0f - t) * (1.0f - t));
}

// A recess of `depth` below the surface, with walls `wall` wide.
inline float recess(float d, float wall, float depth) {
    return depth * (1.0f - smoothstep(-wall, 0.6f, d));
}

inline Shading wood_shading() {
    Shading s;
    s.ambient = 0.32f;
    s.specular = 0.18f;
    s.shininess = 16.0f;
    s.highlight = 0.55f;
    return s;
}

// The mid-brown of the tray shelf and the plates' frames.
inline WoodStyle shelf_wood(uint32_t seed) {
    WoodStyle w;
    w.early = hex(dark_wood() ? 0x6e4428 : 0xb0743f);
    w.late = hex(dark_wood() ? 0x3d2313 : 0x764120);
    w.ring_px = 10;
    w.rings = 0.55f;
    w.fibres = 0.1f;
    w.pores = 0.08f;
    w.variation = 0.1f;
    w.slant = 0.03f;
    w.seed = seed;
    return w;
}

inline Rgba drop_shadow(float sd_offset, float blur, float alpha) {
    return {0, 0, 0, alpha * (1.0f - smoothstep(-blur, blur, sd_offset))};
}

}  // namespace artgen
