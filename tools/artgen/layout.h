// Where things sit on the panels, shared by the panels' carving and the screen previews.
// Positions inside a sprite are pixels from its top-left corner.
#pragma once

#include "raster.h"

namespace artgen::layout {

struct Seat {
    const char* sprite;
    Vec2 at;   // centre of the button's sprite
    int size;  // the button sprite's side
};

// Home screen placements in canvas units (720 x 1280, origin at the centre, y up). The top and
// bottom panels sit at y 393 and -320; the centre panel is placed so that the plates at y 110
// and 0 sit evenly on it; the marquetry plaque hangs between the title and the centre panel.
inline constexpr float kHomeCentreY = 48;
inline constexpr float kHomePuzzleY = 245;
inline constexpr float kBestPlateY = 110;
inline constexpr float kScorePlateY = 0;
// The "new" tags, in their panel's local canvas units (from its centre, y up): on the centre
// panel by the best plate's corner, on the bottom panel by the leaderboard button.
inline constexpr Vec2 kNewOnCentre{150, 102};
inline constexpr Vec2 kNewOnBottom{-210, 200};

// Title line in the home top panel, and the caption line in the pause top panel.
inline constexpr float kTitleY = 200;

// Centre of the number's room on the home plates, from the plate sprite's centre (pixels, y down).
inline constexpr Vec2 kPlateNumber{63, -3};

// The top bar (canvas x of each plate's centre): the pause plate with the pause button on it,
// then the score and best plates, the group centred on the screen.
struct TopBar {
    float pause_x, score_x, best_x;
};
inline constexpr TopBar kTopBar{-232, -47, 183};

// Centre of the number's groove on the top bar's captioned plates, from the sprite's centre.
inline constexpr Vec2 kTopPlateNumber{0, 13};

// Home bottom panel (720 x 640): the start button between leaderboard and achievements, and
// the row of round buttons below (statistics first); the lowest 100 pixels are left for the
// banner.
inline constexpr Seat kHomeButtons[] = {
    {"btn_play", {360, 180}, 200},         {"btn_leaderboard", {110, 180}, 120},
    {"btn_achievements", {610, 180}, 120}, {"btn_stats", {88, 410}, 120},
    {"btn_heart", {224, 410}, 120},        {"btn_share", {360, 410}, 120},
    {"btn_cloud", {496, 410}, 120},        {"btn_terms", {632, 410}, 120},
};

// Pause bottom panel (720 x 640): home, the big resume button, sound, each captioned below.
inline constexpr Seat kPauseButtons[] = {
    {"btn_home", {130, 200}, 120},
    {"btn_play", {360, 200}, 200},
    {"btn_sound_off", {590, 200}, 120},
};

// Popups (centred on the screen; their buttons are separate sprites sitting on the face).
inline constexpr float kRateStarsY = 292;
inline constexpr Seat kRateUsButtons[] = {
    {"btn_rate", {166, 392}, 84},
    {"btn_later", {394, 392}, 84},
};
inline constexpr Seat kQuitButtons[] = {
    {"btn_yes", {166, 268}, 84},
    {"btn_no", {394, 268}, 84},
};
// Centre of the best score's room on the cloud-save popup, from the sprite's centre.
inline constexpr Vec2 kSaveScore{0, -20};
inline constexpr Seat kSaveButtons[] = {
    {"btn_save", {108, 356}, 80},
    {"btn_load", {280, 356}, 80},
    {"btn_slots", {452, 356}, 80},
    {"btn_close", {524, 34}, 96},
};

// The statistics board (600 x 860): a caption per figure down the left, its number's groove on
// the right, the per-mode lines under them, and the chart's groove of the last games at the foot.
inline constexpr int kStatsW = 600, kStatsH = 860;
inline constexpr float kStatsTitleY = 86;
inline constexpr float kStatsFirstRowY = 176;
inline constexpr float kStatsRowPitch = 52;
inline constexpr int kStatsRows = 7;
inline constexpr float kStatsCaptionX = 168;  // centre of the captions
inline constexpr float kStatsValueX = 424;    // centre of the number grooves
inline constexpr Vec2 kStatsValueHalf{138, 21};
inline constexpr float kStatsModesY = 560;  // centre of the per-mode lines
inline constexpr float kStatsChartCaptionY = 628;
inline constexpr Vec2 kStatsChart{300, 728};  // centre of the chart's groove
inline constexpr Vec2 kStatsChartHalf{258, 72};
inline constexpr Seat kStatsClose{"btn_close", {554, 42}, 96};

// The promotion popup (600 x 960): a title burnt across the top, a window cut for the promoted
// game's picture, and the "Play now" pill under it; the close button sits on the top corner.
inline constexpr Vec2 kCrossPanelSize{600, 960};
inline constexpr Vec2 kCrossWindowCentre{300, 414};
inline constexpr Vec2 kCrossWindowHalf{240, 318};
inline constexpr Seat kCrossButtons[] = {
    {"btn_cross_get", {300, 820}, 100},
    {"btn_close", {570, 30}, 96},
};

// The continue offer over the dimmed board (canvas y of each sprite's centre), and where the
// digit sprite sits on the counter disc (from the disc sprite's centre, pixels, y down).
inline constexpr float kContinueTitleY = 330;
inline constexpr float kContinueCounterY = 150;
inline constexpr Vec2 kCountDigit{0, -2};
inline constexpr float kContinueButtonY = -45;
inline constexpr float kContinueDeclineY = -170;

// Sister-game posters (560 x 760): the go button and the close button on each.
inline constexpr Seat kDriftstoneButtons[] = {
    {"btn_cross_go_driftstone", {280, 672}, 100},
    {"btn_close", {518, 44}, 96},
};
inline constexpr Seat kQuillmereButtons[] = {
    {"btn_cross_go_quillmere", {280, 672}, 100},
    {"btn_close", {518, 44}, 96},
};

}  // namespace artgen::layout
