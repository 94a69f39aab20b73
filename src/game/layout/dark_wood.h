#pragma once
// The sprites that have a dark-wood twin: the art generator draws each one again from the dark
// set, and the game draws the twin under its dark theme.
#include <array>
#include <string_view>

namespace tess::Layout {

// The wall, the board and its placed blocks, the tray shelf and its wells, the screens' panels
// and the plates they carry, the service screens' boards. The pieces keep their stains: they
// stand dark in the light wood's pale wells and light in the dark wood's, as on the board.
// Buttons, the line highlight, the marks and the celebrations are brass and gilt, at home on both.
inline constexpr std::array<std::string_view, 27> kDarkWood = {
    "background",        "board",          "tray_panel",      "BlockImage1",   "plate",
    "plate_pause",       "plate_top_best", "plate_top_score", "plate_best",    "plate_score",
    "title_logo",        "wood_bottom",    "wood_center",     "wood_puzzle",   "wood_top_pause",
    "wood_bottom_pause", "pop_panel",      "pop_rateus",      "pop_quit",      "pop_gamesave",
    "pop_stats",         "pop_cross",      "pop_newgame",     "pop_stats_two", "pop_leaderboard",
    "pop_achievements",  "pop_busy"};

}  // namespace tess::Layout
