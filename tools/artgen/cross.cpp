// Posters for the two sister games: Driftstone (stones balanced on still water) and Quillmere
// (a quill and ink on parchment). Each leaves room at the foot for its "Play" button.
#include "letters.h"
#include "noise.h"
#include "sprites.h"
#include "woodwork.h"
#include "words.h"

namespace artgen {

namespace {

constexpr int kW = 560, kH = 760;
const Vec2 kCentre{280, 376};
// Around the centre (280, 376) the poster covers x 8 to 552 and y 8 to 744, leaving more of the
// canvas free below than above, where the drop shadow falls.
constexpr float kHalfX = 272, kHalfY = 368, kRadius = 36;

float sd_poster(Vec2 p) {
    return sd_round_rect(p - kCentre, kHalfX, kHalfY, kRadius);
}

// Approximate distance in pixels, true along the shorter half axis and too small along the longer
// one. For 118 by 44, a point 10 pixels beyond the side reads (128 / 118 - 1) * 44 = 3.7, so soft
// edges come out wider at the sides.
float sd_ellipse(Vec2 q, float a, float b) {
    const float l = length(Vec2{q.x / a, q.y / b});
    return (l - 1.0f) * std::min(a, b);
}

struct Stone {
    Vec2 c;
    float a, b;  // half width and half height
    // Picks the colour, shifts the seed of the mottling, and as 0 marks the stone that is darkened
    // as wet, so renumbering the stones changes more than their colour.
    uint32_t tone;
};

// Smooth river stones, heaped from the bottom up.
const Stone kCairn[] = {
    {{280, 520}, 118, 44, 0}, {{272, 452}, 94, 36, 1}, {{289, 396}, 72, 30, 2},
    {{279, 352}, 50, 22, 3},  {{283, 322}, 26, 12, 4},
};

Rgb stone_colour(uint32_t tone) {
    static const uint32_t cols[5] = {0x8a8f93, 0xb7b0a4, 0x6f7a80, 0xa9a39a, 0xd2cdc3};
    return hex(cols[tone % 5]);
}

LetterStyle title_style(Rgb top, Rgb bottom, Rgb outline, Rgb glow) {
    LetterStyle s;
    s.fill_top = top;
    s.fill_bottom = bottom;
    s.bevel = 5.0f;
    s.gloss = 0.15f;
    s.outline = outline;
    s.outline_w = 5.0f;
    s.extrude = 5.0f;
    s.extrude_col = outline * 0.6f;
    s.shadow_alpha = 0.45f;
    s.shadow_offset = {1.5f, 4.0f};
    s.shadow_blur = 3.0f;
    s.glow = glow;
    s.glow_alpha = 0.35f;
    s.glow_w = 14.0f;
    return s;
}

LetterStyle tagline_style(Rgb fill, Rgb outline) {
    LetterStyle s;
    s.fill_top = fill;
    s.fill_bottom = fill * 0.85f;
    s.bevel = 2.0f;
    s.outline = outline;
    s.outline_w = 2.6f;
    s.extrude = 1.5f;
    s.extrude_col = outline * 0.6f;
    s.shadow_alpha = 0.3f;
    s.shadow_offset = {0.6f, 1.5f};
    s.shadow_blur = 1.5f;
    return s;
}

// The rim around a poster: a raised band, `band` wide, in the colour `rim(p)` returns.
Rgba poster_rim(Vec2 p, float aa, float band, const std::function<Rgb(Vec2)>& rim,
                const std::function<Rgba(Vec2, float)>& inside) {
    const float d = sd_poster(p);
    Rgba out = drop_shadow(sd_poster(p - Vec2{2, 8}), 7.0f, 0.55f);
    if (d > aa) return out;
    // The outer edge is rounded and the face sunk from `band` pixels inwards. Just the rim is
    // shaded from this relief; the face colour comes ready from `inside`.
    const auto height = [&](Vec2 q) {
        const float dd = sd_poster(q);
        return rounded_edge(dd, 9.0f, 10.0f) - recess(dd + band, 3.0f, 5.0f);
    };
    // For a band of 22 the blend runs from d = -21.5, all rim, to d = -23, all face. Each half
    // below is skipped where its share is zero, so the two callbacks run together only within that
    // strip.
    const float in_face = 1.0f - smoothstep(-band - 1.0f, -band + 0.5f, d);
    Rgba col;
    if (in_face < 1.0f) {
        const Vec3 n = height_normal(height, p, 0.5f);
        Shading sh = wood_shading();
        sh.specular = 0.3f;
        Rgb c = shade(rim(p), n, sh);
        c = c * mix(0.55f, 1.0f, smoothstep(0.0f, 2.5f, -d));
        col = premul(c, 1.0f);
    }
    if (in_face > 0.0f) {
        Rgba face = inside(p, aa);
        // The face lies in the rim's shadow along its top and left.
        const float lip = 1.0f - smoothstep(0.0f, 10.0f, -(d + band));
        face = face * (1.0f - 0.35f * lip);
        // Scaling the premultiplied colour takes alpha down too, and this reset keeps the darkened
        // face from turning see-through. `inside` is thus expected to cover its pixel fully.
        face.a = 1.0f;
        col = face * in_face + col * (1.0f - in_face);
    }
    return over(col * coverage(d, aa), out);
}

}  // namespace

Image make_cross_driftstone() {
    const TextShape title = TextShape::fit({{fonts::kScript, "Driftstone"}}, {280, 112}, 430, 110);
    const TextShape tag =
        TextShape::fit({{fonts::kScript, say(T::art_driftstone_tagline)}}, {280, 196}, 420, 34);
    if (title.empty() || tag.empty()) return {};
    const LetterStyle ts = title_style(hex(0xffffff), hex(0xbfe3ea), hex(0x143a4c), hex(0x7fe0ff));
    const LetterStyle gs = tagline_style(hex(0xf4fbfc), hex(0x173f52));
    const auto stone_rim = [](Vec2 p) {
        const float n = fbm(p.x * 0.05f, p.y * 0.05f, 801, 4);
        const float speck = hash01(int(p.x * 1.5f), int(p.y * 1.5f), 802);
        Rgb c = mix(hex(0x5d6b73), hex(0x8e9aa0), 0.5f + 0.5f * n);
        return c * (0.92f + 0.12f * speck);
    };
    const auto water = [&](Vec2 p, float aa) {
        const float v = clamp01((p.y - 20.0f) / 700.0f);
        Rgb c = mix(hex(0x8fe3e6), hex(0x12586f), smoothstep(0.0f, 1.0f, v));
        // Caustics: bright veins where warped noise crosses zero.
        const float wx = p.x * 0.018f + 0.6f * fbm(p.x * 0.01f, p.y * 0.01f, 811, 3);
        // y runs faster than x, which flattens the veins, and separate seeds keep the two warps
        // from moving together.
        const float wy = p.y * 0.03f + 0.6f * fbm(p.x * 0.01f + 5.0f, p.y * 0.01f, 812, 3);
        // The high power leaves thin lines: noise 0 gives 1, while noise 0.1 gives 0.9 to the
        // 14th, about 0.23.
        const float vein = std::pow(1.0f - std::fabs(perlin(wx, wy, 813)), 14.0f);
        c = c + hex(0xe9ffff) * (0.3f * vein * (1.0f - 0.6f * v));
        // Rings spreading from the foot of the cairn, squashed by the low view.
        const Vec2 q{(p.x - 280.0f), (p.y - 540.0f) * 2.6f};
        const float r = length(q);
        // Crests lie about 84 pixels apart (2 pi / 0.075). The window hides the first and has
        // closed by 420, so those near 168, 251 and 335 show. Because y was stretched by 2.6, the
        // ring at 168 reaches only about 64 pixels down.
        const float ring = std::pow(0.5f + 0.5f * std::cos(r * 0.075f), 6.0f) *
                           smoothstep(110.0f, 150.0f, r) * (1.0f - smoothstep(200.0f, 420.0f, r));
        c = c + hex(0xd8ffff) * (0.18f * ring);
        // The cairn's shadow on the water, down and to the right.
        const float shadow = sd_ellipse(Vec2{p.x - 300.0f, (p.y - 556.0f)}, 150, 26);
        c = c * (1.0f - 0.35f * (1.0f - smoothstep(-20.0f, 20.0f, shadow)));
        Rgba out = premul(c, 1.0f);
        // Stones are painted in array order, the bottom one first, so each upper stone and its
        // contact shadow cover the one beneath.
        for (const Stone& s : kCairn) {
            const Vec2 q2 = p - s.c;
            const float d = sd_ellipse(q2, s.a, s.b);
            if (d > 8.0f) continue;
            // Soft contact shadow under each stone onto the one below.
            out = over(Rgba{0, 0, 0,
                            0.35f * (1.0f - smoothstep(-2.0f, 8.0f,
                                                       sd_ellipse(q2 - Vec2{4, 6}, s.a, s.b)))},
                       out);
            if (d > 1.0f) continue;
            // Squared height of a unit dome over the ellipse: 1 in the middle, 0.75 halfway to the
            // side, 0 at the rim. The clamp matters for edge pixels just outside, where the square
            // root would otherwise get a negative number.
            const float u =
                clamp01(1.0f - dot(Vec2{q2.x / s.a, q2.y / s.b}, Vec2{q2.x / s.a, q2.y / s.b}));
            const Vec3 n = normalize({q2.x / s.a * 0.9f, q2.y / s.b * 0.9f, std::sqrt(u) + 0.15f});
            Rgb albedo = stone_colour(s.tone);
            albedo = albedo * (0.9f + 0.15f * fbm(p.x * 0.08f, p.y * 0.08f, 820 + s.tone, 3));
            albedo = albedo * (0.94f + 0.1f * hash01(int(p.x * 2.0f), int(p.y * 2.0f), 830));
            Shading sh;
            sh.ambient = 0.35f;
            sh.specular = 0.35f;
            sh.shininess = 20.0f;
            Rgb col = shade(albedo, n, sh);
            // Wet at the waterline: the lowest stone darkens towards its foot.
            if (s.tone == 0) col = col * (1.0f - 0.35f * smoothstep(0.2f, 0.9f, q2.y / s.b));
            out = over(premul(col, coverage(d, aa)), out);
        }
        out = over(letters_sample(title, ts, p, aa), out);
        return over(letters_sample(tag, gs, p, aa), out);
    };
    return render(kW, kH, 2,
                  [&](Vec2 p, float aa) { return poster_rim(p, aa, 22, stone_rim, water); });
}

Image make_cross_quillmere() {
    const TextShape title = TextShape::fit({{fonts::kScript, "Quillmere"}}, {280, 112}, 400, 110);
    const TextShape tag =
        TextShape::fit({{fonts::kScript, say(T::art_quillmere_tagline)}}, {280, 196}, 320, 36);
    if (title.empty() || tag.empty()) return {};
    const LetterStyle ts = title_style(hex(0x4f69b8), hex(0x1b2657), hex(0x0d1230), hex(0xffe2a0));
    LetterStyle gs = tagline_style(hex(0x26325e), hex(0xf6e7c3));
    gs.outline_w = 2.0f;
    const auto leather = [](Vec2 p) {
        const float n = fbm(p.x * 0.08f, p.y * 0.08f, 901, 3);
        Rgb c = mix(hex(0x1c2547), hex(0x2d3a6a), 0.5f + 0.5f * n);
        // A gold tooled line around the middle of the rim.
        const float line = std::fabs(sd_poster(p) + 11.0f);
        // The line sits 11 pixels in, half of the band of 22 passed to `poster_rim` below, so the
        // two numbers have to change together.
        return mix(c, hex(0xd7a844), 1.0f - smoothstep(0.8f, 1.8f, line));
    };
    // The quill: a feather along a gently bent spine from its tip down into the inkwell.
    const Vec2 tip{438, 232}, base{218, 500};
    // From (438, 232) to (218, 500) the spine is about 347 pixels long and `axis` points down and
    // left. `across` is that turned by a quarter, so positive v lies on the upper left side.
    const Vec2 axis = (base - tip) * (1.0f / length(base - tip));
    const Vec2 across{-axis.y, axis.x};
    const float len = length(base - tip);
    const auto feather = [=](Vec2 p, float& v_out, float& t_out) {
        const Vec2 q = p - tip;
        const float u = dot(q, axis);
        const float t = u / len;
        // The sine bends the spine by 26 pixels at its middle and by next to nothing at both ends,
        // so tip and base stay where they were set.
        const float bend = 26.0f * std::sin(t * 3.14159f);
        const float v = dot(q, across) - bend;
        // Both outputs are written before the early return, because the shaft is drawn from v and
        // t beyond the vane, where the returned distance is just a large number.
        v_out = v;
        t_out = t;
        if (t < 0.0f || t > 0.78f) return 1e6f;
        const float s = t / 0.78f;
        // Wider on one side, tapering to a point at the tip and to the bare shaft below.
        const float w =
            (v > 0 ? 50.0f : 34.0f) * std::pow(std::sin(3.14159f * std::pow(s, 0.8f)), 0.75f);
        // The constant 3.14159 lies just below pi, so the sine stays above zero at the vane's end
        // and the fractional power has no negative base.
        return std::fabs(v) - w;
    };
    const Vec2 well{216, 526};
    const auto parchment = [&](Vec2 p, float aa) {
        const float n = fbm(p.x * 0.012f, p.y * 0.012f, 911, 4);
        const float fine = fbm(p.x * 0.12f, p.y * 0.12f, 912, 2);
        Rgb c = mix(hex(0xf5e6c4), hex(0xe2c98f), 0.5f + 0.45f * n);
        c = c * (0.97f + 0.05f * fine);
        // Singed, darker edges.
        const float edge = 1.0f - smoothstep(0.0f, 90.0f, -(sd_poster(p) + 22.0f));
        // Squaring holds the tone near the border: 45 pixels in, `edge` is 0.5 and the brown is
        // down to 0.45 * 0.25, about 11 percent.
        c = mix(c, hex(0x9c6b32), 0.45f * edge * edge);
        Rgba out = premul(c, 1.0f);
        // Ink blots and droplets, each a circle roughened by noise.
        const struct {
            Vec2 c;
            float r;
        } blots[] = {{{120, 300}, 30}, {{96, 352}, 9},  {{150, 262}, 7}, {{430, 470}, 22},
                     {{462, 430}, 8},  {{392, 512}, 6}, {{470, 560}, 12}};
        for (const auto& b : blots) {
            // Noise moves the radius: where it reads 0.5, a blot of 30 reaches 30 * 1.14 = 34.2
            // pixels. It is read at the page position, so the blots differ in outline while
            // sharing one seed.
            const float d =
                length(p - b.c) - b.r * (1.0f + 0.28f * fbm(p.x * 0.08f, p.y * 0.08f, 913, 2));
            if (d > 2.0f) continue;
            // Wet ink: deep blue, with a sheen where it pooled thickest.
            const float sheen =
                1.0f - smoothstep(0.0f, b.r * 0.5f, length(p - b.c + Vec2{b.r, b.r} * 0.3f));
            out =
                over(premul(hex(0x141c48) + hex(0x4a5aa0) * (0.35f * sheen), coverage(d, aa)), out);
        }
        // Inkwell: a squat glass pot with a brass collar.
        const float body = sd_round_rect(p - (well + Vec2{0, 34}), 62, 40, 26);
        const float collar = sd_round_rect(p - (well + Vec2{0, -10}), 34, 10, 4);
        out = over(
            Rgba{0, 0, 0,
                 0.3f * (1.0f - smoothstep(-6.0f, 10.0f,
                                           sd_round_rect(p - (well + Vec2{10, 52}), 64, 30, 26)))},
            out);
        if (body < 1.0f) {
            const Vec2 q = p - (well + Vec2{0, 34});
            const Vec3 n = normalize({q.x / 70.0f, q.y / 60.0f * 0.6f, 0.8f});
            Shading sh;
            sh.specular = 0.9f;
            sh.shininess = 40.0f;
            Rgb col = shade(hex(0x1d2a5c), n, sh);
            // A slim upright glint left of the middle: full within 4 pixels sideways or about 13
            // up and down, and gone at 10 and 33.
            col = col + Rgb{0.5f, 0.55f, 0.6f} *
                            (0.6f * (1.0f - smoothstep(0.0f, 6.0f,
                                                       std::fabs(q.x + 34.0f) +
                                                           std::fabs(q.y + 8.0f) * 0.3f - 4.0f)));
            out = over(premul(col, coverage(body, aa)), out);
        }
        if (collar < 1.0f) {
            const float v = clamp01((p.y - (well.y - 20.0f)) / 20.0f);
            out = over(premul(mix(hex(0xf4d27a), hex(0x9c6a1e), v), coverage(collar, aa)), out);
        }
        // The feather, its shaft and the nib dipping into the pot.
        float v, t;
        // This call fills v and t, which the shaft, barbs and splits below read, so it has to come
        // first.
        const float df = feather(p, v, t);
        const float shaft_d = std::fabs(v) - (1.2f + 2.2f * clamp01(t));
        const bool on_shaft = t > -0.02f && t < 1.04f;
        {
            // The feather's shadow on the page.
            float sv, st;
            // The same shape moved 10 right and 12 down. It writes to `sv` and `st` so that the
            // feather's own v and t survive for the drawing below.
            const float ds = feather(p - Vec2{10, 12}, sv, st);
            out = over(Rgba{0, 0, 0, 0.16f * (1.0f - smoothstep(-4.0f, 6.0f, ds))}, out);
        }
        if (df < 1.5f) {
            // Using the absolute value of v mirrors the lines on both sides of the spine, like a
            // herringbone. Along the spine they repeat about each 7.8 pixels.
            const float barbs =
                0.5f + 0.5f * std::sin((t * len * 0.9f + std::fabs(v) * 1.3f) * 0.9f);
            const float side = v > 0 ? 1.0f : 0.0f;
            Rgb col =
                mix(hex(0xfdfbf4), hex(0x7d9ad6), smoothstep(6.0f, 48.0f, std::fabs(v)) * 0.8f);
            col = col * (0.9f + 0.1f * barbs) * (0.96f + 0.06f * side);
            // A few splits in the vane, as real feathers have.
            const float split =
                std::fabs(std::sin(t * 23.0f)) < 0.06f && std::fabs(v) > 14 ? 1.0f : 0.0f;
            // In a split the coverage drops to zero and what was painted before shows through.
            // Splits start 14 pixels from the spine, so the vane stays joined along it.
            out = over(premul(col, coverage(df, aa) * (1.0f - split)), out);
            out = over(Rgba{0, 0, 0, 0.2f * (1.0f - coverage(df, aa)) * smoothstep(1.5f, 0.0f, df)},
                       out);
        }
        if (on_shaft && shaft_d < 1.0f && t < 0.98f) {
            const Rgb col = t > 0.88f ? hex(0x1a2452) : hex(0xefe6cf);
            out = over(
                premul(col * (0.85f + 0.15f * clamp01(-v / 3.0f + 0.5f)), coverage(shaft_d, aa)),
                out);
        }
        out = over(letters_sample(title, ts, p, aa), out);
        return over(letters_sample(tag, gs, p, aa), out);
    };
    return render(kW, kH, 2,
                  [&](Vec2 p, float aa) { return poster_rim(p, aa, 22, leather, parchment); });
}

}  // namespace artgen
