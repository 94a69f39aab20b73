#pragma once
// Where things sit on the canvas (reference 720 x 1280, origin at the centre, y up).
//
//   geometry - the board's and the pieces' fixed measures
//   places   - where the flow moves objects to, one row per object: the scene designer builds
//              each object at its first place and the flow reads its targets from the same row,
//              so a place is written once
#include "engine/math.h"

namespace tess::Layout {

// --- geometry -------------------------------------------------------------------------------
inline constexpr float kCellPitch = 76;                  // board cells
inline constexpr float kPiecePitch = kCellPitch / 0.9f;  // piece blocks: held at 0.9
inline constexpr eng::Vec2 kBoardCentre{0, 110};
inline constexpr float kBoardSize = 640;
// The tray's slots and the pieces' inner scale in them keep the tray within 200 units of the
// centre: from the tray's away place (x 560) even a five-block piece in the leftmost slot is
// then wholly off the 720-wide canvas, and side by side two of them still clear each other.
// Resting in its slot every piece, the five-block lines too, stays inside the slot's well with
// a few units to spare.
inline constexpr float kSlotSpacing = 140;
inline constexpr float kTrayContainerScale = 0.555f;
inline constexpr eng::Vec2 kSlotWell{132, 130};  // the shelf's well under each slot
// A locked piece's padlock, on its well's top-right corner where it hides little of the shape:
// its centre from the slot's, and its size (the sprite's own).
inline constexpr eng::Vec2 kLockMarkAt{45, 44};
inline constexpr eng::Vec2 kLockMarkSize{40, 40};

// A lifted piece rides with its anchor block, the lowest row's leftmost, half a world unit plus
// half a block above the finger. The slots catch presses only this low, so a press and release
// anywhere on one leaves that anchor below the board's bottom row and never places the piece:
// at the reference size the anchor stays 26 units clear of the row; on screens up to 9:22, where
// a world unit spans more of the canvas, at least 2.
inline constexpr float kTrayY = -402;
inline constexpr float kSlotPressHeight = 160;  // still over the tallest piece the tray shows
// The shelf's wells sit a little below its middle.
inline constexpr float kTrayShelfY = kTrayY + 4;
// The lowest canvas units of the reference screen are the banner's: nothing there is pressed.
inline constexpr float kBannerStrip = 100;

// --- places ---------------------------------------------------------------------------------
// Positions are local to the object's parent.
struct Place {
    float x = 0;
    float y = 0;
    float rotation = 0;  // degrees
    float scale = 1;

    constexpr eng::Vec2 xy() const { return {x, y}; }
    constexpr eng::Vec3 position() const { return {x, y, 0}; }
};

// Where an object sits while its own screen shows, and where it waits while another one does.
struct Stops {
    Place shown;
    Place away;
};

struct Places {
    Stops tray;         // "NextBlocks-Container": every deal of three slides in from away
    Stops dealt_piece;  // a piece in its slot: the any-use deal slides a new one in from away
};

inline constexpr Places kPlaces{
    .tray = {.shown = {.x = 0, .y = kTrayY}, .away = {.x = 560, .y = kTrayY}},
    .dealt_piece = {.shown = {.x = 0}, .away = {.x = 50}},
};

// The panels, plates and buttons of the screens: where each sits on the home (and end) screen,
// while playing, and on the pause screen. The flow moves only the coordinate that differs
// between the columns; the others are where the designer puts the object.
struct ScreenStops {
    Place home;
    Place playing;
    Place pause;
};

struct Screens {
    ScreenStops wood_top;           // "UI_wood_top", the title panel
    ScreenStops wood_bottom;        // "UI_wood_bottom", the home buttons' panel
    ScreenStops wood_center;        // "UI_wood_center", holds the home plates; its origin is
                                    // the canvas centre, so the plates' places read as canvas y
    ScreenStops wood_puzzle;        // "UI_wood_puzzle", beside it
    ScreenStops WC_best;            // "UI_WC_best", in the centre panel
    ScreenStops WC_score;           // "UI_WC_score"
    ScreenStops WT_best;            // "UI_WT_best", the top bar while playing
    ScreenStops WT_score;           // "UI_WT_score"
    ScreenStops WT_puase;           // "UI_WT_puase", under the pause button
    ScreenStops Button_start;       // "UI_Button_start": turned away while playing
    ScreenStops Button_replay;      // "UI_Button_replay": turned in on the pause screen
    ScreenStops wood_top_pause;     // "UI_wood_top_pause"
    ScreenStops wood_bottom_pause;  // "UI_wood_bottom_pause"
};

inline constexpr Screens kScreens{
    .wood_top = {.home = {.y = 393}, .playing = {.y = 900}, .pause = {.y = 900}},
    .wood_bottom = {.home = {.y = -320}, .playing = {.y = -900}, .pause = {.y = -900}},
    .wood_center = {.home = {.x = 0, .y = 0},
                    .playing = {.x = 560, .y = 0},
                    .pause = {.x = 560, .y = 0}},
    .wood_puzzle = {.home = {.x = 0, .y = 245},
                    .playing = {.x = 560, .y = 245},
                    .pause = {.x = 560, .y = 245}},
    .WC_best = {.home = {.y = 110, .scale = 0.97f}, .playing = {.y = 3.5f}, .pause = {.y = 3.5f}},
    .WC_score = {.home = {.y = 0, .scale = 0.97f},
                 .playing = {.y = -101.5f},
                 .pause = {.y = -101.5f}},
    .WT_best = {.home = {.x = 183, .y = 427},
                .playing = {.x = 183, .y = 495, .scale = 0.97f},
                .pause = {.x = 183, .y = 495, .scale = 0.97f}},
    .WT_score = {.home = {.x = -47, .y = 427},
                 .playing = {.x = -47, .y = 495, .scale = 0.97f},
                 .pause = {.x = -47, .y = 495, .scale = 0.97f}},
    .WT_puase = {.home = {.x = -232, .y = 427},
                 .playing = {.x = -232, .y = 495, .scale = 0.97f},
                 .pause = {.x = -232, .y = 495, .scale = 0.97f}},
    .Button_start = {.home = {.rotation = 0},
                     .playing = {.rotation = 90},
                     .pause = {.rotation = 90}},
    .Button_replay = {.home = {.rotation = 90},
                      .playing = {.rotation = 90},
                      .pause = {.rotation = 0}},
    .wood_top_pause = {.home = {.y = 900}, .playing = {.y = 900}, .pause = {.y = 393}},
    .wood_bottom_pause = {.home = {.y = -900}, .playing = {.y = -900}, .pause = {.y = -320}},
};

// The pause button's place among its siblings: under the panels on the home and pause screens,
// drawn over everything while playing. Its parent holds, in order, the board, the game's content
// (tray, effects, top bar), the pause button, then the home and pause panels.
inline constexpr int kPauseButtonUnderPanels = 2;
// The pause button sits on the top bar's pause plate and stays there; the plate comes and goes.
inline constexpr eng::Vec2 kPauseButton{-232, 495};
inline constexpr float kPauseButtonSize = 96;
// Above the pause button and the plates beside it, the top of the screen holds nothing of the
// game's while playing: the desktop's achievement banner shows there.
inline constexpr float kTopStrip = 1280 / 2 - (kPauseButton.y + kPauseButtonSize / 2);

// The statistics board's per-mode lines, from the board's centre: the groove cut for them holds
// one line on "pop_stats" and two on "pop_stats_two", and the board takes the one its lines need.
inline constexpr float kStatsModesY = -129;  // the lines' middle
inline constexpr float kStatsModePitch = 34;
inline constexpr float kStatsModeGrooveHalf1 = 21;  // half the groove's height for one line
inline constexpr float kStatsModeGrooveHalf2 = 38;  // and for two

// The small board the cloud save's busy overlays show: the wheel turns on it, and what is going
// on reads in a groove under the wheel.
inline constexpr eng::Vec2 kBusyBoard{400, 300};
inline constexpr float kBusyWheelY = 30;
inline constexpr float kBusyCaptionY = -72;  // from the board's centre
inline constexpr eng::Vec2 kBusyCaptionGroove{280, 50};

// The theme switch on the pause screen's bottom panel, under the three round buttons and clear
// of the banner strip; the panel carves a socket for it.
inline constexpr eng::Vec2 kThemeSwitch{300, 84};
inline constexpr float kThemeSwitchY = -130;

}  // namespace tess::Layout
