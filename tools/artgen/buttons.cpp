// Round wooden buttons with raised glyphs, and pill-shaped buttons with raised captions.
#include "buttons.h"

#include "letters.h"
#include "woodwork.h"
#include "words.h"

namespace artgen {

namespace {

// The caption look of every text button: cream letters with a dark rim, like the praise words.
LetterStyle caption_style(float scale) {
    // Lengths are multiplied by `scale` while colours and alpha stay fixed, so the rim keeps its
    // weight against the letters: 3.2 pixels at scale 1, 1.6 at 0.5. A length added here needs the
    // same factor.
    LetterStyle s;
    s.fill_top = hex(0xfff6dc);
    s.fill_bottom = hex(0xf2cf8c);
    s.wood = woods::maple(301);
    s.wood_amount = 0.25f;
    s.bevel = 2.5f * scale;
    s.outline = hex(0x40220f);
    s.outline_w = 3.2f * scale;
    s.extrude = 2.6f * scale;
    s.extrude_col = hex(0x2a1609);
    s.shadow_alpha = 0.35f;
    s.shadow_offset = {0.8f * scale, 2.0f * scale};
    s.shadow_blur = 1.6f * scale;
    return s;
}

WoodStyle tone_wood(ButtonTone tone, uint32_t seed) {
    switch (tone) {
        case ButtonTone::warm: {
            WoodStyle w = woods::teak(seed);
            w.early = hex(0xf0a84c);
            w.late = hex(0xc06a24);
            w.rings = 0.45f;
            return w;
        }
        case ButtonTone::green: {
            WoodStyle w = woods::olive_ash(seed);
            w.early = hex(0x8fb457);
            w.late = hex(0x5b7c2c);
            w.rings = 0.45f;
            return w;
        }
        case ButtonTone::red: {
            WoodStyle w = woods::cherry(seed);
            w.early = hex(0xd3674a);
            w.late = hex(0x9a3420);
            w.rings = 0.45f;
            return w;
        }
        case ButtonTone::stone: {
            WoodStyle w = woods::maple(seed);
            w.early = hex(0x7fb6c8);
            w.late = hex(0x4f8399);
            w.rings = 0.3f;
            w.fibres = 0.05f;
            w.pores = 0.02f;
            return w;
        }
        case ButtonTone::ink: {
            WoodStyle w = woods::walnut(seed);
            w.early = hex(0x44507e);
            w.late = hex(0x2b3257);
            w.rings = 0.35f;
            return w;
        }
        case ButtonTone::walnut: {
            WoodStyle w = woods::walnut(seed);
            w.early = hex(0x6a4128);
            w.late = hex(0x3b2214);
            w.rings = 0.5f;
            return w;
        }
        case ButtonTone::maple: {
            WoodStyle w = woods::maple(seed);
            w.early = hex(0xdcb27a);
            w.late = hex(0xb78450);
            w.rings = 0.5f;
            return w;
        }
        case ButtonTone::plain:
            break;
    }
    // Reached by `plain` and by a value matching no enumerator. The switch has no default label,
    // so a compiler can warn when a new tone lacks a case.
    WoodStyle w = shelf_wood(seed);
    w.early = hex(0x9c6436);
    w.late = hex(0x6a3a1c);
    return w;
}

}  // namespace

Image make_round_button(int size, Icon icon, uint32_t seed, std::optional<ButtonTone> tone) {
    // Measures below are written for 96 pixels and multiplied by `k`. At 96 the centre is (48, 46)
    // and the radius 42, so the disc covers rows 4 to 88 and the rows beneath are left for the
    // drop shadow.
    const float k = float(size) / 96.0f;
    const Vec2 c{float(size) * 0.5f, float(size) * (46.0f / 96.0f)};
    const float radius = 42.0f * k;
    const float unit = radius * (size > 150 ? 0.54f : 0.6f);
    const auto sd_disc = [=](Vec2 p) { return sd_circle(p - c, radius); };
    const auto sd_ring = [=](Vec2 p) { return std::fabs(sd_circle(p - c, 34.5f * k)) - 1.4f * k; };
    // Dividing by `unit` takes the point into the glyph's own space; multiplying brings the
    // distance back to pixels. Without the second step the bevel, edge line and coverage would
    // work on the wrong scale.
    const auto sd_glyph = [=](Vec2 p) { return icon_sd(icon, (p - c) * (1.0f / unit)) * unit; };
    // The normal and the cast shadow both read this one relief, so a shape added here is lit and
    // throws shade, but its colour has to be mixed in separately.
    const auto height = [=](Vec2 p) {
        float h = rounded_edge(sd_disc(p), 7.0f * k, 9.0f * k);
        h -= recess(sd_ring(p), 1.2f * k, 1.8f * k);
        h += rounded_edge(sd_glyph(p), 2.5f * k, 3.0f * k);
        return h;
    };
    const WoodStyle w = tone ? tone_wood(*tone, seed) : woods::honey(seed);
    // Grain grows with the button, but more slowly: at size 192, k is 2 and the factor about 0.66,
    // so the wood's features come out about 1.5 times as large, not twice.
    const float grain = 1.0f / std::pow(k, 0.6f);
    // Seed 12 gives 12 % 7 = 5 and 12 % 5 = 2, hence the patch of wood at (135, 61).
    const Vec2 grain_at{-20.0f + float(seed % 7u) * 31.0f, 15.0f + float(seed % 5u) * 23.0f};
    return render(size, size, 4, [=](Vec2 p, float aa) {
        const float d = sd_disc(p);
        Rgba out = drop_shadow(sd_disc(p - Vec2{0.5f, 2.5f} * k), 2.5f * k, 0.5f);
        if (d > aa) return out;
        const float dg = sd_glyph(p);
        const float on_glyph = coverage(dg, aa);
        Rgb albedo = wood(w, rotate(p - c, 0.3f) * grain + grain_at);
        // Face slightly lighter at the top, as if the disc were domed.
        albedo = albedo * (1.05f - 0.1f * clamp01((p.y - c.y + radius) / (2.0f * radius)));
        albedo = mix(albedo, hex(0xfbebcc), on_glyph);
        const Vec3 n = height_normal(height, p, 0.3f * k);
        Shading s = wood_shading();
        s.highlight = 0.6f;
        Rgb col = shade(albedo, n, s);
        col = col * (1.0f - 0.35f * cast_shadow(height, p, 4.0f * k, 1.0f * k));
        // A dark line around the glyph so it reads at a glance.
        const float edge = 1.0f - smoothstep(0.0f, 1.6f * k, std::fabs(dg + 0.3f * k));
        col = mix(col, hex(0x4a2a16), 0.75f * edge);
        const float rim = smoothstep(0.0f, 2.2f * k, -d);
        col = col * mix(0.55f, 1.0f, rim);
        return over(premul(col, coverage(d, aa)), out);
    });
}

Image make_text_button(const TextButton& b) {
    const float W = float(b.w), H = float(b.h);
    // Scale follows the height alone, so a wider pill gains room, not thicker edges. At 210 by 84,
    // k is 1, hx 99 and hy 34: the body spans x 6 to 204 and y 6 to 74, and its shadow falls in
    // the rows below.
    const float k = H / 84.0f;
    const Vec2 c{W * 0.5f, H * 0.5f - 2.0f * k};
    const float hx = W * 0.5f - 6.0f * k, hy = H * 0.5f - 8.0f * k;
    const auto sd_body = [=](Vec2 p) { return sd_round_rect(p - c, hx, hy, hy); };
    const auto sd_line = [=](Vec2 p) {
        return std::fabs(sd_round_rect(p - c, hx - 7.0f * k, hy - 7.0f * k, hy - 7.0f * k)) -
               1.1f * k;
    };
    const bool has_icon = b.icon.has_value();
    const float icon_unit = hy * 0.62f;
    const Vec2 icon_c{c.x - hx + hy + 2.0f * k, c.y};
    // At the default size the caption's room starts near x 66 beside an icon and near 30 without
    // one, and ends near 180. The caption is centred in that room, not on the pill.
    const float text_left = has_icon ? icon_c.x + icon_unit * 1.15f : c.x - hx + hy * 0.7f;
    const float text_right = c.x + hx - hy * 0.7f;
    const float text_w = text_right - text_left;
    TextShape t = TextShape::fit(
        {{fonts::kScript, say(b.label)}}, {text_left + text_w * 0.5f, c.y - 1.0f * k},
        std::min(text_w, b.label_w > 0 ? b.label_w : text_w), hy * 2.0f * b.label_h);
    // A caption that yields no shape gives an empty Image, which the caller must be ready for.
    if (t.empty()) return {};
    const auto sd_icon = [=](Vec2 p) {
        // The huge distance stands for no icon: coverage, bevel and edge line come to nothing
        // without a separate path, and the optional is read only when it holds a value.
        return has_icon ? icon_sd(*b.icon, (p - icon_c) * (1.0f / icon_unit)) * icon_unit : 1e6f;
    };
    const auto height = [=](Vec2 p) {
        float h = rounded_edge(sd_body(p), 8.0f * k, 9.0f * k);
        h -= recess(sd_line(p), 1.0f * k, 1.4f * k);
        h += rounded_edge(sd_icon(p), 2.2f * k, 2.6f * k);
        return h;
    };
    const WoodStyle w = tone_wood(b.tone, b.seed);
    const LetterStyle ls = caption_style(k);
    return render(b.w, b.h, 3, [=, &t](Vec2 p, float aa) {
        const float d = sd_body(p);
        Rgba out = drop_shadow(sd_body(p - Vec2{0.5f, 3.0f} * k), 3.0f * k, 0.5f);
        // No early return as in the round button, because the caption is laid over pixels outside
        // the body too.
        if (d < aa) {
            const float di = sd_icon(p);
            Rgb albedo = wood(w, Vec2{p.x * 0.8f, p.y * 1.2f} + Vec2{float(b.seed % 9u) * 40, 20});
            albedo = albedo * (1.06f - 0.14f * clamp01((p.y - c.y + hy) / (2.0f * hy)));
            albedo = mix(albedo, hex(0xfbebcc), coverage(di, aa));
            const Vec3 n = height_normal(height, p, 0.35f * k);
            Shading s = wood_shading();
            s.highlight = 0.6f;
            s.specular = 0.25f;
            Rgb col = shade(albedo, n, s);
            col = col * (1.0f - 0.35f * cast_shadow(height, p, 4.0f * k, 1.0f * k));
            const float edge = 1.0f - smoothstep(0.0f, 1.5f * k, std::fabs(di + 0.3f * k));
            col = mix(col, hex(0x40220f), 0.75f * edge);
            col = col * mix(0.55f, 1.0f, smoothstep(0.0f, 2.2f * k, -d));
            out = over(premul(col, coverage(d, aa)), out);
        }
        return over(letters_sample(t, ls, p, aa), out);
    });
}

}  // namespace artgen
