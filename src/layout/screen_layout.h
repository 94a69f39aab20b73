#pragma once
// Where things sit on the canvas (reference 720 x 1280, origin at the centre, y up).
//
//   geometry - the board's and the pieces' fixed measures
//   places   - where the flow moves objects to, one row per object: the scene designer builds
//              each object at its first place and the flow reads its targets from the same row,
//              so a place is written once
#include "platform/math.h"

namespace tess::Layout {

// --- geometry -------------------------------------------------------------------------------
inline constexpr float kCellPitch = 76;                  // board cells
inline constexpr float kPiecePitch = kCellPitch / 0.9f;  // piece blocks: held at 0.9
inline constexpr eng::Vec2 kBoardCentre{0, 110};
inline constexpr float kBoardSize = 640;
// The tray's slots and the pieces' inner scale in them keep the tray within 200 units of the
// centre: from the tray's away place (x 560) even a five-block piece in the leftmost slot is
// then wholly off the 720-wide canvas, and side by side two of them still clear each other.
inline constexpr float kSlotSpacing = 133;
inline constexpr float kTrayContainerScale = 0.62f;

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
    Stops score_plate;  // "UI_WT_score": on the top bar while playing, lowered on the home screen
    Stops best_plate;   // "UI_WT_best", beside it
};

inline constexpr Places kPlaces{
    .tray = {.shown = {.x = 0, .y = -292.5f}, .away = {.x = 560, .y = -292.5f}},
    .dealt_piece = {.shown = {.x = 0}, .away = {.x = 50}},
    .score_plate = {.shown = {.x = -170, .y = 495}, .away = {.x = -170, .y = 427}},
    .best_plate = {.shown = {.x = 170, .y = 495}, .away = {.x = 170, .y = 427}},
};

}  // namespace tess::Layout
