#include "wood.h"

#include "noise.h"

namespace artgen {

Rgb wood(const WoodStyle& w, Vec2 p) {
    const uint32_t s = w.seed * 7u + 3u;
    const float rp = w.ring_px;
    // Wavy grain: a slow sideways drift plus a finer wobble.
    const float wy =
        p.y +
        w.warp * (fbm(p.x * 0.35f / (rp * 30.0f), p.y * 0.5f / (rp * 10.0f), s, 3) * rp * 2.2f +
                  fbm(p.x / (rp * 6.0f), p.y / (rp * 2.0f), s + 1, 2) * rp * 0.35f);
    // The board is a slice through a tapering log: the cut sinks through the rings along x,
    // which makes the ring lines bend into arches.
    const float pith_y = fbm(p.x / (rp * 60.0f), 0.5f, s + 2, 2) * rp * 3.0f;
    const float depth = rp * w.pith_depth + p.x * w.slant;
    const float dy = wy - pith_y;
    float r = std::sqrt(dy * dy + depth * depth) / rp;
    r += 0.25f * fbm(p.x / (rp * 8.0f), p.y / (rp * 4.0f), s + 3, 3);
    const float ring_index = std::floor(r);
    const float t = r - ring_index;
    // Earlywood lightens right after the ring line and darkens towards the next.
    float late = t * t * t;
    late = std::max(late, 1.0f - smoothstep(0.0f, 0.12f, t));
    const float ring_strength = 0.55f + 0.45f * hash01(int(ring_index), 0, s + 4);
    Rgb c = mix(w.early, w.late, clamp01(late * w.rings * ring_strength));

    // Fibres and pores follow the ring lines, so they bend with the arches.
    const float along = p.x / rp;
    const float fibre = 0.6f * fbm(along * 0.15f, r * 3.5f, s + 5, 3) +
                        0.4f * perlin(along * 0.25f, r * 8.0f, s + 8);
    const float pore_n = perlin(along * 0.45f, r * 11.0f, s + 6);
    const float pore = 0.6f * smoothstep(0.45f, 0.8f, pore_n);
    const float blotch = fbm(p.x / (rp * 25.0f), p.y / (rp * 9.0f), s + 7, 3);
    // Latewood is a touch redder and more saturated than the pale earlywood.
    c = mix(c, c * Rgb{1.04f, 0.97f, 0.9f}, clamp01(late * w.rings));
    const float k = 1.0f + 2.2f * w.fibres * fibre + w.variation * blotch - 2.5f * w.pores * pore;
    c = c * std::max(0.2f, k);
    return c;
}

namespace {
bool g_dark_wood = false;
}  // namespace

bool dark_wood() {
    return g_dark_wood;
}

void set_dark_wood(bool dark) {
    g_dark_wood = dark;
}

namespace woods {

WoodStyle maple(uint32_t seed) {
    return {.early = hex(0xf3d7a4),
            .late = hex(0xd6a86a),
            .ring_px = 9,
            .rings = 0.55f,
            .fibres = 0.07f,
            .pores = 0.05f,
            .variation = 0.06f,
            .seed = seed};
}

WoodStyle honey(uint32_t seed) {
    return {.early = hex(0xe9b466),
            .late = hex(0xb9732f),
            .ring_px = 8,
            .rings = 0.6f,
            .fibres = 0.09f,
            .pores = 0.09f,
            .variation = 0.07f,
            .seed = seed};
}

WoodStyle cherry(uint32_t seed) {
    return {.early = hex(0xc9603f),
            .late = hex(0x8a2c19),
            .ring_px = 8,
            .rings = 0.55f,
            .fibres = 0.08f,
            .pores = 0.06f,
            .variation = 0.07f,
            .seed = seed};
}

WoodStyle walnut(uint32_t seed) {
    return {.early = hex(0x8e5a36),
            .late = hex(0x55301a),
            .ring_px = 8,
            .rings = 0.6f,
            .fibres = 0.1f,
            .pores = 0.1f,
            .variation = 0.08f,
            .seed = seed};
}

WoodStyle teak(uint32_t seed) {
    return {.early = hex(0xe59a3e),
            .late = hex(0xab5a1c),
            .ring_px = 9,
            .rings = 0.5f,
            .fibres = 0.08f,
            .pores = 0.07f,
            .variation = 0.07f,
            .seed = seed};
}

WoodStyle olive_ash(uint32_t seed) {
    return {.early = hex(0xb7b07a),
            .late = hex(0x7a7446),
            .ring_px = 9,
            .rings = 0.6f,
            .fibres = 0.08f,
            .pores = 0.08f,
            .variation = 0.07f,
            .seed = seed};
}

WoodStyle dark_plank(uint32_t seed) {
    // Under the dark woods the wall is near-black smoked oak, so the walnut board still lifts off.
    return {.early = hex(dark_wood() ? 0x3a271b : 0x5c3a24),
            .late = hex(dark_wood() ? 0x1c120b : 0x341f12),
            .ring_px = 14,
            .rings = 0.55f,
            .fibres = 0.12f,
            .pores = 0.1f,
            .variation = 0.12f,
            .slant = 0.035f,
            .pith_depth = 4.0f,
            .seed = seed};
}

WoodStyle stained(Rgb early, Rgb late, uint32_t seed) {
    return {.early = early,
            .late = late,
            .ring_px = 7.5f,
            .rings = 0.8f,
            .fibres = 0.12f,
            .pores = 0.08f,
            .variation = 0.08f,
            .seed = seed};
}

}  // namespace woods

}  // namespace artgen
