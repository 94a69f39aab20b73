// Signed distance functions (negative inside) and the lighting shared by every sprite.
#pragma once

#include "raster.h"

namespace artgen {

inline float sd_circle(Vec2 p, float r) {
    return length(p) - r;
}

// Rounded rectangle centred on the origin with half extents (hx, hy) and corner radius r.
inline float sd_round_rect(Vec2 p, float hx, float hy, float r) {
    const float qx = std::fabs(p.x) - hx + r;
    const float qy = std::fabs(p.y) - hy + r;
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// Squircle-ish: |x/hx|^n + |y/hy|^n = 1, distance approximated by first-order correction.
float sd_superellipse(Vec2 p, float hx, float hy, float n);

// Light comes from the top-left, slightly in front of the screen.
inline Vec3 light_dir() {
    return normalize({-0.55f, -0.72f, 0.95f});
}

// Normal of a height field h (in pixels) at p, using central differences of size eps.
template <class H>
Vec3 height_normal(const H& h, Vec2 p, float eps, float strength = 1.0f) {
    const float gx = (h(Vec2{p.x + eps, p.y}) - h(Vec2{p.x - eps, p.y})) / (2 * eps);
    const float gy = (h(Vec2{p.x, p.y + eps}) - h(Vec2{p.x, p.y - eps})) / (2 * eps);
    return normalize({-gx * strength, -gy * strength, 1.0f});
}

// How much of the light a height field blocks at p (0 lit .. 1 shadowed), by marching a few
// steps towards the light. `soft` is the height margin over which the shadow edge fades.
template <class H>
float cast_shadow(const H& h, Vec2 p, float max_dist, float soft = 1.5f) {
    const Vec3 l = light_dir();
    const float lxy = std::sqrt(l.x * l.x + l.y * l.y);
    const Vec2 dir{l.x / lxy, l.y / lxy};
    const float rise = l.z / lxy;
    const float h0 = h(p);
    float occl = 0;
    const int steps = 6;
    for (int i = 1; i <= steps; ++i) {
        const float s = max_dist * float(i) / float(steps);
        const float above = h(p + dir * s) - (h0 + s * rise);
        occl = std::max(occl, clamp01(above / soft + 0.5f));
    }
    return occl;
}

struct Shading {
    float ambient = 0.42f;  // share of light that ignores the normal
    float specular = 0.25f;
    float shininess = 24.0f;
    float tint = 0.4f;       // how much highlights take the albedo's colour
    float highlight = 0.0f;  // extra brightening of slopes that face the light
};

// Diffuse light normalised so a flat, screen-facing surface keeps its albedo exactly; slopes
// towards the light brighten, slopes away darken. Adds a warm specular glint.
Rgb shade(Rgb albedo, Vec3 n, const Shading& s = {});

}  // namespace artgen
