// Small wooden UI pieces: tray shelf, score plate, pause button, loading bar, shadow, icon.
#include "game/layout/screen_layout.h"
#include "icons.h"
#include "letters.h"
#include "shapes.h"
#include "sprites.h"
#include "woodwork.h"

namespace artgen {

Image make_tray_panel() {
    // Top surface of the shelf, and its front edge seen below it.
    const Vec2 top_c{360, 127};
    const float top_hx = 352, top_hy = 79, top_r = 22;
    const Vec2 front_c{360, 196};
    const float front_hx = 352, front_hy = 36, front_r = 22;
    const auto sd_top = [=](Vec2 p) { return sd_round_rect(p - top_c, top_hx, top_hy, top_r); };
    const auto sd_front = [=](Vec2 p) {
        return sd_round_rect(p - front_c, front_hx, front_hy, front_r);
    };
    const auto sd_panel = [=](Vec2 p) { return sd_round_rect(p - top_c, 342, 69, 14); };
    // One well under each of the game's tray slots.
    const auto sd_slot = [=](Vec2 p) {
        float d = 1e6f;
        for (int s = -1; s <= 1; ++s)
            d = std::min(d, sd_superellipse(p - Vec2{360 + s * tess::Layout::kSlotSpacing, 124},
                                            tess::Layout::kSlotWell.x / 2,
                                            tess::Layout::kSlotWell.y / 2, 4.0f));
        return d;
    };
    const auto height = [=](Vec2 p) {
        float h = rounded_edge(sd_top(p), 6.0f, 12.0f);
        h -= recess(sd_panel(p), 2.5f, 2.5f);
        h -= recess(sd_slot(p), 4.0f, 3.0f);
        return h;
    };
    const WoodStyle w = shelf_wood(81);
    WoodStyle lining = woods::maple(82);
    lining.early = hex(0xecdcbc);
    lining.late = hex(0xd2b994);
    lining.rings = 0.45f;
    if (dark_wood()) {
        // Under the dark woods the wells are lined in walnut a shade darker than the board's
        // empty grooves: every stain then stands light in them, as on the board, and a locked
        // piece sinks into them.
        lining.early = hex(0x40281a);
        lining.late = hex(0x24150b);
        lining.rings = 0.5f;
    }
    return render(720, 240, 2, [=](Vec2 p, float aa) {
        const float dt = sd_top(p), df = sd_front(p);
        const float d_all = std::min(dt, df);
        Rgba out =
            drop_shadow(std::min(sd_top(p - Vec2{0, 4}), sd_front(p - Vec2{0, 4})), 5.0f, 0.55f);
        if (d_all > aa) return out;
        // Front edge: the same board seen side-on, in shade, lit a little along its top lip.
        if (df < aa && dt > -aa) {
            Rgb a = wood(w, Vec2{p.x * 0.9f + 500.0f, p.y * 0.5f});
            const float v = clamp01((p.y - 200.0f) / 32.0f);
            Rgb c = a * mix(0.55f, 0.32f, v);
            // Rounded bottom corner of the front edge.
            c = c * (0.7f + 0.3f * smoothstep(0.0f, 5.0f, -df));
            out = over(premul(c, coverage(df, aa)), out);
        }
        if (dt < aa) {
            Rgb albedo = wood(w, p);
            const float ds = sd_slot(p);
            const float in_slot = 1.0f - smoothstep(-2.0f, 0.5f, ds);
            // The wells are lined with pale ash (dark walnut under the dark woods): every stain
            // stands dark on it, and a piece shown half transparent fades into it like a ghost.
            albedo = mix(albedo, wood(lining, p + Vec2{-140.0f, 60.0f}), in_slot);
            const float dpnl = sd_panel(p);
            const float in_panel = 1.0f - smoothstep(-1.0f, 0.5f, dpnl);
            albedo = mix(albedo, albedo * 0.9f, in_panel);
            const Vec3 n = height_normal(height, p, 0.5f);
            Rgb c = shade(albedo, n, wood_shading());
            c = c * (1.0f - 0.4f * cast_shadow(height, p, 6.0f));
            // Soft occlusion along the slot walls.
            c = c * (1.0f - 0.18f * in_slot * (1.0f - smoothstep(0.0f, 10.0f, -ds)));
            out = over(premul(c, coverage(dt, aa)), out);
        }
        return out;
    });
}

Image make_plate(int width) {
    const float half = float(width) * 0.5f;
    const Vec2 c{half, 46};
    const auto sd_outer = [=](Vec2 p) { return sd_round_rect(p - c, half - 4.0f, 42, 22); };
    const auto sd_inner = [=](Vec2 p) { return sd_round_rect(p - c, half - 16.0f, 30, 13); };
    const auto height = [=](Vec2 p) {
        return rounded_edge(sd_outer(p), 5.0f, 8.0f) - recess(sd_inner(p), 3.0f, 3.5f);
    };
    const WoodStyle frame = shelf_wood(91);
    WoodStyle inner = woods::walnut(92);
    inner.early = hex(0x4a2b18);
    inner.late = hex(0x331b0e);
    inner.rings = 0.35f;
    inner.fibres = 0.06f;
    inner.pores = 0.04f;
    inner.variation = 0.05f;
    return render(width, 96, 3, [=](Vec2 p, float aa) {
        const float d = sd_outer(p);
        Rgba out = drop_shadow(sd_outer(p - Vec2{0, 3}), 3.0f, 0.5f);
        if (d > aa) return out;
        const float di = sd_inner(p);
        const float t = 1.0f - smoothstep(-1.5f, 0.5f, di);
        Rgb albedo = mix(wood(frame, p + Vec2{30, 0}), wood(inner, p), t);
        const Vec3 n = height_normal(height, p, 0.4f);
        Rgb col = shade(albedo, n, wood_shading());
        col = col * (1.0f - 0.5f * cast_shadow(height, p, 6.0f));
        // Keep the middle calm for the score text: a faint vertical shading only.
        col = col * (1.0f - 0.12f * t * (1.0f - smoothstep(0.0f, 8.0f, -di)));
        return over(premul(col, coverage(d, aa)), out);
    });
}

Image make_pause_button() {
    const Vec2 c{48, 46};
    const auto sd_disc = [=](Vec2 p) { return sd_circle(p - c, 42); };
    const auto sd_ring = [=](Vec2 p) { return std::fabs(sd_circle(p - c, 34.5f)) - 1.4f; };
    const auto sd_bars = [=](Vec2 p) {
        const float a = sd_round_rect(p - Vec2{c.x - 10, c.y}, 5.5f, 16, 4.5f);
        const float b = sd_round_rect(p - Vec2{c.x + 10, c.y}, 5.5f, 16, 4.5f);
        return std::min(a, b);
    };
    const auto height = [=](Vec2 p) {
        float h = rounded_edge(sd_disc(p), 7.0f, 9.0f);
        h -= recess(sd_ring(p), 1.2f, 1.8f);
        h += rounded_edge(sd_bars(p), 2.5f, 3.0f);
        return h;
    };
    const WoodStyle w = woods::honey(101);
    return render(96, 96, 4, [=](Vec2 p, float aa) {
        const float d = sd_disc(p);
        Rgba out = drop_shadow(sd_disc(p - Vec2{0.5f, 2.5f}), 2.5f, 0.5f);
        if (d > aa) return out;
        const float db = sd_bars(p);
        const float on_bar = coverage(db, aa);
        Rgb albedo = wood(w, rotate(p - c, 0.3f) + Vec2{-20, 15});
        // Face slightly lighter at the top, as if the disc were domed.
        albedo = albedo * (1.05f - 0.1f * clamp01((p.y - c.y + 42.0f) / 84.0f));
        albedo = mix(albedo, hex(0xfbebcc), on_bar);
        const Vec3 n = height_normal(height, p, 0.3f);
        Shading s = wood_shading();
        s.highlight = 0.6f;
        Rgb col = shade(albedo, n, s);
        col = col * (1.0f - 0.35f * cast_shadow(height, p, 4.0f, 1.0f));
        // A dark line around the bars so the glyph reads at a glance.
        const float edge = 1.0f - smoothstep(0.0f, 1.6f, std::fabs(db + 0.3f));
        col = mix(col, hex(0x4a2a16), 0.75f * edge);
        const float rim = smoothstep(0.0f, 2.2f, -d);
        col = col * mix(0.55f, 1.0f, rim);
        return over(premul(col, coverage(d, aa)), out);
    });
}

Image make_bar_groove() {
    const Vec2 c{210, 18};
    const auto sd_strip = [=](Vec2 p) { return sd_round_rect(p - c, 209, 17, 17); };
    const auto sd_channel = [=](Vec2 p) { return sd_round_rect(p - c, 205, 13, 13); };
    const auto height = [=](Vec2 p) {
        return rounded_edge(sd_strip(p), 3.0f, 5.0f) - recess(sd_channel(p), 3.0f, 5.0f);
    };
    const WoodStyle w = shelf_wood(111);
    return render(420, 36, 4, [=](Vec2 p, float aa) {
        const float d = sd_strip(p);
        if (d > aa) return Rgba{};
        const float dc = sd_channel(p);
        const float inside = 1.0f - smoothstep(-2.5f, 0.5f, dc);
        Rgb albedo = wood(w, p + Vec2{40, 0});
        albedo = mix(albedo, hex(0x2e190d), inside * 0.85f);
        const Vec3 n = height_normal(height, p, 0.3f);
        Rgb col = shade(albedo, n, wood_shading());
        col = col * (1.0f - 0.55f * cast_shadow(height, p, 6.0f, 1.0f));
        col = col * mix(0.6f, 1.0f, smoothstep(0.0f, 1.5f, -d));
        return premul(col, coverage(d, aa));
    });
}

Image make_bar_fill() {
    const Vec2 c{204, 12};
    const auto sd_bar = [=](Vec2 p) { return sd_round_rect(p - c, 204, 12, 12); };
    const auto height = [=](Vec2 p) { return rounded_edge(sd_bar(p), 7.0f, 6.0f); };
    WoodStyle w = woods::teak(121);
    w.early = hex(0xf5a83e);
    w.late = hex(0xc96b1c);
    w.rings = 0.4f;
    return render(408, 24, 4, [=](Vec2 p, float aa) {
        const float d = sd_bar(p);
        if (d > aa) return Rgba{};
        Rgb albedo = wood(w, Vec2{p.x * 0.6f, p.y * 1.2f} + Vec2{0, -30});
        const Vec3 n = height_normal(height, p, 0.3f);
        Shading s = wood_shading();
        s.specular = 0.5f;
        s.highlight = 0.7f;
        Rgb col = shade(albedo, n, s);
        // Glossy streak along the upper third, like a varnished strip.
        const float streak = smoothstep(3.0f, 6.0f, p.y) * (1.0f - smoothstep(6.0f, 10.0f, p.y));
        col = col + Rgb{0.35f, 0.3f, 0.2f} * (streak * smoothstep(2.0f, 10.0f, -d));
        col = col * mix(0.55f, 1.0f, smoothstep(0.0f, 1.5f, -d));
        return premul(col, coverage(d, aa));
    });
}

Image make_piece_shadow() {
    return render(84, 84, 2, [](Vec2 p, float) {
        const float d = sd_round_rect(p - Vec2{42, 42}, 33, 33, 12);
        // Smooth, roughly Gaussian falloff that reaches zero before the sprite edge.
        const float t = 1.0f - smoothstep(-9.0f, 8.0f, d);
        return Rgba{0, 0, 0, 0.55f * t * t * (3.0f - 2.0f * t)};
    });
}

namespace {
// The tile is drawn in a 256-pixel box; other sizes sample the same shapes. Full bleed, the
// frame's wood runs on past the box with no rounded rim, for a launcher to cut its own shape.
Shader icon_shader(bool full_bleed = false) {
    const Vec2 c{128, 128};
    const float tile_half = full_bleed ? 1e4f : 128;
    const auto sd_tile = [=](Vec2 p) { return sd_round_rect(p - c, tile_half, tile_half, 56); };
    const auto sd_field = [=](Vec2 p) { return sd_round_rect(p - c, 108, 108, 40); };
    const float pitch = 70;
    const auto cell_centre = [=](int r, int col) {
        return Vec2{c.x + (float(col) - 1.0f) * pitch, c.y + (float(r) - 1.0f) * pitch};
    };
    const auto sd_groove = [=](Vec2 p) {
        const int col = std::clamp(int(std::floor((p.x - c.x) / pitch + 1.5f)), 0, 2);
        const int r = std::clamp(int(std::floor((p.y - c.y) / pitch + 1.5f)), 0, 2);
        return sd_round_rect(p - cell_centre(r, col), 32, 32, 9);
    };
    const auto height = [=](Vec2 p) {
        float h = rounded_edge(sd_tile(p), 10.0f, 10.0f);
        h -= recess(sd_field(p), 4.0f, 3.0f);
        if (sd_field(p) < 0) h -= recess(sd_groove(p), 3.0f, 4.0f);
        return h;
    };
    // Which tone sits in each cell (-1: empty groove, 6: a glowing block about to clear).
    const int tones[3][3] = {{2, 2, 6}, {1, 0, -1}, {3, 4, 5}};
    std::vector<BlockLook> looks;
    for (int i = 0; i < 6; ++i) {
        BlockLook b = piece_block(i);
        b.size = 84;
        b.half = 33;
        b.radius = 10;
        b.bevel = 7;
        looks.push_back(b);
    }
    BlockLook glow = highlight_block();
    glow.size = 84;
    glow.half = 32;
    glow.radius = 10;
    looks.push_back(glow);
    const WoodStyle frame = shelf_wood(131);
    WoodStyle field = woods::walnut(132);
    field.early = hex(0x7c4a2a);
    field.late = hex(0x512d17);
    return [=](Vec2 p, float aa) {
        const float d = sd_tile(p);
        if (d > aa) return Rgba{};
        const float df = sd_field(p);
        const float t = 1.0f - smoothstep(-1.5f, 0.5f, df);
        Rgb albedo = mix(wood(frame, rotate(p - c, -0.5f) * 1.2f), wood(field, p), t);
        const float dg = sd_groove(p);
        albedo = mix(albedo, albedo * 0.62f, t * (1.0f - smoothstep(-3.0f, 0.5f, dg)));
        const Vec3 n = height_normal(height, p, 0.4f);
        Rgb col = shade(albedo, n, wood_shading());
        col = col * (1.0f - 0.45f * cast_shadow(height, p, 7.0f));
        // Warm light pooling in the upper-left of the tile.
        col = col * (1.08f - 0.2f * clamp01(length(p - Vec2{70, 60}) / 260.0f));
        Rgba out = premul(col, 1.0f);
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 3; ++k) {
                const int tone = tones[r][k];
                if (tone < 0) continue;
                const BlockLook& b = looks[size_t(tone)];
                const Vec2 q = p - cell_centre(r, k) + Vec2{b.size * 0.5f, b.size * 0.5f};
                if (std::fabs(q.x - 42) > 41 || std::fabs(q.y - 42) > 41) continue;
                out = over(block_sample(b, q, aa), out);
            }
        }
        return out * coverage(d, aa);
    };
}
}  // namespace

Image make_icon() {
    return render(256, 256, 3, icon_shader());
}

Image make_maskable_icon(int side) {
    // A launcher's mask keeps at least the circle of 40 % of the side about the centre: the
    // board's field (136 units from the centre at its corners' rims) is drawn within it.
    constexpr float kShrink = 0.72f;
    const float k = 256.0f / float(side) / kShrink;
    const Vec2 c{128, 128};
    const Shader shader = icon_shader(true);
    return render(side, side, 3, [=](Vec2 p, float aa) {
        return shader(c + (p * (256.0f / float(side)) - c) * (1.0f / kShrink), aa * k);
    });
}

Image make_app_icon(int side) {
    const float k = 256.0f / float(side);
    const Shader shader = icon_shader();
    // Small sizes take more samples, so the grooves stay crisp instead of shimmering.
    return render(side, side, side < 64 ? 6 : 3,
                  [k, shader](Vec2 p, float aa) { return shader(p * k, aa * k); });
}

}  // namespace artgen

namespace artgen {

// A brass corner fitting like those on a chest, for the keyboard's marks: an L of polished
// brass with a rivet where the arms meet. `corner` 0..3 is top-left, top-right, bottom-right,
// bottom-left; each is drawn in place, so the light falls from the top-left on all four.
Image make_key_corner(int corner) {
    constexpr float kSide = 46, kInset = 9, kArm = 26, kThick = 8;
    const bool right = corner == 1 || corner == 2, bottom = corner == 2 || corner == 3;
    // Into the top-left corner's frame.
    const auto fold = [=](Vec2 p) {
        return Vec2{right ? kSide - p.x : p.x, bottom ? kSide - p.y : p.y};
    };
    const auto sd_l = [=](Vec2 p) {
        const Vec2 q = fold(p);
        const float across = sd_round_rect(q - Vec2{kInset + kArm / 2, kInset + kThick / 2},
                                           kArm / 2, kThick / 2, 3.5f);
        const float down = sd_round_rect(q - Vec2{kInset + kThick / 2, kInset + kArm / 2},
                                         kThick / 2, kArm / 2, 3.5f);
        return std::min(across, down);
    };
    const Vec2 rivet = fold(Vec2{kInset + kThick / 2, kInset + kThick / 2});
    return render(int(kSide), int(kSide), 4, [=](Vec2 p, float aa) {
        Rgba out = gold_sample(sd_l, p, aa, kArm, bottom ? kSide - kInset - kArm : kInset);
        const float dr = length(p - rivet) - 2.2f;
        if (dr < aa) {
            // A domed head, darker than the plate, lit on its upper left.
            const float lit = 1.0f - smoothstep(0.0f, 1.6f, length(p - rivet - Vec2{-0.7f, -0.7f}));
            const Rgb head = mix(hex(0x8a5a1c), hex(0xffe9a8), 0.8f * lit);
            out = over(premul(head, coverage(dr, aa)), out);
        }
        return out;
    });
}

// A round badge: a brass glyph on a dark walnut disc with a brass rim, so it reads on pale ash,
// on walnut and over any stain alike. `side` pixels square.
Image make_mark(Icon icon, int side) {
    const float half = float(side) * 0.5f;
    const Vec2 c{half, half - 1.0f};
    const float r = half - 3.0f;
    const float unit = r * 0.56f;
    const auto glyph = [=](Vec2 p) { return icon_sd(icon, (p - c) * (1.0f / unit)) * unit; };
    return render(side, side, 4, [=](Vec2 p, float aa) {
        Rgba out = drop_shadow(sd_circle(p - c - Vec2{0.6f, 1.6f}, r), 1.8f, 0.55f);
        const float d = sd_circle(p - c, r);
        if (d < aa) {
            const float v = clamp01((p.y - (c.y - r)) / (2 * r));
            Rgb col = mix(hex(0x4a2c18), hex(0x24130a), v);
            // The rim: a thin band of brass, lit on its upper left.
            const float band = 1.0f - smoothstep(-2.6f, -1.6f, d);
            const float lit = clamp01(
                0.5f - 0.5f * dot(normalize(Vec3{p.x - c.x, p.y - c.y, 0}), Vec3{0.7f, 0.7f, 0}));
            const Rgb brass = mix(hex(0x8a5a1c), hex(0xffdf8a), lit);
            col = mix(brass, col, band);
            out = over(premul(col, coverage(d, aa)), out);
        }
        return over(gold_sample(glyph, p, aa, 2 * unit, c.y - unit), out);
    });
}

}  // namespace artgen
