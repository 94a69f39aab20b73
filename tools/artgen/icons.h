// Button glyphs as signed distance fields, authored in a unit box (about -1..1, y down).
#pragma once

#include "raster.h"

namespace artgen {

enum class Icon {
    play,
    pause,
    replay,
    home,
    sound_on,   // speaker with waves
    sound_off,  // speaker struck out
    leaderboard,
    achievements,
    heart,
    share,
    cloud,
    terms,
    close,
    star,
    video,
    check,
    cross_small,
    clock,
    cloud_up,
    cloud_down,
    slots,
    stats,  // a bar chart on its baseline
    lock,   // a padlock, shut
};

// Distance in unit-box units (negative inside) of the glyph at q.
float icon_sd(Icon icon, Vec2 q);

// Shapes the glyphs are made of, exposed for decorations.
float sd_segment(Vec2 p, Vec2 a, Vec2 b);
float sd_triangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c);
float sd_star(Vec2 p, float r, int points, float inner);
float sd_heart(Vec2 p);
float sd_box(Vec2 p, Vec2 centre, Vec2 half, float radius);
// Ring of radius r and half width w between angles a0 and a1 (radians, clockwise on screen).
float sd_arc(Vec2 p, float r, float w, float a0, float a1);

}  // namespace artgen
