/*
 * Shades lettering and brass ornaments one sample at a time from signed distances, negative inside
 * the shape, and returns premultiplied colour. letters_sample builds its layers from the back:
 * glow, shadow, extruded side, outline, face, then the glints from sparkle. Each is laid over the
 * result so far, so the order of the blocks is the order of depth. gold_sample works the same way
 * with a shadow, a rim and a domed face.
 */
#include "letters.h"

#include "shapes.h"

namespace artgen {

Rgba sparkle(Vec2 q, float size) {
    const float ax = std::fabs(q.x) / size, ay = std::fabs(q.y) / size;
    // Both axes must be past 1.2, because an arm runs along one axis while the other stays near
    // zero. On an arm's line at 1.2 the falloff exp(-3) still leaves an alpha of about 0.045.
    if (ax > 1.2f && ay > 1.2f) return {};
    const float arms = std::exp(-ax * 2.5f - ay * 28.0f) + std::exp(-ay * 2.5f - ax * 28.0f);
    const float core = std::exp(-(ax * ax + ay * ay) * 18.0f);
    const float a = clamp01(arms * 0.9f + core);
    return premul(Rgb{1.0f, 0.96f, 0.82f}, a);
}

Rgba letters_sample(const TextShape& t, const LetterStyle& s, Vec2 p, float aa) {
    const float d = t.sd(p);
    // With the style's defaults this is 4 + 4 + 12 + 5 + 2 = 27 pixels. Glints are placed by the
    // ink box and not by distance to a letter, so a style with sparkles cannot take the early
    // exit.
    const float reach = s.outline_w + s.extrude + std::max(s.glow_w, s.shadow_blur * 2.0f) +
                        std::max(s.shadow_offset.x, s.shadow_offset.y) + 2.0f;
    if (d > reach && s.sparkles.empty()) return {};

    Rgba out;
    if (s.glow_alpha > 0) {
        const float g = 1.0f - smoothstep(s.outline_w - 2.0f, s.outline_w + s.glow_w, d);
        out = premul(s.glow, s.glow_alpha * g * g);
    }
    // The whole thick letter (face, outline and side) casts one soft shadow.
    float side = d - s.outline_w;
    const int steps = int(std::ceil(s.extrude));
    // Each step tests the shape moved down by dy, and the smallest distance is the union of them
    // all. Steps are at most a pixel apart: an extrude of 2.5 takes three, at 0.83, 1.67 and 2.5.
    for (int k = 1; k <= steps; ++k) {
        const float dy = s.extrude * float(k) / float(steps);
        side = std::min(side, t.sd(p - Vec2{0, dy}) - s.outline_w);
    }
    if (s.shadow_alpha > 0) {
        float sh = 1e6f;
        for (int k = 0; k <= steps; ++k) {
            // max(1, steps) avoids 0 / 0 when extrude is 0; the single pass at k = 0 then casts
            // the flat outline's shadow.
            const float dy = s.extrude * float(k) / float(std::max(1, steps));
            sh = std::min(sh, t.sd(p - s.shadow_offset - Vec2{0, dy}) - s.outline_w);
        }
        const float a = s.shadow_alpha * (1.0f - smoothstep(-s.shadow_blur, s.shadow_blur, sh));
        out = over(Rgba{0, 0, 0, a}, out);
    }
    if (side < aa) {
        // Side of the letter: darker, lit a little from above so it reads as depth.
        const float shade_k = 0.8f + 0.2f * clamp01((d - s.outline_w) / std::max(1.0f, s.extrude));
        out = over(premul(s.extrude_col * shade_k, coverage(side, aa)), out);
    }
    const float od = d - s.outline_w;
    if (od < aa) {
        // The outline is a rounded tube: lighter where it faces up.
        const float e = 0.8f;
        const float gy = (t.sd(p + Vec2{0, e}) - t.sd(p - Vec2{0, e})) / (2 * e);
        const float tube = clamp01(1.0f - std::fabs(d - s.outline_w * 0.5f) / (s.outline_w * 0.5f));
        Rgb oc = s.outline * (1.0f + 0.5f * std::max(0.0f, gy) * tube);
        out = over(premul(oc, coverage(od, aa)), out);
    }
    if (d < aa) {
        const float v = clamp01((p.y - t.top()) / std::max(1.0f, t.height()));
        Rgb albedo = mix(s.fill_top, s.fill_bottom, smoothstep(0.0f, 1.0f, v));
        if (s.wood_amount > 0) {
            const Rgb g = wood(s.wood, p);
            // Brightness relative to the early wood, so the grain lightens or darkens the fill
            // without changing its hue.
            const float ratio = luminance(g) / std::max(1e-4f, luminance(s.wood.early));
            albedo = albedo * mix(1.0f, ratio, s.wood_amount);
        }
        // A quarter circle, level once s.bevel deep: with a bevel of 5, a point 2.5 inside has u =
        // 0.5 and stands 4.33 high.
        const auto height = [&](Vec2 q) {
            const float u = clamp01(-t.sd(q) / s.bevel);
            return s.bevel * std::sqrt(1.0f - (1.0f - u) * (1.0f - u));
        };
        const Vec3 n = height_normal(height, p, 0.4f);
        Shading sh;
        sh.ambient = 0.35f;
        sh.specular = 0.5f;
        sh.shininess = 20.0f;
        sh.highlight = 0.6f;
        Rgb col = shade(albedo, n, sh);
        if (s.gloss > 0) {
            // A soft sheen across the top of the line, faded out at the letter edges.
            const float band = 1.0f - smoothstep(0.3f, 0.5f, v);
            const float inner = smoothstep(0.5f, 2.5f, -d);
            col = mix(col, col * 0.6f + Rgb{0.45f, 0.42f, 0.35f}, s.gloss * band * inner);
        }
        out = over(premul(col, coverage(d, aa)), out);
    }
    for (const auto& sp : s.sparkles) {
        const Vec2 at{t.left() + sp.u * t.width(), t.top() + sp.v * t.height()};
        out = over(sparkle(p - at, sp.size), out);
    }
    return out;
}

Rgba gold_sample(const std::function<float(Vec2)>& sd, Vec2 p, float aa, float size, float top) {
    const float d = sd(p);
    if (d > 8.0f) return {};
    // At least 1.5 pixels, so small pieces keep a visible rim: size 20 would give 0.8, size 100
    // gives 4.
    const float rim_w = std::max(1.5f, size * 0.04f);
    Rgba out{0, 0, 0, 0.45f * (1.0f - smoothstep(-2.0f, 3.0f, sd(p - Vec2{1.0f, 3.0f}) - rim_w))};
    const float rim = d - rim_w;
    if (rim < aa) out = over(premul(hex(0x5a300f), coverage(rim, aa)), out);
    if (d < aa) {
        const float bevel = size * 0.17f;
        const auto height = [&](Vec2 q) {
            const float u = clamp01(-sd(q) / bevel);
            return bevel * 0.5f * std::sqrt(1.0f - (1.0f - u) * (1.0f - u));
        };
        const Vec3 n = height_normal(height, p, 0.4f);
        const float v = clamp01((p.y - top) / size);
        const Rgb albedo = mix(hex(0xfff0a0), hex(0xf09a22), smoothstep(0.0f, 1.0f, v));
        Shading sh;
        sh.ambient = 0.35f;
        sh.specular = 0.6f;
        sh.shininess = 22.0f;
        sh.highlight = 0.7f;
        out = over(premul(shade(albedo, n, sh), coverage(d, aa)), out);
    }
    return out;
}

}  // namespace artgen
