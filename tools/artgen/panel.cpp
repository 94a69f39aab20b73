/*
 * Renders a plank panel by evaluating signed distance fields at each sample. render_panel wraps
 * the Panel's fields in small distance helpers, sums them into one height function, and gives
 * render a callback that colours a sample. That callback layers wood, frame, joints, border,
 * sockets, nails and burns into an albedo, then lights it with a normal and a shadow taken from
 * the same height function, so carving and colour line up. Later layers cover earlier ones, so the
 * order of the steps matters.
 */
#include "panel.h"

#include "noise.h"
#include "woodwork.h"

namespace artgen {

Burn burn_text(const TextShape& t, float depth, float halo) {
    // Held by value: the burn outlives the caller's shape when a panel is built in pieces.
    return Burn{[t](Vec2 p) { return t.sd(p); }, depth, halo, 1.0f};
}

WoodStyle panel_wood(uint32_t seed) {
    WoodStyle w;
    // Walnut under the dark woods; its lettering is then inlaid in pale maple, not burnt.
    w.early = hex(dark_wood() ? 0x7d5032 : 0xc98c50);
    w.late = hex(dark_wood() ? 0x472816 : 0x8a4f26);
    w.ring_px = 13;
    w.rings = 0.6f;
    w.fibres = 0.1f;
    w.pores = 0.08f;
    w.variation = 0.12f;
    w.slant = 0.06f;
    w.pith_depth = 3.0f;
    w.seed = seed;
    return w;
}

namespace {

// Frame sides are separate boards, each with its grain along its length, meeting at 45 degrees.
Rgb frame_albedo(const Panel& pn, Vec2 p) {
    // Distances inward from the four sides of the frame's box. The smallest picks the board, so
    // neighbouring boards meet where two distances are equal, which is the 45-degree line.
    const Vec2 lo = pn.frame_centre - pn.frame_half, hi = pn.frame_centre + pn.frame_half;
    const float l = p.x - lo.x, r = hi.x - p.x, t = p.y - lo.y, b = hi.y - p.y;
    const float m = std::min(std::min(l, r), std::min(t, b));
    int side;
    Vec2 q;
    // m is a copy of one of the four, so == is exact. In every case q.x runs along the board and
    // q.y grows from its outer edge inward.
    if (m == t) {
        side = 0, q = p;
    } else if (m == b) {
        side = 1, q = {hi.x - p.x, hi.y - p.y};
    } else if (m == l) {
        side = 2, q = {hi.y - p.y, p.x};
    } else {
        side = 3, q = {p.y, hi.x - p.x};
    }
    WoodStyle w = pn.frame_wood;
    w.seed += uint32_t(side) * 5u;
    Rgb c = wood(w, q + Vec2{float(side) * 173.0f, 40.0f});
    const float dx = std::min(l, r), dy = std::min(t, b);
    // Both distances are small only in a corner. |dx - dy| * 0.7071 is the distance to the mitre
    // line, so the joint darkens to 0.55 on it and is gone 1.2 pixels away.
    if (dx < pn.frame + 2 && dy < pn.frame + 2)
        c = c * (0.55f + 0.45f * smoothstep(0.0f, 1.2f, std::fabs(dx - dy) * 0.7071f));
    return c;
}

}  // namespace

Image render_panel(const Panel& pn) {
    const auto across = [&](Vec2 p) { return pn.vertical_planks ? p.x : p.y; };
    const auto plank_index = [&](Vec2 p) {
        // Counts the seams passed, so their order is free: with seams at 128 and 246, v = 200 is
        // plank 1.
        const float v = across(p);
        int i = 0;
        for (float s : pn.seams)
            if (v > s) ++i;
        return i;
    };
    const auto seam_dist = [&](Vec2 p) {
        // 1e6 stands for no joint nearby, which turns off both the groove and its dark line over
        // the frame.
        if (pn.frame > 0 && pn.outline(p) > -pn.frame) return 1e6f;
        if (pn.seamless_sockets)
            for (const Socket& s : pn.sockets)
                if (s.sd(p) < s.wall) return 1e6f;
        const float v = across(p);
        float m = 1e6f;
        for (float s : pn.seams)
            m = std::min(m, std::fabs(v - s));
        return m;
    };
    const auto border_sd = [&](Vec2 p) {
        if (pn.border <= 0 && !pn.border_shape) return 1e6f;
        const float d = pn.border_shape ? pn.border_shape(p) : pn.outline(p) + pn.border;
        return std::fabs(d) - 1.6f;
    };
    const auto nail_sd = [&](Vec2 p) {
        float m = 1e6f;
        for (Vec2 n : pn.nails)
            m = std::min(m, sd_circle(p - n, pn.nail_r));
        return m;
    };
    const auto height = [&](Vec2 p) {
        float h = rounded_edge(pn.outline(p), pn.edge_w, pn.edge_h);
        h -= 1.8f * (1.0f - smoothstep(0.0f, 2.2f, seam_dist(p)));
        h -= recess(border_sd(p), 1.4f, 2.0f);
        // A dome: 2.5 at the nail's centre, 0 at its rim. The clamp keeps sqrt away from negative
        // values outside it.
        if (!pn.nails.empty()) h += 2.5f * std::sqrt(clamp01(-nail_sd(p) / pn.nail_r));
        for (const Socket& s : pn.sockets)
            h -= recess(s.sd(p), s.wall, s.depth);
        for (const Burn& b : pn.burns)
            h -= b.depth * (1.0f - smoothstep(-1.5f, 0.5f, b.sd(p)));
        if (pn.relief) h += pn.relief(p);
        return h;
    };
    return render(pn.w, pn.h, pn.ss, [&](Vec2 p, float aa) {
        const float d = pn.outline(p);
        Rgba out = drop_shadow(pn.outline(p - pn.shadow_offset), pn.shadow_blur, pn.shadow_alpha);
        if (d < aa) {
            const int i = plank_index(p);
            WoodStyle ws = pn.wood;
            ws.seed = pn.wood.seed + uint32_t(i) * 17u;
            // Vertical planks swap the axes so the grain runs along the board; the shift by i
            // keeps neighbours from continuing each other's pattern.
            const Vec2 q = pn.vertical_planks
                               ? Vec2{p.y + float(i) * 211.0f, p.x - float(i) * 53.0f}
                               : Vec2{p.x + float(i) * 211.0f, p.y + float(i) * 37.0f};
            Rgb albedo = wood(ws, q) * (0.94f + 0.12f * hash01(i, 7, pn.wood.seed));
            // Brightness relative to the early wood, which later varies the char; taken before
            // joints and sockets darken the albedo.
            float grain = luminance(albedo) / std::max(1e-4f, luminance(pn.wood.early));
            if (pn.frame > 0) {
                const float in_frame = smoothstep(-pn.frame - 1.0f, -pn.frame + 0.5f, d);
                if (in_frame > 0) {
                    const Rgb f = frame_albedo(pn, p);
                    albedo = mix(albedo, f, in_frame);
                    grain = mix(grain, luminance(f) / luminance(pn.frame_wood.early), in_frame);
                }
            }
            albedo = albedo * mix(0.45f, 1.0f, smoothstep(0.4f, 2.6f, seam_dist(p)));
            albedo = albedo * mix(0.72f, 1.0f, smoothstep(-1.6f, 0.4f, border_sd(p)));
            float in_socket = 0;
            for (const Socket& s : pn.sockets) {
                const float k = 1.0f - smoothstep(-s.wall * 0.6f, 0.5f, s.sd(p));
                albedo = mix(albedo, albedo * s.darken, k);
                in_socket = std::max(in_socket, k * (1.0f - smoothstep(0.0f, 10.0f, -s.sd(p))));
            }
            if (!pn.nails.empty()) {
                const float dn = nail_sd(p);
                const Rgb metal = hex(0x9a8a78) * (0.8f + 0.2f * clamp01(-dn / pn.nail_r));
                albedo = mix(albedo, metal, coverage(dn, aa));
            }
            for (const Burn& b : pn.burns) {
                const float db = b.sd(p);
                if (db > b.halo + 2.0f) continue;
                // Toasted wood around the mark, then the char itself: darkest in the middle of a
                // stroke and in the latewood, browner where the iron only grazed the edge.
                float scorch = 1.0f - smoothstep(0.0f, b.halo, db);
                scorch *= scorch;
                albedo = mix(albedo, albedo * Rgb{0.55f, 0.4f, 0.3f}, 0.85f * scorch * b.strength);
                // Two pixels inside a stroke, a ramp of 3 gives about 0.74 and a ramp of 1 gives
                // 1.
                const float core = smoothstep(0.0f, pn.char_ramp, -db);
                const Rgb char_col = dark_wood() ? mix(hex(0xe9cf9c), hex(0xf6e4bd), core) *
                                                       (0.9f + 0.1f * std::min(grain, 1.4f))
                                                 : mix(pn.char_edge, hex(0x26120a), core) *
                                                       (0.75f + 0.3f * std::min(grain, 1.4f));
                const float inside = 1.0f - smoothstep(-0.8f, 0.6f, db);
                albedo = mix(albedo, char_col, inside * b.strength);
            }
            if (pn.stain) albedo = pn.stain(albedo, p);
            const Vec3 n = height_normal(height, p, 0.5f);
            Rgb col = shade(albedo, n, wood_shading());
            col = col * (1.0f - 0.4f * cast_shadow(height, p, 6.0f));
            col = col * (1.0f - 0.2f * in_socket);
            col = col * mix(0.55f, 1.0f, smoothstep(0.0f, 2.5f, -d));
            out = over(premul(col, coverage(d, aa)), out);
        }
        // Outside the d test, so an overlay can reach past the board's edge; it gets none of the
        // lighting.
        if (pn.overlay) out = over(pn.overlay(p, aa), out);
        return out;
    });
}

}  // namespace artgen
