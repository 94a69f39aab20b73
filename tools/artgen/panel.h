// Carved plank panels: boards joined edge to edge, a rounded-over rim, a carved border line,
// nails, sockets cut into the face, and lettering or marks burnt in with a hot iron.
#pragma once

#include <functional>
#include <vector>

#include "raster.h"
#include "text.h"
#include "wood.h"

namespace artgen {

using Field = std::function<float(Vec2)>;  // signed distance in pixels, negative inside

struct Burn {
    Field sd;
    float depth = 1.2f;     // how deep the iron sank in
    float halo = 6.0f;      // reach of the scorched wood around the mark
    float strength = 1.0f;  // 1: charred black-brown
};

// A mark burnt from a line of lettering.
Burn burn_text(const TextShape& t, float depth = 1.4f, float halo = 7.0f);

struct Socket {
    Field sd;
    float depth = 4.0f;
    float wall = 4.0f;
    float darken = 0.72f;  // albedo multiplier on the floor
};

struct Panel {
    int w = 0, h = 0;
    int ss = 2;
    Field outline;
    WoodStyle wood;
    bool vertical_planks = false;
    std::vector<float> seams;  // joints between boards, across the grain (y, or x if vertical)
    float edge_w = 10.0f, edge_h = 10.0f;  // the rounded-over rim
    float border = 16.0f;                  // inset of the carved border line (0: none)
    Field border_shape;                    // when set, the border follows this instead
    // A frame of boards mitred at the corners around the face, `frame` wide inside `outline`,
    // which must then be a rounded box centred on frame_centre with half extents frame_half.
    float frame = 0;
    Vec2 frame_centre, frame_half;
    WoodStyle frame_wood;
    std::vector<Vec2> nails;
    float nail_r = 6.0f;
    std::vector<Burn> burns;
    // How far into a stroke the char takes to reach its deepest: thinner lettering only reads
    // dark enough when this is short.
    float char_ramp = 3.0f;
    // The light woods' char at a stroke's edge; it deepens to near black in the middle.
    Rgb char_edge = hex(0x5a2c12);
    std::vector<Socket> sockets;
    // Grooves routed into one board of their own: no plank joint runs through their floors, where
    // the texts sit.
    bool seamless_sockets = false;
    float shadow_alpha = 0.5f;
    Vec2 shadow_offset{0, 6};
    float shadow_blur = 6.0f;
    // Extra height (relief carving) and a last colour pass (inlays, stains, light falloff).
    std::function<float(Vec2)> relief;
    std::function<Rgb(Rgb, Vec2)> stain;
    // Drawn over the finished panel, e.g. raised lettering or inlaid stars.
    std::function<Rgba(Vec2, float)> overlay;
};

Image render_panel(const Panel& panel);

// The panels' honey-brown boards: lighter than the tray, so burnt lettering reads on them.
WoodStyle panel_wood(uint32_t seed);

}  // namespace artgen
