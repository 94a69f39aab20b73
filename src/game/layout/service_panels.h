#pragma once
// The service screens' boards (the leaderboard and the achievements the desktop shows in the
// services' stead): a title burnt across the top as on the statistics board, a caption groove
// under it, and a groove for each row. The art generator carves them here and the program hands
// the same places to the screens that fill them. Pixels from the board sprite's top-left, y down.
#include "engine/math.h"

namespace tess::Layout {

struct ListBoard {
    eng::Vec2 size;
    float title_y;
    eng::Vec2 close;  // centre of the close button
    float caption_y;  // the caption groove, centred across the board
    eng::Vec2 caption_half;
    float first_row_y;  // the first row's groove, centred across the board
    float row_pitch;
    eng::Vec2 row_half;
    int rows;  // grooves carved
};

// As wide as the statistics board, with its title line and close button.
inline constexpr ListBoard kLeaderboardBoard{.size = {600, 860},
                                             .title_y = 86,
                                             .close = {554, 42},
                                             .caption_y = 154,
                                             .caption_half = {200, 21},
                                             .first_row_y = 222,
                                             .row_pitch = 60,
                                             .row_half = {258, 24},
                                             .rows = 10};

// One groove per achievement the game has.
inline constexpr ListBoard kAchievementsBoard{.size = {600, 1000},
                                              .title_y = 86,
                                              .close = {554, 42},
                                              .caption_y = 154,
                                              .caption_half = {200, 21},
                                              .first_row_y = 212,
                                              .row_pitch = 42,
                                              .row_half = {258, 18},
                                              .rows = 18};

}  // namespace tess::Layout
