// Every sprite the game ships, one function each, plus the shared block look.
#pragma once

#include <string>
#include <vector>

#include "game/text/texts.h"
#include "raster.h"
#include "wood.h"

namespace artgen {

// A rounded wooden block with a bevel, baked shadow and optional glow.
struct BlockLook {
    float size = 76;    // sprite side in pixels
    float half = 36;    // half extent of the block
    float radius = 10;  // corner radius
    float bevel = 7;    // width of the rounded-over edge
    float dome = 1.5f;  // how much the face bulges, in pixels of height
    WoodStyle wood;
    float grain_angle = 0.0f;  // radians
    Vec2 grain_offset{0, 0};
    float outline = 1.4f;        // width of the darker rim
    float outline_dark = 0.55f;  // brightness multiplier at the very edge
    float shadow_alpha = 0.45f;
    Vec2 shadow_offset{0.8f, 1.6f};
    float shadow_blur = 2.0f;
    Rgb glow{};  // outer glow colour, painted under the block
    float glow_alpha = 0.0f;
    float glow_width = 0.0f;
    Rgb rim_light{};  // inner glowing rim, added on top
    float rim_light_amount = 0.0f;
    float gloss = 0.3f;
};

Rgba block_sample(const BlockLook& b, Vec2 p, float aa);
Image block_image(const BlockLook& b);
BlockLook placed_block();
BlockLook highlight_block();
BlockLook piece_block(int tone);

struct Sprite {
    std::string name;
    Image image;
};

Image make_background();
Image make_intro_background();
Image make_board();
Image make_tray_panel();
Image make_praise(int level);
Image make_combo_badge(int level);
Image make_title_logo();
Image make_bar_groove();
Image make_bar_fill();
// The top bar's plate, `width` pixels wide (210 for the scores, 112 under the pause button).
Image make_plate(int width = 210);
Image make_pause_button();
Image make_piece_shadow();
Image make_icon();
Image make_app_icon(int side);  // the same tile at another size, for the desktop's icon theme
// A brass glyph on a dark round badge, `side` pixels square: the tray's padlock on a locked
// piece, and the achievements' locked and unlocked marks.
enum class Icon;
Image make_mark(Icon icon, int side);
// The tile for a launcher that cuts its own shape: full bleed, the board within the safe circle.
Image make_maskable_icon(int side);
// The keyboard's marks: a brass corner fitting, 0..3 top-left, top-right, bottom-right,
// bottom-left.
Image make_key_corner(int corner);

// Home and pause screens.
Image make_home_top();
Image make_home_bottom();
Image make_home_centre();
Image make_home_puzzle();
Image make_home_plate(tess::T caption);
Image make_top_plate(tess::T caption);
Image make_pause_top();
Image make_pause_bottom();

// Popups.
Image make_pop_panel();
Image make_pop_rateus();
Image make_pop_quit();
Image make_pop_newgame();
Image make_pop_gamesave();
// The statistics board, its per-mode groove as tall as `mode_lines` lines (1 or 2).
Image make_pop_stats(int mode_lines);
Image make_pop_leaderboard();
Image make_pop_achievements();
Image make_pop_busy();
Image make_pop_cross();

// The continue offer and the celebrations.
Image make_continue_title();
Image make_counter_disc();
Image make_count_digit(int digit);
Image make_best_effect();
Image make_new_mark();

// Sister-game posters.
Image make_cross_driftstone();
Image make_cross_quillmere();

// Composes a mock game frame from sprites already written to sprite_dir, optionally cropped to
// crop = {x, y, w, h} (frame pixels) before scaling.
bool write_preview(const std::string& sprite_dir, const std::string& out_path, float scale,
                   const int* crop = nullptr);
// Lays PNGs side by side, zoomed, on a flat colour: for eyeballing single sprites.
bool write_sheet(const std::vector<std::string>& files, const std::string& out_path, float zoom,
                 uint32_t bg);

}  // namespace artgen
