#pragma once
// Where a frame draws things, in screen pixels: the boxes around the drawn rectangles of a node
// and its descendants (turned and scaled as drawn), for tests that one thing on screen never
// covers another.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/scene.h"

namespace tess::test {

struct ScreenBox {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // y grows downwards
    std::string name;                      // the drawn node's

    bool Meets(const ScreenBox& o) const {
        return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
    }
    std::string Describe() const {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%s [%.0f..%.0f] x [%.0f..%.0f]", name.c_str(), x0, x1, y0,
                      y1);
        return buf;
    }
};

// Every node of `top`'s subtree that this frame draws something visible for: an image or a
// text with some alpha, at a size above nothing.
inline std::vector<ScreenBox> DrawnBoxes(const eng::Scene& scene, const eng::Node& top) {
    std::vector<eng::DrawEntry> order;
    scene.collect_draw_order(order);
    std::vector<ScreenBox> boxes;
    for (const eng::DrawEntry& e : order) {
        const eng::Node& n = *e.node;
        if (&n != &top && !n.is_descendant_of(&top)) continue;
        const bool image = n.image && n.image->color.a * e.alpha > 0.01f;
        const bool text = n.text && !n.text->text.empty() && n.text->color.a * e.alpha > 0.01f;
        if (!image && !text) continue;
        const eng::Vec2 lo = n.rect_min(), hi = n.rect_max();
        ScreenBox b{1e9f, 1e9f, -1e9f, -1e9f, n.name};
        for (eng::Vec2 corner : {lo, eng::Vec2{hi.x, lo.y}, hi, eng::Vec2{lo.x, hi.y}}) {
            const eng::Vec2 px = scene.world_to_screen(e.world.apply(corner));
            b.x0 = std::min(b.x0, px.x);
            b.x1 = std::max(b.x1, px.x);
            b.y0 = std::min(b.y0, px.y);
            b.y1 = std::max(b.y1, px.y);
        }
        if (b.x1 - b.x0 < 0.5f || b.y1 - b.y0 < 0.5f) continue;
        boxes.push_back(b);
    }
    return boxes;
}

// The first pair, one drawn under `a` and one under `b`, that meet; empty when none do.
inline std::string FirstOverlap(const std::vector<ScreenBox>& a, const std::vector<ScreenBox>& b) {
    for (const ScreenBox& x : a)
        for (const ScreenBox& y : b)
            if (x.Meets(y)) return x.Describe() + " meets " + y.Describe();
    return {};
}

}  // namespace tess::test
