#include "shapes.h"
#include "sprites.h"

namespace artgen {

namespace {

// Rounded-over edge: steep at the rim, easing flat onto the face.
inline float bevel_profile(float t) {
    const float u = 1.0f - t;
    return 0.6f * std::sqrt(std::max(0.0f, 1.0f - u * u)) + 0.4f * (1.0f - u * u * u);
}

}  // namespace

Rgba block_sample(const BlockLook& b, Vec2 p, float aa) {
    const Vec2 c{b.size * 0.5f, b.size * 0.5f};
    const Vec2 q = p - c;
    const float d = sd_round_rect(q, b.half, b.half, b.radius);

    Rgba under;
    if (b.glow_alpha > 0) {
        const float g = 1.0f - smoothstep(-1.0f, b.glow_width, d);
        under = premul(b.glow, b.glow_alpha * g * g);
    }
    if (b.shadow_alpha > 0) {
        const float ds = sd_round_rect(q - b.shadow_offset, b.half, b.half, b.radius);
        const float a = b.shadow_alpha * (1.0f - smoothstep(-b.shadow_blur, b.shadow_blur, ds));
        under = over(under, Rgba{0, 0, 0, a});
    }
    const float cov = coverage(d, aa);
    if (cov <= 0) return under;

    const auto height = [&](Vec2 s) {
        const Vec2 r = s - c;
        const float ds = sd_round_rect(r, b.half, b.half, b.radius);
        const float t = clamp01(-ds / b.bevel);
        const float nx = r.x / b.half, ny = r.y / b.half;
        const float dome = b.dome * (1.0f - 0.5f * (nx * nx + ny * ny));
        return b.bevel * 0.9f * bevel_profile(t) + dome * smoothstep(0.0f, 1.0f, t);
    };
    const Vec3 n = height_normal(height, p, 0.35f);

    const Vec2 g = rotate(q, b.grain_angle) + b.grain_offset;
    Rgb albedo = wood(b.wood, g);
    // Light falls off towards the bottom-right of the face.
    albedo = albedo * (1.0f + 0.07f * (-(q.x + q.y) / (2.0f * b.half)));

    Shading s;
    s.ambient = 0.3f;
    s.highlight = 0.7f;
    s.specular = b.gloss;
    s.shininess = 18.0f;
    Rgb col = shade(albedo, n, s);
    // Dark rim keeps neighbouring blocks apart.
    const float rim = smoothstep(0.0f, b.outline * 2.0f, -d);
    col = col * mix(b.outline_dark, 1.0f, rim);
    if (b.rim_light_amount > 0) {
        const float band =
            smoothstep(0.5f, 2.0f, -d) * (1.0f - smoothstep(2.5f, b.bevel + 2.0f, -d));
        col = col + b.rim_light * (band * b.rim_light_amount);
    }
    return over(premul(col, cov), under);
}

Image block_image(const BlockLook& b) {
    const int n = int(b.size);
    return render(n, n, 4, [&](Vec2 p, float aa) { return block_sample(b, p, aa); });
}

BlockLook placed_block() {
    BlockLook b;
    b.size = 76;
    b.half = 35.5f;
    b.radius = 10;
    b.bevel = 7;
    b.shadow_offset = {0.5f, 1.0f};
    b.shadow_blur = 1.1f;
    b.wood = woods::maple(11);
    if (dark_wood()) {
        // Light oak on the walnut board: warmer than the maple, still far from the gold.
        b.wood.early = hex(0xe6c08a);
        b.wood.late = hex(0xbb8750);
    }
    b.grain_offset = {-40, 23};
    return b;
}

BlockLook highlight_block() {
    BlockLook b = placed_block();
    WoodStyle w = woods::honey(12);
    w.early = hex(0xffd35c);
    w.late = hex(0xf0a12a);
    w.rings = 0.35f;
    b.wood = w;
    b.gloss = 0.6f;
    b.half = 35;
    b.glow = hex(0xffc23a);
    b.glow_alpha = 0.9f;
    b.glow_width = 2.6f;
    b.shadow_alpha = 0.0f;
    b.rim_light = hex(0xfff1b0);
    b.rim_light_amount = 0.35f;
    b.outline_dark = 0.8f;
    return b;
}

BlockLook piece_block(int tone) {
    BlockLook b;
    b.size = 84;
    b.half = 39.5f;
    b.radius = 11;
    b.bevel = 8;
    b.outline = 1.6f;
    b.outline_dark = 0.45f;
    b.shadow_offset = {0.5f, 1.0f};
    b.shadow_blur = 0.9f;
    // Six stains far apart in hue, all of a middle lightness: darker than the tray's pale wells
    // and the cream of placed blocks, lighter than the board's empty grooves, and clear of the
    // gold line highlight. Half transparent over a well they wash out to a pale, greyed ghost
    // that no stain resembles, which is how a locked piece reads.
    static const uint32_t stains[6][2] = {
        {0x3f86d8, 0x1f4f9c},  // sky blue
        {0x0c8584, 0x054c4e},  // teal
        {0xd43a3e, 0x8c1820},  // cherry red
        {0x9c5ccc, 0x5e2c88},  // plum
        {0xdd7615, 0x9d440c},  // amber
        {0x4e9e34, 0x2a6018},  // leaf green
    };
    const int t = std::clamp(tone, 0, 5);
    b.wood = woods::stained(hex(stains[t][0]), hex(stains[t][1]), 21u + uint32_t(t));
    // Each tone shows a different part of its board so the set does not look stamped.
    static const Vec2 offsets[6] = {{-55, 20}, {-30, -12}, {-70, 18},
                                    {-20, -8}, {-85, 24},  {-45, -16}};
    static const float angles[6] = {0.0f, 0.04f, -0.05f, 0.03f, -0.03f, 0.05f};
    b.grain_offset = offsets[t];
    b.grain_angle = angles[t];
    return b;
}

}  // namespace artgen
