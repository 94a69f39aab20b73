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

namespace woods {

WoodStyle maple(uint32_t seed) {
    WoodStyle w;
    w.early = hex(0xf3d7a4);
    w.late = hex(0xd6a86a);
    w.ring_px = 9;
    w.rings = 0.55f;
    w.fibres = 0.07f;
    w.pores = 0.05f;
    w.variation = 0.06f;
    w.seed = seed;
    return w;
}

WoodStyle honey(uint32_t seed) {
    WoodStyle w;
    w.early = hex(0xe9b466);
    w.late = hex(0xb9732f);
    w.ring_px = 8;
    w.rings = 0.6f;
    w.fibres = 0.09f;
    w.pores = 0.09f;
    w.variation = 0.07f;
    w.seed = seed;
    return w;
}

WoodStyle cherry(uint32_t seed) {
    WoodStyle w;
    w.early = hex(0xc9603f);
    w.late = hex(0x8a2c19);
    w.ring_px = 8;
    w.rings = 0.55f;
    w.fibres = 0.08f;
    w.pores = 0.06f;
    w.variation = 0.07f;
    w.seed = seed;
    return w;
}

WoodStyle walnut(uint32_t seed) {
    WoodStyle w;
    w.early = hex(0x8e5a36);
    w.late = hex(0x55301a);
    w.ring_px = 8;
    w.rings = 0.6f;
    w.fibres = 0.1f;
    w.pores = 0.1f;
    w.variation = 0.08f;
    w.seed = seed;
    return w;
}

WoodStyle teak(uint32_t seed) {
    WoodStyle w;
    w.early = hex(0xe59a3e);
    w.late = hex(0xab5a1c);
    w.ring_px = 9;
    w.rings = 0.5f;
    w.fibres = 0.08f;
    w.pores = 0.07f;
    w.variation = 0.07f;
    w.seed = seed;
    return w;
}

WoodStyle olive_ash(uint32_t seed) {
    WoodStyle w;
    w.early = hex(0xb7b07a);
    w.late = hex(0x7a7446);
    w.ring_px = 9;
    w.rings = 0.6f;
    w.fibres = 0.08f;
    w.pores = 0.08f;
    w.variation = 0.07f;
    w.seed = seed;
    return w;
}

WoodStyle dark_plank(uint32_t seed) {
    WoodStyle w;
    w.early = hex(0x5c3a24);
    w.late = hex(0x341f12);
    w.ring_px = 14;
    w.rings = 0.55f;
    w.fibres = 0.12f;
    w.pores = 0.1f;
    w.variation = 0.12f;
    w.slant = 0.035f;
    w.pith_depth = 4.0f;
    w.seed = seed;
    return w;
}

}  // namespace woods

}  // namespace artgen
