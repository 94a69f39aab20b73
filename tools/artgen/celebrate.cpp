// The continue offer and the new-best celebration: golden lettering, a countdown medallion,
// a burst behind "New Best!" and the small "NEW" tag.
#include "icons.h"
#include "letters.h"
#include "sprites.h"
#include "woodwork.h"
#include "words.h"

namespace artgen {

namespace {

// Soft golden rays around `c`, `spokes` of them, fading out between r0 and r1.
Rgba rays(Vec2 q, int spokes, float r0, float r1, float alpha, float turn = 0.0f) {
    const float r = length(q);
    if (r > r1) return {};
    const float a = std::atan2(q.y, q.x) + turn;
    // The cosine gives one peak per spoke and the cube narrows it: halfway down the slope, 0.5
    // becomes 0.125. `spokes` is whole, so the pattern meets itself where atan2 jumps from pi to
    // -pi.
    const float s = std::pow(0.5f + 0.5f * std::cos(a * float(spokes)), 3.0f);
    // Fades towards the middle, where the spokes would crowd together, as well as outwards: with
    // r0 140 and r1 290 it is full from 84 to 140 and gone at 290.
    const float fade = (1.0f - smoothstep(r0, r1, r)) * smoothstep(0.0f, r0 * 0.6f, r);
    return premul(mix(hex(0xffc84a), hex(0xfff2b0), s), alpha * s * fade);
}

float sd_crown(Vec2 p) {
    // Unit crown, about -1..1 wide and -0.9..0.6 tall, y down.
    float d = sd_round_rect(p - Vec2{0, 0.42f}, 0.78f, 0.18f, 0.06f);
    // The smallest distance wins, which joins the parts into one outline. The points start at y
    // 0.3, inside the band that reaches up to 0.24, so no gap opens between them.
    d = std::min(d, sd_triangle(p, {-0.78f, 0.3f}, {-0.62f, -0.52f}, {-0.18f, 0.3f}));
    d = std::min(d, sd_triangle(p, {-0.36f, 0.3f}, {0.0f, -0.74f}, {0.36f, 0.3f}));
    d = std::min(d, sd_triangle(p, {0.18f, 0.3f}, {0.62f, -0.52f}, {0.78f, 0.3f}));
    d = std::min(d, sd_circle(p - Vec2{-0.62f, -0.58f}, 0.11f));
    d = std::min(d, sd_circle(p - Vec2{0.62f, -0.58f}, 0.11f));
    return std::min(d, sd_circle(p - Vec2{0.0f, -0.82f}, 0.12f));
}

}  // namespace

Image make_continue_title() {
    LetterStyle style = praise_style(2);
    TextShape t =
        TextShape::fit({{fonts::kScript, say(T::art_one_more_chance)}}, {310, 88}, 570, 112);
    if (t.empty()) return {};
    t.set_arch(8.0f);
    return render(620, 170, 3, [&](Vec2 p, float aa) { return letters_sample(t, style, p, aa); });
}

Image make_counter_disc() {
    const Vec2 c{100, 97};
    const float radius = 88;
    const auto sd_disc = [=](Vec2 p) { return sd_circle(p - c, radius); };
    const auto sd_face = [=](Vec2 p) { return sd_circle(p - c, radius - 15); };
    // With radius 88 the face ends at 73 and this groove sits at 80.5, midway across the rim.
    const auto sd_ring = [=](Vec2 p) { return std::fabs(sd_circle(p - c, radius - 7.5f)) - 1.2f; };
    const auto height = [=](Vec2 p) {
        float h = rounded_edge(sd_disc(p), 9.0f, 10.0f);
        h -= recess(sd_face(p), 4.0f, 5.0f);
        h -= recess(sd_ring(p), 1.0f, 1.2f);
        return h;
    };
    WoodStyle rim = woods::honey(701);
    rim.early = hex(0xf2b856);
    rim.late = hex(0xc97a2a);
    WoodStyle face = woods::walnut(702);
    face.early = hex(0x5a3320);
    face.late = hex(0x3a1f11);
    face.rings = 0.4f;
    return render(200, 200, 3, [=](Vec2 p, float aa) {
        const Vec2 q = p - c;
        Rgba out = rays(q, 16, radius, radius + 12, 0.0f);
        out = over(drop_shadow(sd_disc(p - Vec2{1, 4}), 4.0f, 0.5f), out);
        const float d = sd_disc(p);
        if (d > aa) return out;
        // Runs from 1 two pixels inside the face to 0 half a pixel outside it, so the two woods
        // blend over a short slope instead of meeting in a jagged step.
        const float on_face = 1.0f - smoothstep(-2.0f, 0.5f, sd_face(p));
        Rgb albedo =
            mix(wood(rim, rotate(q, 0.6f) + Vec2{30, 0}), wood(face, q + Vec2{40, 10}), on_face);
        // The face glows warm towards its middle, where the digit stands.
        albedo = albedo + hex(0xd9822b) * (0.12f * on_face * (1.0f - clamp01(length(q) / 70.0f)));
        const Vec3 n = height_normal(height, p, 0.4f);
        Shading sh = wood_shading();
        sh.specular = 0.3f;
        sh.highlight = 0.6f;
        Rgb col = shade(albedo, n, sh);
        col = col * (1.0f - 0.45f * cast_shadow(height, p, 6.0f));
        col = col * mix(0.55f, 1.0f, smoothstep(0.0f, 2.2f, -d));
        return over(premul(col, coverage(d, aa)), out);
    });
}

Image make_count_digit(int digit) {
    LetterStyle style = praise_style(1);
    style.outline_w = 6.0f;
    style.extrude = 6.0f;
    style.bevel = 6.0f;
    style.shadow_offset = {2.0f, 5.0f};
    // The digit is centred 5 pixels above the image's middle, which leaves the extrusion and
    // shadow more room below. A longer number goes into the same 100 by 104 box.
    TextShape t = TextShape::fit({{fonts::kScript, std::to_string(digit)}}, {70, 80}, 100, 104);
    if (t.empty()) return {};
    return render(140, 170, 3, [&](Vec2 p, float aa) { return letters_sample(t, style, p, aa); });
}

Image make_best_effect() {
    LetterStyle style = praise_style(4);
    TextShape t = TextShape::fit({{fonts::kScript, say(T::art_new_best)}}, {300, 212}, 470, 112);
    if (t.empty()) return {};
    t.set_arch(12.0f);
    const Vec2 burst_c{300, 170};
    const Vec2 crown_c{300, 88};
    const float crown_s = 62;
    // One crown unit is 62 pixels, so the crown spans y from about 30 to 125, clear of the
    // caption's box, which starts at 156. The distance is scaled back to pixels for the sampling
    // below.
    const auto crown = [=](Vec2 p) { return sd_crown((p - crown_c) * (1.0f / crown_s)) * crown_s; };
    return render(600, 340, 3, [&](Vec2 p, float aa) {
        const Vec2 q = p - burst_c;
        // A burst of rays squashed to the banner's shape, and a warm glow in its heart.
        const Vec2 e{q.x, q.y * 2.0f};
        // Doubling y makes the rays end 290 pixels out sideways but 145 up and down, so around
        // (300, 170) they stay inside the 600 by 340 image. The turn of 0.09 is about a quarter of
        // the spacing between 18 spokes.
        Rgba out = rays(e, 18, 140, 290, 0.75f, 0.09f);
        const float g = 1.0f - smoothstep(0.0f, 260.0f, length(e));
        out = over(premul(hex(0xffb43a), 0.35f * g * g), out);
        // The crown reaches about 48 pixels to each side and 58 up, so this box of about 80 holds
        // it and spares distant pixels the gold lookup.
        if (std::fabs(p.x - crown_c.x) < crown_s * 1.3f &&
            std::fabs(p.y - crown_c.y) < crown_s * 1.3f)
            out = over(gold_sample(crown, p, aa, crown_s * 1.5f, crown_c.y - crown_s), out);
        return over(letters_sample(t, style, p, aa), out);
    });
}

Image make_new_mark() {
    const Vec2 c{55, 29};
    const float tilt = -0.14f;
    const auto sd_tag = [=](Vec2 p) { return sd_round_rect(rotate(p - c, -tilt), 45, 20, 11); };
    LetterStyle style = praise_style(0);
    style.fill_top = hex(0xfffbe8);
    style.fill_bottom = hex(0xffe3a0);
    style.wood_amount = 0.0f;
    style.outline = hex(0x5e1208);
    style.outline_w = 2.6f;
    style.extrude = 2.0f;
    style.extrude_col = hex(0x3a0a04);
    style.bevel = 2.0f;
    style.shadow_alpha = 0.3f;
    style.shadow_offset = {0.6f, 1.5f};
    style.shadow_blur = 1.2f;
    TextShape t = TextShape::fit({{fonts::kScript, say(T::art_new_tag)}}, c, 64, 26);
    if (t.empty()) return {};
    const auto height = [=](Vec2 p) {
        // A pill with a rounded edge, less a groove 1.6 pixels wide that runs 4.5 pixels inside
        // that edge.
        return rounded_edge(sd_tag(p), 4.0f, 4.0f) -
               recess(std::fabs(sd_tag(p) + 4.5f) - 0.8f, 0.8f, 0.8f);
    };
    WoodStyle w = woods::cherry(711);
    w.early = hex(0xef5a36);
    w.late = hex(0xc23a1c);
    w.rings = 0.35f;
    return render(110, 60, 4, [&](Vec2 p, float aa) {
        const float d = sd_tag(p);
        Rgba out = drop_shadow(sd_tag(p - Vec2{0.5f, 2.0f}), 2.0f, 0.45f);
        if (d < aa) {
            const Rgb albedo = wood(w, rotate(p - c, -tilt) * 0.8f + Vec2{30, 5});
            const Vec3 n = height_normal(height, p, 0.3f);
            Shading sh = wood_shading();
            sh.specular = 0.35f;
            Rgb col = shade(albedo, n, sh);
            col = col * mix(0.55f, 1.0f, smoothstep(0.0f, 1.5f, -d));
            out = over(premul(col, coverage(d, aa)), out);
        }
        // The text was fitted level around `c`, so its sample point gets the same turn as in
        // `sd_tag`. Changing one turn without the other would set the caption askew on its tag.
        const Vec2 tp = c + rotate(p - c, -tilt);
        return over(letters_sample(t, style, tp, aa), out);
    });
}

}  // namespace artgen
