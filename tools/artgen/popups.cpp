// Popup boards: a darker frame around a lighter face, with the question burnt into the face.
#include <string_view>

#include "game/layout/screen_layout.h"
#include "game/layout/service_panels.h"
#include "icons.h"
#include "layout.h"
#include "letters.h"
#include "panel.h"
#include "sprites.h"
#include "woodwork.h"
#include "words.h"

namespace artgen {

namespace {

constexpr float kFrame = 24;  // width of the frame boards around the face
// The floor of a groove that texts sit in: dark enough on either wood for pale figures, and for
// the paler ink of what is still locked.
constexpr float kTextGrooveFloor = 0.22f;

// Fits a single run of script lettering into a w by h box around centre; callers check empty()
// before burning the result.
TextShape script(const std::string& text, Vec2 centre, float w, float h) {
    return TextShape::fit({{fonts::kScript, text}}, centre, w, h);
}

Panel popup_panel(int w, int h, uint32_t seed) {
    Panel pn;
    pn.w = w;
    pn.h = h;
    const Vec2 c{float(w) * 0.5f, float(h) * 0.5f - 4.0f};
    const float hx = float(w) * 0.5f - 8.0f, hy = float(h) * 0.5f - 12.0f;
    pn.outline = [=](Vec2 p) { return sd_round_rect(p - c, hx, hy, 30); };
    pn.wood = panel_wood(seed);
    pn.vertical_planks = true;
    for (float x = 128; x < float(w) - 60; x += 118)
        pn.seams.push_back(x);
    pn.border = kFrame;
    pn.edge_w = 9;
    pn.edge_h = 10;
    const float ny = float(h) - 44;
    pn.nails = {{30, 28}, {float(w) - 30, 28}, {30, ny}, {float(w) - 30, ny}};
    pn.nail_r = 5;
    pn.shadow_offset = {2, 8};
    pn.shadow_blur = 6;
    pn.shadow_alpha = 0.55f;
    // The frame stands a little proud of the face and is cut from darker wood.
    pn.frame = kFrame;
    pn.frame_centre = c;
    pn.frame_half = {hx, hy};
    pn.frame_wood = shelf_wood(seed + 1);
    const Field outline = pn.outline;
    pn.relief = [outline](Vec2 p) {
        return 2.5f * (1.0f - smoothstep(-kFrame - 1.0f, -kFrame + 1.0f, outline(p)));
    };
    pn.stain = [h](Rgb col, Vec2 p) { return col * mix(1.05f, 0.92f, clamp01(p.y / float(h))); };
    // The popups' lines are small: their strokes char through, and darker at their edges.
    pn.char_ramp = 1.0f;
    pn.char_edge = hex(0x3a1a0a);
    return pn;
}

}  // namespace

Image make_pop_panel() {
    return render_panel(popup_panel(560, 420, 601));
}

Image make_pop_rateus() {
    Panel pn = popup_panel(560, 480, 611);
    const TextShape title = script(say(T::art_rate_us), {280, 92}, 330, 84);
    const TextShape line1 = script(say(T::art_enjoying), {280, 168}, 380, 42);
    const TextShape line2 = script(say(T::art_five_stars), {280, 216}, 360, 40);
    if (title.empty() || line1.empty() || line2.empty()) return {};
    pn.burns.push_back(burn_text(title, 1.5f, 8.0f));
    pn.burns.push_back(burn_text(line1, 1.0f, 5.0f));
    pn.burns.push_back(burn_text(line2, 1.0f, 5.0f));
    pn.overlay = [](Vec2 p, float aa) {
        Rgba out;
        for (int i = 0; i < 5; ++i) {
            const Vec2 c{280.0f + float(i - 2) * 78.0f, layout::kRateStarsY};
            if (std::fabs(p.x - c.x) < 44 && std::fabs(p.y - c.y) < 44)
                out = over(gold_sample([c](Vec2 q) { return sd_star(q - c, 32, 5, 2.6f) - 2.0f; },
                                       p, aa, 64, c.y - 32),
                           out);
        }
        return out;
    };
    return render_panel(pn);
}

Image make_pop_quit() {
    Panel pn = popup_panel(560, 360, 621);
    const TextShape title = script(say(T::art_quit_title), {280, 112}, 420, 84);
    const TextShape line = script(say(T::art_see_you), {280, 186}, 240, 38);
    if (title.empty() || line.empty()) return {};
    pn.burns.push_back(burn_text(title, 1.5f, 8.0f));
    pn.burns.push_back(burn_text(line, 1.0f, 5.0f));
    return render_panel(pn);
}

// Asked before a waiting game is given up for a new one.
Image make_pop_newgame() {
    Panel pn = popup_panel(560, 360, 651);
    const TextShape title = script(say(T::art_new_game_title), {280, 112}, 440, 80);
    const TextShape line = script(say(T::art_new_game_loss), {280, 186}, 420, 38);
    if (title.empty() || line.empty()) return {};
    pn.burns.push_back(burn_text(title, 1.5f, 8.0f));
    pn.burns.push_back(burn_text(line, 1.0f, 5.0f));
    return render_panel(pn);
}

Image make_pop_gamesave() {
    Panel pn = popup_panel(560, 480, 631);
    const TextShape title = script(say(T::art_cloud_save), {306, 88}, 300, 76);
    const TextShape caption = script(say(T::art_best_score), {280, 162}, 190, 38);
    if (title.empty() || caption.empty()) return {};
    pn.burns.push_back(burn_text(title, 1.5f, 8.0f));
    pn.burns.push_back(burn_text(caption, 1.0f, 5.0f));
    const Vec2 cloud_c{title.left() - 48.0f, 92};
    pn.burns.push_back(Burn{
        [cloud_c](Vec2 p) { return icon_sd(Icon::cloud, (p - cloud_c) * (1.0f / 36.0f)) * 36.0f; },
        1.4f, 7.0f, 1.0f});
    const Vec2 slot = layout::kSaveScore + Vec2{280, 240};
    pn.sockets.push_back(
        Socket{[slot](Vec2 p) { return sd_round_rect(p - slot, 150, 38, 16); }, 4.0f, 3.5f, 0.3f});
    return render_panel(pn);
}

Image make_pop_stats(int mode_lines) {
    using namespace layout;
    Panel pn = popup_panel(kStatsW, kStatsH, 641);
    pn.seamless_sockets = true;
    const TextShape title =
        script(say(T::art_statistics), {float(kStatsW) * 0.5f + 26, kStatsTitleY}, 300, 76);
    if (title.empty()) return {};
    pn.burns.push_back(burn_text(title, 1.5f, 8.0f));
    const Vec2 chart_c{title.left() - 46.0f, kStatsTitleY + 4};
    pn.burns.push_back(Burn{
        [chart_c](Vec2 p) { return icon_sd(Icon::stats, (p - chart_c) * (1.0f / 32.0f)) * 32.0f; },
        1.4f, 7.0f, 1.0f});
    static constexpr T kCaptions[kStatsRows] = {
        T::art_games_played, T::art_average_score, T::art_best_score,   T::art_total_score,
        T::art_longest_game, T::art_lines_cleared, T::art_most_at_once,
    };
    // Fitted one by one to the same box, a caption without descenders would come out larger than
    // one with them (Lobster's L loops below the line too): those get a box as tall as their ink
    // is at the common size. Hangul stands on the line as tall as a descending caption.
    for (int i = 0; i < kStatsRows; ++i) {
        const float y = kStatsFirstRowY + kStatsRowPitch * float(i);
        const std::string text = say(kCaptions[i]);
        const bool descends =
            tess::HasHangul(text) || text.find_first_of("gjpqyL") != std::string::npos;
        const float h = descends ? 31.0f : 23.5f;
        TextShape caption = script(text, {0, y - (descends ? 0.0f : 3.5f)}, 400, h);
        if (caption.empty()) return {};
        caption = script(
            text, {kStatsCaptionX - 125 + caption.width() * 0.5f, y - (descends ? 0.0f : 3.5f)},
            400, h);
        // The captions are small: their strokes are burnt a little wider, and the scorch round
        // them kept light so it does not dull the wood they are read against.
        pn.burns.push_back(
            Burn{[caption](Vec2 p) { return caption.sd(p) - 0.5f; }, 1.0f, 2.5f, 1.0f});
        const Vec2 slot{kStatsValueX, y};
        pn.sockets.push_back(Socket{[slot](Vec2 p) {
                                        return sd_round_rect(p - slot, kStatsValueHalf.x,
                                                             kStatsValueHalf.y, 12);
                                    },
                                    3.5f, 3.0f, kTextGrooveFloor});
    }
    // The per-mode lines sit in a groove of their own, so they read on either wood; it is as
    // tall as the lines it holds.
    const float modes_half =
        mode_lines > 1 ? tess::Layout::kStatsModeGrooveHalf2 : tess::Layout::kStatsModeGrooveHalf1;
    pn.sockets.push_back(Socket{[modes_half](Vec2 p) {
                                    return sd_round_rect(
                                        p - Vec2{float(kStatsW) * 0.5f, kStatsModesY}, 262,
                                        modes_half, 14);
                                },
                                3.5f, 3.0f, kTextGrooveFloor});
    const TextShape chart =
        script(say(T::art_last_games), {float(kStatsW) * 0.5f, kStatsChartCaptionY}, 260, 38);
    if (chart.empty()) return {};
    pn.burns.push_back(burn_text(chart, 1.0f, 5.0f));
    pn.sockets.push_back(Socket{[](Vec2 p) {
                                    return sd_round_rect(p - kStatsChart, kStatsChartHalf.x,
                                                         kStatsChartHalf.y, 18);
                                },
                                5.0f, 4.0f, 0.3f});
    return render_panel(pn);
}

namespace {
// A service screen's board: the statistics board's frame, its title line with a glyph burnt
// before the title, and grooves for the screen's own texts.
Image list_board(const tess::Layout::ListBoard& b, T title_text, Icon icon, uint32_t seed) {
    Panel pn = popup_panel(int(b.size.x), int(b.size.y), seed);
    pn.seamless_sockets = true;
    const float mid = b.size.x * 0.5f;
    const TextShape title = script(say(title_text), {mid + 28, b.title_y}, 330, 76);
    if (title.empty()) return {};
    pn.burns.push_back(burn_text(title, 1.5f, 8.0f));
    const Vec2 glyph_c{title.left() - 48.0f, b.title_y + 2};
    pn.burns.push_back(Burn{
        [glyph_c, icon](Vec2 p) { return icon_sd(icon, (p - glyph_c) * (1.0f / 32.0f)) * 32.0f; },
        1.4f, 7.0f, 1.0f});
    const auto groove = [&](Vec2 c, Vec2 half, float radius) {
        pn.sockets.push_back(Socket{
            [c, half, radius](Vec2 p) { return sd_round_rect(p - c, half.x, half.y, radius); },
            3.5f, 3.0f, kTextGrooveFloor});
    };
    groove({mid, b.caption_y}, {b.caption_half.x, b.caption_half.y}, 14);
    for (int i = 0; i < b.rows; ++i)
        groove({mid, b.first_row_y + b.row_pitch * float(i)}, {b.row_half.x, b.row_half.y},
               std::min(12.0f, b.row_half.y * 0.6f));
    return render_panel(pn);
}
}  // namespace

Image make_pop_leaderboard() {
    return list_board(tess::Layout::kLeaderboardBoard, T::leaderboard_title, Icon::leaderboard,
                      651);
}

Image make_pop_achievements() {
    return list_board(tess::Layout::kAchievementsBoard, T::achievements_title, Icon::achievements,
                      661);
}

// The cloud save's busy board: the wheel turns on its face, the caption reads in a groove.
Image make_pop_busy() {
    using namespace tess::Layout;
    Panel pn = popup_panel(int(kBusyBoard.x), int(kBusyBoard.y), 671);
    pn.seamless_sockets = true;
    const Vec2 c{kBusyBoard.x * 0.5f, kBusyBoard.y * 0.5f - kBusyCaptionY};
    const Vec2 half{kBusyCaptionGroove.x * 0.5f, kBusyCaptionGroove.y * 0.5f};
    pn.sockets.push_back(
        Socket{[c, half](Vec2 p) { return sd_round_rect(p - c, half.x, half.y, 14); }, 3.5f, 3.0f,
               kTextGrooveFloor});
    return render_panel(pn);
}

Image make_pop_cross() {
    const Vec2 size = layout::kCrossPanelSize;
    Panel pn = popup_panel(int(size.x), int(size.y), 641);
    const TextShape title = script(say(T::art_also_like), {size.x * 0.5f, 62}, 420, 54);
    if (title.empty()) return {};
    pn.burns.push_back(burn_text(title, 1.4f, 7.0f));
    // The window the picture sits in: cut deep, so a picture of another shape shows a dark
    // recess around it rather than bare boards.
    const Vec2 c = layout::kCrossWindowCentre, half = layout::kCrossWindowHalf;
    pn.sockets.push_back(Socket{
        [c, half](Vec2 p) { return sd_round_rect(p - c, half.x, half.y, 14); }, 6.0f, 5.0f, 0.4f});
    return render_panel(pn);
}

}  // namespace artgen
