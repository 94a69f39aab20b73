/*
 * Builds the lettered sprites: praise banners, combo badges and the title sign. Each one fits its
 * text into a TextShape, returns an empty image if that fails, and hands render a lambda that
 * colours one point, with letters_sample supplying the lettering. praise_style gives all three
 * their base look, which the badge and the title then adjust. The medallion and the sign board are
 * described by a signed distance and a height function, and their normals and cast shadows come
 * from that height.
 */
#include "letters.h"
#include "shapes.h"
#include "sprites.h"
#include "words.h"

namespace artgen {

namespace {

// Indexed by the same 0 to 4 level as the colour tables in praise_style.
constexpr T kPraise[5] = {T::art_good, T::art_great, T::art_excellent, T::art_amazing,
                          T::art_unbelievable};

}  // namespace

// level indexes the tables unchecked, so it must be 0 to 4; the callers here clamp it or pass a
// constant. Higher levels trade grain for shine: wood_amount falls from 0.5 to 0.1 while gloss
// rises from 0 to 0.32.
LetterStyle praise_style(int level) {
    LetterStyle s;
    static const uint32_t tops[5] = {0xfbeccb, 0xffe69a, 0xffde6e, 0xfff29a, 0xfff4a0};
    static const uint32_t bottoms[5] = {0xd8a662, 0xe9a53f, 0xf39a2a, 0xf7a416, 0xff8614};
    static const uint32_t outlines[5] = {0x4a2a17, 0x4d2814, 0x52230f, 0x5a1f0a, 0x641a06};
    s.fill_top = hex(tops[level]);
    s.fill_bottom = hex(bottoms[level]);
    s.wood = woods::maple(40 + uint32_t(level));
    s.wood_amount = 0.5f - 0.1f * float(level);
    s.bevel = 4.5f;
    s.gloss = 0.08f * float(level);
    s.outline = hex(outlines[level]);
    s.outline_w = 5.0f;
    s.extrude = 5.0f;
    // Computed once from outline, so code that changes outline afterwards has to set this too, as
    // make_title_logo does.
    s.extrude_col = s.outline * 0.7f;
    s.shadow_alpha = 0.45f;
    s.shadow_offset = {1.5f, 4.0f};
    s.shadow_blur = 3.0f;
    if (level >= 3) {
        // Glints on the letters for the big clears.
        s.sparkles = {{0.07f, 0.2f, 20.0f}, {0.55f, 0.02f, 15.0f}, {0.92f, 0.18f, 22.0f}};
        if (level == 4) s.sparkles.push_back({0.33f, 0.85f, 16.0f});
    }
    if (level >= 2) {
        s.glow = hex(level == 4 ? 0xff7a1e : 0xffb43a);
        s.glow_alpha = 0.18f * float(level - 1);
        s.glow_w = 8.0f + 2.0f * float(level);
    }
    return s;
}

Image make_praise(int level) {
    level = std::clamp(level, 0, 4);
    const LetterStyle style = praise_style(level);
    // Later levels fill more of the banner.
    const float box_w = 340.0f + 30.0f * float(level);
    // Gives 6, 10 and 14 for levels 2 to 4. The text box loses that much height and its centre
    // moves down by half of it, which leaves room for the raised middle. At level 3 the box covers
    // y 25 to 113, and the rise of 10 takes the top to 15, so the whole is centred on 64 again.
    const float arch = level >= 2 ? 4.0f * float(level) - 2.0f : 0.0f;
    TextShape t = TextShape::fit({{fonts::kScript, say(kPraise[level])}}, {240, 64 + arch * 0.5f},
                                 std::min(box_w, 430.0f), 92.0f + 2.0f * float(level) - arch);
    if (t.empty()) return {};
    t.set_arch(arch);
    return render(480, 140, 3, [&](Vec2 p, float aa) { return letters_sample(t, style, p, aa); });
}

Image make_combo_badge(int level) {
    level = std::clamp(level, 0, 4);
    LetterStyle style = praise_style(level);
    style.glow_alpha = 0.0f;  // the medallion carries the glow
    style.outline_w = 4.5f;
    style.extrude = 4.0f;
    // Levels 0 to 4 read as x1 to x5.
    const std::string digit = std::to_string(level + 1);
    const TextShape t =
        TextShape::fit({{fonts::kScript, "x", 0.62f}, {fonts::kScript, digit}}, {112, 67}, 112, 72);
    if (t.empty()) return {};

    const Vec2 c{110, 70};
    const float radius = 51;
    static const uint32_t rims[5] = {0xd9ad6c, 0xe29a3c, 0xee8a2a, 0xf7b232, 0xff7a1c};
    const Rgb rim = hex(rims[level]);
    WoodStyle rim_wood = woods::honey(150 + uint32_t(level));
    // Dividing by the early wood's luminance leaves only the relative light and dark of the grain,
    // so the rim takes its hue from rims. The early colour must therefore not be black.
    const float rim_lum = luminance(rim_wood.early);
    WoodStyle face = woods::walnut(160 + uint32_t(level));
    face.early = hex(0x5a3320);
    face.late = hex(0x3a1f11);
    const auto sd_disc = [=](Vec2 p) { return sd_circle(p - c, radius); };
    const auto sd_face = [=](Vec2 p) { return sd_circle(p - c, radius - 9); };
    const auto height = [=](Vec2 p) {
        const float d = sd_disc(p), f = sd_face(p);
        // A quarter-circle edge: 0 at the border, about 6.06 three pixels in, and 7 from six
        // pixels on. The next line sinks the face by 3.5, leaving the rim raised around it.
        float h = 7.0f * std::sqrt(1.0f - std::pow(1.0f - clamp01(-d / 6.0f), 2.0f));
        h -= 3.5f * (1.0f - smoothstep(-3.0f, 0.5f, f));
        return h;
    };
    const float rays = level >= 3 ? 0.35f + 0.25f * float(level - 3) : 0.0f;
    const float glow = 0.12f * float(level);
    // t is captured by reference to avoid copying its whole distance field into the lambda.
    return render(220, 140, 3, [=, &t](Vec2 p, float aa) {
        const Vec2 q = p - c;
        const float r = length(q);
        Rgba out;
        if (glow > 0) {
            // Reaches zero at radius 69, which just fits the 140-pixel height around the centre at
            // y 70.
            const float g = 1.0f - smoothstep(radius - 4.0f, radius + 18.0f, r);
            out = premul(rim, glow * g * g);
        }
        if (rays > 0) {
            // A burst of soft rays behind the medallion for the big combos.
            const float a = std::atan2(q.y, q.x);
            // The factor 14 gives 14 spokes, and being whole it keeps them continuous where atan2
            // jumps between pi and -pi. The sixth power thins them: midway between peak and gap
            // the value is 0.5^6, about 0.016.
            const float spokes = std::pow(0.5f + 0.5f * std::cos(a * 14.0f), 6.0f);
            const float fade = 1.0f - smoothstep(radius, radius + 19.0f, r);
            out = over(
                premul(hex(0xffd36a), rays * spokes * fade * smoothstep(radius - 6.0f, radius, r)),
                out);
        }
        out = over(
            Rgba{0, 0, 0, 0.5f * (1.0f - smoothstep(-3.0f, 3.0f, sd_disc(p - Vec2{0.5f, 3.0f})))},
            out);
        const float d = sd_disc(p);
        // Goes aa past the edge so that partly covered pixels get a colour too. Farther out the
        // costly height sampling is skipped.
        if (d < aa) {
            const float f = sd_face(p);
            const float on_face = 1.0f - smoothstep(-2.0f, 0.5f, f);
            Rgb wood_rim = rim * (luminance(wood(rim_wood, rotate(q, float(level)))) / rim_lum);
            Rgb albedo = mix(wood_rim, wood(face, q + Vec2{40, 10}), on_face);
            // Burned-in glow of the face towards its centre for the hot combos.
            albedo = albedo + rim * (0.06f * float(level) * on_face * (1.0f - clamp01(r / radius)));
            const Vec3 n = height_normal(height, p, 0.35f);
            Shading sh;
            sh.ambient = 0.32f;
            sh.specular = 0.3f;
            sh.shininess = 18.0f;
            sh.highlight = 0.6f;
            Rgb col = shade(albedo, n, sh);
            col = col * (1.0f - 0.45f * cast_shadow(height, p, 5.0f));
            col = col * mix(0.55f, 1.0f, smoothstep(0.0f, 2.0f, -d));
            out = over(premul(col, coverage(d, aa)), out);
        }
        return over(letters_sample(t, style, p, aa), out);
    });
}

Image make_title_logo() {
    // Level 1 brings neither glow nor sparkles, so only colours, wood and sizes need replacing
    // below.
    LetterStyle style = praise_style(1);
    style.fill_top = hex(0xfff0b0);
    style.fill_bottom = hex(0xf0a23a);
    style.wood = woods::honey(170);
    style.wood_amount = 0.35f;
    style.outline = hex(0x3e1f0e);
    style.outline_w = 6.0f;
    style.extrude = 7.0f;
    style.extrude_col = hex(0x2a1408);
    style.bevel = 6.0f;
    style.gloss = 0.15f;
    style.shadow_offset = {2.0f, 6.0f};
    style.shadow_blur = 4.0f;
    TextShape t = TextShape::fit({{fonts::kScript, "Tessaroo"}}, {300, 100}, 500, 128);
    if (t.empty()) return {};
    t.set_arch(6.0f);

    // The sign board the letters stand on.
    const Vec2 c{300, 122};
    // The board covers y 62 to 182 and the letter box 36 to 164, so tall letters can rise over its
    // upper edge.
    const auto sd_board = [=](Vec2 p) { return sd_round_rect(p - c, 276, 60, 24); };
    // The absolute value turns the filled rectangle into a line along its border, 2.4 pixels wide
    // and 12 pixels inside the board's straight edges.
    const auto sd_line = [=](Vec2 p) {
        return std::fabs(sd_round_rect(p - c, 264, 48, 14)) - 1.2f;
    };
    const Vec2 nails[2] = {{44, 122}, {556, 122}};
    const auto sd_nails = [=](Vec2 p) {
        return std::min(sd_circle(p - nails[0], 6.0f), sd_circle(p - nails[1], 6.0f));
    };
    const auto height = [=](Vec2 p) {
        const float d = sd_board(p);
        float h = 8.0f * std::sqrt(1.0f - std::pow(1.0f - clamp01(-d / 7.0f), 2.0f));
        h -= 1.6f * (1.0f - smoothstep(-1.2f, 0.6f, sd_line(p)));
        // Domed nail heads: 2.5 high at the centre, about 1.77 halfway out, 0 at the rim. At x 44
        // and 556 they stay clear of the groove at 36 and 564.
        h += 2.5f * std::sqrt(clamp01(-sd_nails(p) / 6.0f));
        return h;
    };
    WoodStyle board = woods::walnut(171);
    board.early = hex(0x8a4f2c);
    board.late = hex(0x582d16);
    board.ring_px = 11;
    board.slant = 0.05f;
    return render(600, 220, 3, [=, &t](Vec2 p, float aa) {
        const float d = sd_board(p);
        Rgba out{0, 0, 0, 0.5f * (1.0f - smoothstep(-5.0f, 5.0f, sd_board(p - Vec2{0, 5})))};
        if (d < aa) {
            Rgb albedo = wood(board, p + Vec2{-300, -40});
            const float dn = sd_nails(p);
            albedo = mix(albedo, hex(0x9a8a78), coverage(dn, aa));
            const Vec3 n = height_normal(height, p, 0.4f);
            Shading sh;
            sh.ambient = 0.32f;
            sh.specular = 0.2f;
            sh.highlight = 0.55f;
            Rgb col = shade(albedo, n, sh);
            col = col * (1.0f - 0.4f * cast_shadow(height, p, 5.0f));
            col = col * mix(0.55f, 1.0f, smoothstep(0.0f, 2.0f, -d));
            out = over(premul(col, coverage(d, aa)), out);
        }
        return over(letters_sample(t, style, p, aa), out);
    });
}

}  // namespace artgen
