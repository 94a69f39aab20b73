// The wooden panels of the home and pause screens, and the plates on the home screen.
#include "game/layout/screen_layout.h"
#include "icons.h"
#include "layout.h"
#include "letters.h"
#include "panel.h"
#include "sprites.h"
#include "woodwork.h"
#include "words.h"

namespace artgen {

namespace {

// Lays the text out as a single run in the script face, fitted to a w by h box around the centre.
// The result can be empty, so each caller tests empty() before using it.
TextShape script(const std::string& text, Vec2 centre, float w, float h) {
    return TextShape::fit({{fonts::kScript, text}}, centre, w, h);
}

// A socket for a round button whose sprite is centred at `at` (the disc sits a little high).
Socket button_socket(Vec2 at, int button_size) {
    // Sizes are relative to a 96 px button. The 42 px disc and its 1 px lift scale with the
    // button, but the 7 px of clearance does not: size 96 gives a radius of 49, size 192 gives 91.
    const float k = float(button_size) / 96.0f;
    const Vec2 c = at - Vec2{0, 1.0f * k};
    const float r = 42.0f * k + 7.0f;
    // c and r are captured by value because the Socket is used after this function has returned.
    return Socket{[=](Vec2 p) { return sd_circle(p - c, r); }, 5.0f, 4.0f, 0.42f};
}

// Top panel of a screen: boards hanging from above the screen edge, rounded off at the bottom.
Panel top_panel(uint32_t seed) {
    Panel pn;
    pn.w = 720;
    pn.h = 500;
    // Spans y from -44 to 484 on a 500 px canvas. The upper rounded corners fall above the image,
    // so only the lower pair shows, and the 16 px left at the foot hold the shadow.
    pn.outline = [](Vec2 p) { return sd_round_rect(p - Vec2{360, 220}, 360, 264, 30); };
    pn.wood = panel_wood(seed);
    // The lettering gets one tall board to itself.
    pn.seams = {86, 318, 400};
    // Runs 20 px inside the outline at the sides and the foot. Its top is also at -44, so no
    // border line crosses the panel at the screen edge.
    pn.border_shape = [](Vec2 p) { return sd_round_rect(p - Vec2{360, 210}, 340, 254, 18); };
    pn.nails = {{38, 40}, {682, 40}, {38, 442}, {682, 442}};
    pn.shadow_offset = {0, 6};
    pn.shadow_blur = 8;
    pn.shadow_alpha = 0.55f;
    return pn;
}

// Bottom panel of a screen: boards standing up from below the screen edge.
Panel bottom_panel(uint32_t seed) {
    Panel pn;
    pn.w = 720;
    pn.h = 640;
    // Mirror of the top panel: y runs from 6 to 686 on a 640 px canvas, which puts the lower
    // corners out of sight and leaves a 6 px strip above the upper edge.
    pn.outline = [](Vec2 p) { return sd_round_rect(p - Vec2{360, 346}, 360, 340, 30); };
    pn.wood = panel_wood(seed);
    pn.seams = {128, 262, 396, 530};
    pn.border_shape = [](Vec2 p) { return sd_round_rect(p - Vec2{360, 356}, 340, 330, 18); };
    pn.nails = {{38, 44}, {682, 44}};
    pn.shadow_offset = {0, 3};
    pn.shadow_blur = 7;
    pn.shadow_alpha = 0.5f;
    return pn;
}

// Warm light from above the screen: the top of a panel a touch brighter than its foot.
std::function<Rgb(Rgb, Vec2)> lamp(float top, float bottom) {
    // Scales colour linearly from 1.06 at `top` to 0.9 at `bottom` and holds those values beyond
    // them; lamp(0, 500) gives 0.98 at y = 250. The two must differ, since their difference is the
    // divisor.
    return
        [=](Rgb c, Vec2 p) { return c * mix(1.06f, 0.9f, clamp01((p.y - top) / (bottom - top))); };
}

}  // namespace

Image make_home_top() {
    Panel pn = top_panel(401);
    const TextShape title = script("Tessaroo", {360, layout::kTitleY}, 590, 190);
    // Without a title the result is a 0 x 0 image, not a panel with a blank board.
    if (title.empty()) return {};
    pn.burns.push_back(burn_text(title, 1.8f, 12.0f));
    pn.stain = lamp(0, 500);
    return render_panel(pn);
}

Image make_home_bottom() {
    Panel pn = bottom_panel(411);
    for (const auto& b : layout::kHomeButtons)
        pn.sockets.push_back(button_socket(b.at, b.size));
    pn.stain = lamp(0, 640);
    return render_panel(pn);
}

Image make_pause_top() {
    Panel pn = top_panel(451);
    // The box is 370 px wide, narrower than the home title's, to leave room for the signs: it
    // starts at x = 175, and the left sign reaches 146.5.
    const TextShape title = script(say(T::art_paused), {360, layout::kTitleY}, 370, 160);
    if (title.empty()) return {};
    pn.burns.push_back(burn_text(title, 1.8f, 12.0f));
    // A pause sign burnt either side of the word, so the screen reads without reading.
    for (float x : {98.0f, 622.0f}) {
        // Each sign needs its own centre, which the lambda copies because c is gone once the
        // iteration ends.
        const Vec2 c{x, layout::kTitleY + 6};
        pn.burns.push_back(Burn{[c](Vec2 p) {
                                    // The icon is sampled in its own units, 27 px to one, so the
                                    // distance is multiplied back by 27. Otherwise edge widths
                                    // measured in pixels would come out wrong.
                                    const float bars =
                                        icon_sd(Icon::pause, (p - c) * (1.0f / 27.0f)) * 27.0f;
                                    // Taking the absolute value of the circle's distance turns the
                                    // disc into a ring, 9 px wide from radius 39.5 to 48.5. The
                                    // min joins it to the bars as one shape.
                                    return std::min(bars, std::fabs(sd_circle(p - c, 44)) - 4.5f);
                                },
                                1.4f, 7.0f, 1.0f});
    }
    pn.stain = lamp(0, 500);
    return render_panel(pn);
}

Image make_pause_bottom() {
    Panel pn = bottom_panel(461);
    std::vector<TextShape> captions;
    for (const auto& b : layout::kPauseButtons) {
        pn.sockets.push_back(button_socket(b.at, b.size));
    }
    // The theme switch's pill sits in a long socket of its own below them.
    {
        // The switch's offset is measured upwards from 320, the middle of this 640 px panel, while
        // image y grows downwards; hence the subtraction.
        const Vec2 c{360, 320 - tess::Layout::kThemeSwitchY};
        const Vec2 half = Vec2{tess::Layout::kThemeSwitch.x, tess::Layout::kThemeSwitch.y} * 0.5f;
        // The corner radius equals the half height, so the ends are full semicircles. The socket
        // is 6 px larger than the switch at each end and 4 px above and below.
        pn.sockets.push_back(
            Socket{[=](Vec2 p) { return sd_round_rect(p - c, half.x + 6, half.y + 4, half.y + 4); },
                   5.0f, 4.0f, 0.42f});
    }
    // Paired by index with layout::kPauseButtons, so reordering either one means reordering the
    // other.
    static constexpr T kCaptions[3] = {T::art_home, T::art_pause_resume, T::art_sound};
    for (size_t i = 0; i < 3; ++i) {
        const auto& b = layout::kPauseButtons[i];
        // Centred 40 px below the button's lower edge: a 96 px button puts its caption 88 px under
        // the button's centre.
        captions.push_back(
            script(say(kCaptions[i]), {b.at.x, b.at.y + float(b.size) * 0.5f + 40.0f}, 160, 40));
        if (captions.back().empty()) return {};
    }
    for (const TextShape& t : captions)
        pn.burns.push_back(burn_text(t, 1.0f, 5.0f));
    pn.stain = lamp(0, 640);
    return render_panel(pn);
}

Image make_home_centre() {
    Panel pn;
    pn.w = 400;
    pn.h = 270;
    // Covers x from 10 to 386 and y from 8 to 248 of the 400 x 270 canvas. The wider margins at
    // the right and the foot take the shadow, which is shifted that way.
    pn.outline = [](Vec2 p) { return sd_round_rect(p - Vec2{198, 128}, 188, 120, 26); };
    pn.wood = panel_wood(421);
    pn.vertical_planks = true;
    pn.seams = {104, 200, 296};
    pn.border = 14;
    pn.nails = {{32, 30}, {364, 30}, {32, 226}, {364, 226}};
    pn.nail_r = 5;
    pn.edge_w = 8;
    pn.edge_h = 9;
    pn.shadow_offset = {2, 7};
    pn.stain = lamp(0, 270);
    return render_panel(pn);
}

Image make_home_puzzle() {
    // A marquetry plaque: a little board of inlaid blocks, the game told in wood.
    // '0'..'5' a piece's wood, '*' a line glowing as it clears, '.' an empty groove.
    static const char* const kCells[3] = {"00.2223.55", "**********", "1144.00.35"};
    constexpr float kPitch = 34;
    const Vec2 field_c{198, 70};
    // Top-left corner of the 10 x 3 grid, (28, 19). At 340 x 102 px it fits the 350 x 104 groove
    // cut below.
    const Vec2 grid0{field_c.x - kPitch * 5.0f, field_c.y - kPitch * 1.5f};
    std::vector<BlockLook> looks;
    // The position in `looks` is the digit used in kCells, so these six must go in first and in
    // order.
    for (int i = 0; i < 6; ++i) {
        BlockLook b = piece_block(i);
        b.size = 36;
        b.half = 15.5f;
        b.radius = 5;
        b.bevel = 3.5f;
        b.outline = 1.0f;
        b.shadow_offset = {0.4f, 0.8f};
        b.shadow_blur = 0.8f;
        looks.push_back(b);
    }
    {
        // Lands at index 6, where the overlay looks up '*'.
        BlockLook b = highlight_block();
        b.size = 36;
        b.half = 15;
        b.radius = 5;
        b.bevel = 3.5f;
        b.outline = 1.0f;
        b.glow_width = 1.6f;
        looks.push_back(b);
    }
    Panel pn;
    pn.w = 400;
    pn.h = 150;
    pn.ss = 3;
    pn.outline = [](Vec2 p) { return sd_round_rect(p - Vec2{198, 70}, 188, 62, 22); };
    pn.wood = panel_wood(431);
    pn.border = 0;
    pn.edge_w = 8;
    pn.edge_h = 9;
    pn.shadow_offset = {2, 6};
    const auto field = [=](Vec2 p) { return sd_round_rect(p - field_c, 175, 52, 10); };
    pn.sockets.push_back(Socket{field, 4.0f, 3.0f, 0.38f});
    pn.overlay = [=](Vec2 p, float aa) {
        // Floor before the cast matters: a point half a cell left of the grid gives -1 and is
        // rejected, whereas plain truncation would give 0 and draw into column 0.
        const int c = int(std::floor((p.x - grid0.x) / kPitch));
        const int r = int(std::floor((p.y - grid0.y) / kPitch));
        if (r < 0 || r > 2 || c < 0 || c > 9) return Rgba{};
        const char tone = kCells[r][c];
        // A transparent sample leaves the groove beneath visible.
        if (tone == '.') return Rgba{};
        // Any character other than '.', '*' or '0' to '5' in kCells would index outside `looks`.
        const BlockLook& b = looks[tone == '*' ? 6 : size_t(tone - '0')];
        // Moves p into the block's own 36 px square, centred on the 34 px cell. The offset is -1,
        // so the cell's middle, 17, maps to 18.
        const Vec2 q = p - Vec2{grid0.x + kPitch * float(c), grid0.y + kPitch * float(r)} -
                       Vec2{(kPitch - b.size) * 0.5f, (kPitch - b.size) * 0.5f};
        return block_sample(b, q, aa);
    };
    return render_panel(pn);
}

Image make_home_plate(T caption) {
    const Vec2 c{170, 47};
    const auto sd_outer = [=](Vec2 p) { return sd_round_rect(p - c, 165, 43, 22); };
    const Vec2 label_c{73, 47};
    const auto sd_label = [=](Vec2 p) { return sd_round_rect(p - label_c, 58, 31, 13); };
    // The layout offset counts from the middle of the 340 x 100 image, (170, 50), not from the
    // outline's centre, which is 3 px higher.
    const Vec2 number_c = layout::kPlateNumber + Vec2{170, 50};
    const auto sd_number = [=](Vec2 p) { return sd_round_rect(p - number_c, 92, 31, 13); };
    const TextShape text = script(say(caption), label_c + Vec2{0, -1}, 96, 40);
    if (text.empty()) return {};
    const auto sd_text = [&](Vec2 p) { return text.sd(p); };
    // Relief of the whole plate: a rounded slab with the label, the number groove and the letters
    // subtracted in turn. Normals and cast shadows both sample it, so they agree. It runs on
    // several threads at once and must only read what it captures.
    const auto height = [&](Vec2 p) {
        float h = rounded_edge(sd_outer(p), 5.0f, 8.0f);
        h -= recess(sd_label(p), 2.5f, 2.5f);
        h -= recess(sd_number(p), 3.0f, 3.5f);
        h -= 0.9f * (1.0f - smoothstep(-1.2f, 0.5f, sd_text(p)));
        return h;
    };
    const WoodStyle frame = shelf_wood(441);
    WoodStyle inlay = woods::maple(442);
    inlay.rings = 0.35f;
    WoodStyle inner = woods::walnut(443);
    inner.early = hex(0x4a2b18);
    inner.late = hex(0x331b0e);
    inner.rings = 0.35f;
    inner.fibres = 0.06f;
    inner.pores = 0.04f;
    inner.variation = 0.05f;
    return render(340, 100, 3, [&](Vec2 p, float aa) {
        const float d = sd_outer(p);
        // Shifting the sample point up by 3 px drops the shadow 3 px below the plate.
        Rgba out = drop_shadow(sd_outer(p - Vec2{0, 3}), 3.0f, 0.5f);
        // Coverage is already zero from aa / 2 outwards, so this skips the costly wood and relief
        // sampling without changing the edge.
        if (d > aa) return out;
        const float in_label = 1.0f - smoothstep(-1.5f, 0.5f, sd_label(p));
        const float in_number = 1.0f - smoothstep(-1.5f, 0.5f, sd_number(p));
        Rgb albedo = wood(frame, p + Vec2{60, 0});
        // Later layers cover earlier ones: frame, label, number groove, then scorch and lettering.
        albedo = mix(albedo, wood(inlay, p * 0.8f + Vec2{-30, 11}), in_label);
        albedo = mix(albedo, wood(inner, p), in_number);
        const float dt = sd_text(p);
        // Browning fades out over 4 px around the letters, and squaring makes it drop faster: 2 px
        // away scorch is 0.5, giving a blend of 0.7 * 0.25 = 0.175. The label mask keeps it off
        // the frame.
        const float scorch = 1.0f - smoothstep(0.0f, 4.0f, dt);
        albedo = mix(albedo, albedo * Rgb{0.6f, 0.46f, 0.36f}, 0.7f * scorch * scorch * in_label);
        albedo = mix(albedo, hex(0x2e170b), 1.0f - smoothstep(-0.7f, 0.5f, dt));
        const Vec3 n = height_normal(height, p, 0.4f);
        Rgb col = shade(albedo, n, wood_shading());
        col = col * (1.0f - 0.5f * cast_shadow(height, p, 6.0f));
        // Darkens the groove by up to 12% at its rim, fading to nothing 8 px inside.
        col = col * (1.0f - 0.12f * in_number * (1.0f - smoothstep(0.0f, 8.0f, -sd_number(p))));
        // Darkens the plate's rim: 0.55 at the outline, 0.775 one pixel in, full colour from 2 px.
        col = col * mix(0.55f, 1.0f, smoothstep(0.0f, 2.0f, -d));
        return over(premul(col, coverage(d, aa)), out);
    });
}

Image make_top_plate(T caption) {
    // The top bar's plate with its caption burnt into a maple tab, the number in the groove below.
    const Vec2 c{105, 46};
    const auto sd_outer = [=](Vec2 p) { return sd_round_rect(p - c, 101, 42, 22); };
    const Vec2 tab_c{105, 24};
    const auto sd_tab = [=](Vec2 p) { return sd_round_rect(p - tab_c, 54, 15, 10); };
    const Vec2 number_c = layout::kTopPlateNumber + Vec2{105, 48};
    const auto sd_number = [=](Vec2 p) { return sd_round_rect(p - number_c, 89, 21, 12); };
    // The 86 x 23 box keeps the caption within the 108 x 30 tab.
    const TextShape text = script(say(caption), tab_c + Vec2{0, -0.5f}, 86, 23);
    if (text.empty()) return {};
    const auto height = [&](Vec2 p) {
        float h = rounded_edge(sd_outer(p), 5.0f, 8.0f);
        h -= recess(sd_tab(p), 1.5f, 1.5f);
        h -= recess(sd_number(p), 3.0f, 3.5f);
        h -= 0.7f * (1.0f - smoothstep(-1.0f, 0.5f, text.sd(p)));
        return h;
    };
    const WoodStyle frame = shelf_wood(91);
    WoodStyle inlay = woods::maple(452);
    inlay.rings = 0.35f;
    // Under the dark woods the tab is walnut with the caption inlaid in pale maple, as on the
    // panels, so the whole bar is dark.
    const bool dark = dark_wood();
    // Only the two wood colours change; the ring setting above still applies. The caption colour
    // below depends on the same flag, so tab and lettering keep their contrast.
    if (dark) {
        inlay.early = hex(0x6e4428);
        inlay.late = hex(0x4a2a16);
    }
    WoodStyle inner = woods::walnut(92);
    inner.early = hex(0x4a2b18);
    inner.late = hex(0x331b0e);
    inner.rings = 0.35f;
    inner.fibres = 0.06f;
    inner.pores = 0.04f;
    inner.variation = 0.05f;
    return render(210, 96, 3, [&](Vec2 p, float aa) {
        // Same sequence as make_home_plate, without the scorched halo around the letters.
        const float d = sd_outer(p);
        Rgba out = drop_shadow(sd_outer(p - Vec2{0, 3}), 3.0f, 0.5f);
        if (d > aa) return out;
        const float in_tab = 1.0f - smoothstep(-1.2f, 0.5f, sd_tab(p));
        const float in_number = 1.0f - smoothstep(-1.5f, 0.5f, sd_number(p));
        Rgb albedo = wood(frame, p + Vec2{30, 0});
        albedo = mix(albedo, wood(inlay, p * 0.8f + Vec2{-20, 7}), in_tab);
        albedo = mix(albedo, wood(inner, p), in_number);
        const float dt = text.sd(p);
        albedo =
            mix(albedo, dark ? hex(0xf3dfb4) : hex(0x2e170b), 1.0f - smoothstep(-0.5f, 0.5f, dt));
        const Vec3 n = height_normal(height, p, 0.4f);
        Rgb col = shade(albedo, n, wood_shading());
        col = col * (1.0f - 0.5f * cast_shadow(height, p, 6.0f));
        col = col * (1.0f - 0.12f * in_number * (1.0f - smoothstep(0.0f, 8.0f, -sd_number(p))));
        col = col * mix(0.55f, 1.0f, smoothstep(0.0f, 2.0f, -d));
        return over(premul(col, coverage(d, aa)), out);
    });
}

}  // namespace artgen
