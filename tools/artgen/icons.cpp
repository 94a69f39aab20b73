/*
 * Builds glyphs from signed distance functions, where a negative value means inside and y grows
 * downwards. icon_sd picks a case, measures the point against a few primitives such as boxes,
 * triangles, segments and arcs, then joins them with unite or carves them with cut. Subtracting a
 * constant from a distance grows the shape by that amount and rounds its corners, which is how
 * bare segments become strokes. No state is kept, so a result depends on the arguments alone.
 * Inside joined shapes the value may understate the true depth.
 */
#include "icons.h"

#include "shapes.h"

namespace artgen {

namespace {

constexpr float kPi = 3.14159265f;

float deg(float d) {
    return d * kPi / 180.0f;
}

// Floored remainder: with a positive y the result is not negative even for a negative x, where
// std::fmod would keep the minus sign. gl_mod(-1, 6) gives -1 + 6 = 5. The angle folding in
// sd_star and sd_arc relies on this.
float gl_mod(float x, float y) {
    return x - y * std::floor(x / y);
}

float unite(float a, float b) {
    return std::min(a, b);
}
// Negating the hole swaps its inside and outside, so the maximum is negative only within a and
// outside the hole. Unlike in unite, the order of the arguments matters.
float cut(float a, float hole) {
    return std::max(a, -hole);
}

float speaker(Vec2 p) {
    const float box = sd_box(p, {-0.52f, 0}, {0.2f, 0.25f}, 0.06f);
    // Two triangles sharing a diagonal make the flared cone. Both distances are 0 along that
    // diagonal, so the 0.05 taken off below also keeps a false edge from showing there.
    const float cone = unite(sd_triangle(p, {-0.42f, -0.25f}, {-0.02f, -0.6f}, {-0.02f, 0.6f}),
                             sd_triangle(p, {-0.42f, -0.25f}, {-0.02f, 0.6f}, {-0.42f, 0.25f}));
    return unite(box, cone - 0.05f);
}

float cloud_shape(Vec2 p) {
    // The outer circles both end at y 0.5 (0.16 + 0.34 and 0.18 + 0.32), which gives the cloud a
    // level base; the box fills the gap between them.
    float d = sd_circle(p - Vec2{-0.42f, 0.16f}, 0.34f);
    d = unite(d, sd_circle(p - Vec2{0.02f, -0.12f}, 0.47f));
    d = unite(d, sd_circle(p - Vec2{0.46f, 0.18f}, 0.32f));
    return unite(d, sd_box(p, {0.02f, 0.3f}, {0.44f, 0.2f}, 0.2f));
}

// Arrow of half width w from a to b with a head `head` long.
float arrow(Vec2 p, Vec2 a, Vec2 b, float w, float head) {
    const Vec2 dir = (b - a) * (1.0f / length(b - a));
    const Vec2 side{-dir.y, dir.x};
    // The shaft stops where the head begins. For cloud_up, from y 0.42 to -0.22 with a head of
    // 0.26, that is y 0.04. The points a and b must differ, or dir divides by zero.
    const Vec2 base = b - dir * head;
    const float shaft = sd_segment(p, a, base) - w;
    const float tip =
        sd_triangle(p, base + side * (head * 0.85f), b, base - side * (head * 0.85f)) - 0.03f;
    return unite(shaft, tip);
}

}  // namespace

float sd_segment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 pa = p - a, ba = b - a;
    // Clamping the projection to 0..1 makes points beyond an end measure to that end, so a segment
    // thickened by its callers gets round caps. A segment of zero length would give 0 / 0.
    const float h = clamp01(dot(pa, ba) / dot(ba, ba));
    return length(pa - ba * h);
}

float sd_triangle(Vec2 p, Vec2 p0, Vec2 p1, Vec2 p2) {
    const Vec2 e0 = p1 - p0, e1 = p2 - p1, e2 = p0 - p2;
    const Vec2 v0 = p - p0, v1 = p - p1, v2 = p - p2;
    const Vec2 pq0 = v0 - e0 * clamp01(dot(v0, e0) / dot(e0, e0));
    const Vec2 pq1 = v1 - e1 * clamp01(dot(v1, e1) / dot(e1, e1));
    const Vec2 pq2 = v2 - e2 * clamp01(dot(v2, e2) / dot(e2, e2));
    // The sign of the winding makes the edge tests below positive inside for either order of the
    // corners, so callers may list them clockwise or anticlockwise.
    const float s = (e0.x * e2.y - e0.y * e2.x) < 0 ? -1.0f : 1.0f;
    // The nearest edge is chosen by squared distance, leaving a single square root for the end.
    const float dx = std::min({dot(pq0, pq0), dot(pq1, pq1), dot(pq2, pq2)});
    const float dy = std::min({s * (v0.x * e0.y - v0.y * e0.x), s * (v1.x * e1.y - v1.y * e1.x),
                               s * (v2.x * e2.y - v2.y * e2.x)});
    return -std::sqrt(dx) * (dy < 0 ? -1.0f : 1.0f);
}

// Folds the plane into one half-point of the star and measures to a single edge. `inner` sets the
// edge's slope: 2 gives a regular polygon, and values nearer `points` give thinner arms. With 5
// points and 2.6 the notches lie at about 0.59 r.
float sd_star(Vec2 p, float r, int points, float inner) {
    const float an = kPi / float(points);
    const float en = kPi / inner;
    const Vec2 acs{std::cos(an), std::sin(an)};
    const Vec2 ecs{std::cos(en), std::sin(en)};
    // One point straight up on screen.
    const float bn = gl_mod(std::atan2(p.x, -p.y), 2.0f * an) - an;
    const float l = length(p);
    Vec2 q{l * std::cos(bn), l * std::fabs(std::sin(bn))};
    q = q - acs * r;
    // Slides along the edge from the tip, at most as far as the notch, where the folded y reaches
    // 0.
    q = q + ecs * std::clamp(-dot(q, ecs), 0.0f, r * acs.y / ecs.y);
    return length(q) * (q.x < 0 ? -1.0f : 1.0f);
}

float sd_heart(Vec2 p) {
    // The classic two-lobe heart has its tip at the origin and grows upwards; flip and centre.
    const float k = 1.4f;
    // The tip, at q.y 0, lands at y 0.55 * 1.4 = 0.77 and the lobes reach about -0.77, so the
    // heart is centred. Folding x by fabs means only the right half is solved.
    Vec2 q{std::fabs(p.x) / k, -p.y / k + 0.55f};
    float d;
    // Above this diagonal the round lobe is nearest; below it, either the notch at (0, 1) or the
    // straight side along x = y.
    if (q.y + q.x > 1.0f) {
        d = length(q - Vec2{0.25f, 0.75f}) - std::sqrt(2.0f) / 4.0f;
    } else {
        const float a = dot(q - Vec2{0, 1}, q - Vec2{0, 1});
        const Vec2 m = q - Vec2{0.5f, 0.5f} * std::max(q.x + q.y, 0.0f);
        d = std::sqrt(std::min(a, dot(m, m))) * (q.x - q.y < 0 ? -1.0f : 1.0f);
    }
    // The point was divided by k, so the distance is scaled back to unit-box units.
    return d * k;
}

float sd_box(Vec2 p, Vec2 centre, Vec2 half, float radius) {
    return sd_round_rect(p - centre, half.x, half.y, radius);
}

float sd_arc(Vec2 p, float r, float w, float a0, float a1) {
    const float span = a1 - a0;
    // Angle travelled from a0, wrapped to one turn, so a0 may be negative and an arc may cross the
    // atan2 seam. a1 must not be less than a0.
    const float t = gl_mod(std::atan2(p.y, p.x) - a0, 2.0f * kPi);
    if (t <= span) return std::fabs(length(p) - r) - w;
    // Outside the sweep the nearest part is one of the two ends, which gives the ring round caps
    // of radius w.
    const Vec2 e0{r * std::cos(a0), r * std::sin(a0)};
    const Vec2 e1{r * std::cos(a1), r * std::sin(a1)};
    return std::min(length(p - e0), length(p - e1)) - w;
}

float icon_sd(Icon icon, Vec2 p) {
    switch (icon) {
        case Icon::play:
            // The corners average x -0.04, so the triangle's weight, not its bounding box, sits
            // near the centre.
            return sd_triangle(p, {-0.46f, -0.72f}, {0.8f, 0.0f}, {-0.46f, 0.72f}) - 0.1f;
        case Icon::pause:
            return unite(sd_box(p, {-0.34f, 0}, {0.19f, 0.7f}, 0.15f),
                         sd_box(p, {0.34f, 0}, {0.19f, 0.7f}, 0.15f));
        case Icon::replay: {
            const float a1 = deg(208);
            const float r = 0.6f;
            // Stops 0.22 radians short, about 0.13 along the ring, so that the 0.14 round cap ends
            // under the arrowhead instead of poking out past it.
            const float ring = sd_arc(p, r, 0.14f, deg(-42), a1 - 0.22f);
            const Vec2 at{r * std::cos(a1), r * std::sin(a1)};
            const Vec2 tangent{-std::sin(a1), std::cos(a1)};
            const Vec2 radial{std::cos(a1), std::sin(a1)};
            const Vec2 base = at - tangent * 0.16f;
            const float head =
                sd_triangle(p, base + radial * 0.34f, at + tangent * 0.34f, base - radial * 0.34f) -
                0.04f;
            return unite(ring, head);
        }
        case Icon::home: {
            const float roof = sd_triangle(p, {-0.9f, 0.0f}, {0.0f, -0.84f}, {0.9f, 0.0f}) - 0.07f;
            const float chimney = sd_box(p, {0.5f, -0.56f}, {0.12f, 0.22f}, 0.04f);
            const float body = sd_box(p, {0, 0.38f}, {0.6f, 0.44f}, 0.08f);
            // Reaches y 0.9 against the body's 0.82, so the doorway is open at the bottom with no
            // sill left.
            const float door = sd_box(p, {0, 0.6f}, {0.18f, 0.3f}, 0.08f);
            return cut(unite(unite(roof, chimney), body), door);
        }
        case Icon::sound_on: {
            const Vec2 q = p + Vec2{0.02f, 0};
            const float waves = unite(sd_arc(q - Vec2{-0.1f, 0}, 0.38f, 0.085f, deg(-48), deg(48)),
                                      sd_arc(q - Vec2{-0.1f, 0}, 0.7f, 0.085f, deg(-50), deg(50)));
            return unite(speaker(q), waves);
        }
        case Icon::sound_off: {
            const Vec2 q = p + Vec2{0.12f, 0};
            const float x = unite(sd_segment(q, {0.2f, -0.26f}, {0.72f, 0.26f}),
                                  sd_segment(q, {0.2f, 0.26f}, {0.72f, -0.26f})) -
                            0.1f;
            return unite(speaker(q), x);
        }
        case Icon::leaderboard: {
            float d = sd_box(p, {-0.56f, 0.38f}, {0.21f, 0.42f}, 0.07f);
            d = unite(d, sd_box(p, {0, 0.22f}, {0.21f, 0.58f}, 0.07f));
            d = unite(d, sd_box(p, {0.56f, 0.5f}, {0.21f, 0.3f}, 0.07f));
            return unite(d, sd_star(p - Vec2{0, -0.66f}, 0.3f, 5, 2.6f) - 0.02f);
        }
        case Icon::achievements: {
            const Vec2 c{0, -0.34f};
            // The maximum with c.y - p.y keeps only the lower half of the disc, which meets the
            // box's bottom edge at y -0.34.
            const float bowl = unite(sd_box(p, {0, -0.58f}, {0.5f, 0.24f}, 0.05f),
                                     std::max(sd_circle(p - c, 0.5f), c.y - p.y));
            const float handles = unite(
                std::max(std::fabs(sd_circle(p - Vec2{0.5f, -0.48f}, 0.24f)) - 0.075f, 0.46f - p.x),
                std::max(std::fabs(sd_circle(p - Vec2{-0.5f, -0.48f}, 0.24f)) - 0.075f,
                         p.x + 0.46f));
            const float stem = sd_box(p, {0, 0.3f}, {0.1f, 0.18f}, 0.02f);
            const float base = sd_box(p, {0, 0.62f}, {0.4f, 0.15f}, 0.06f);
            const float star = sd_star(p - Vec2{0, -0.38f}, 0.25f, 5, 2.6f);
            return cut(unite(unite(bowl, handles), unite(stem, base)), star);
        }
        case Icon::heart:
            return sd_heart(p - Vec2{0, 0.03f});
        case Icon::share: {
            const Vec2 a{0.44f, -0.54f}, b{-0.46f, 0}, c{0.44f, 0.54f};
            float d = unite(sd_circle(p - a, 0.23f), sd_circle(p - b, 0.23f));
            d = unite(d, sd_circle(p - c, 0.23f));
            return unite(d, unite(sd_segment(p, a, b), sd_segment(p, b, c)) - 0.085f);
        }
        case Icon::cloud:
            return cloud_shape(p - Vec2{0, 0.06f});
        case Icon::cloud_up:
            // The arrow is a hole in the cloud, not a shape on top of it; the extra 0.01 widens it
            // slightly.
            return cut(cloud_shape(p - Vec2{0, 0.06f}),
                       arrow(p, {0.02f, 0.42f}, {0.02f, -0.22f}, 0.075f, 0.26f) - 0.01f);
        case Icon::cloud_down:
            return cut(cloud_shape(p - Vec2{0, 0.06f}),
                       arrow(p, {0.02f, -0.26f}, {0.02f, 0.42f}, 0.075f, 0.26f) - 0.01f);
        case Icon::terms: {
            float doc = sd_box(p, {0, 0}, {0.54f, 0.78f}, 0.1f);
            // Slices off the top right corner along x - y = 0.9, the line on which both ends of
            // the fold lie (0.12 + 0.78 and 0.56 + 0.34). The factor 0.7071, 1 / sqrt(2), turns
            // the expression into a true distance.
            doc = std::max(doc, (p.x - p.y - 0.9f) * 0.7071f);
            const float fold = unite(sd_segment(p, {0.12f, -0.78f}, {0.12f, -0.34f}),
                                     sd_segment(p, {0.12f, -0.34f}, {0.56f, -0.34f})) -
                               0.05f;
            float lines = sd_segment(p, {-0.28f, -0.42f}, {-0.08f, -0.42f});
            lines = unite(lines, sd_segment(p, {-0.28f, -0.06f}, {0.28f, -0.06f}));
            lines = unite(lines, sd_segment(p, {-0.28f, 0.24f}, {0.28f, 0.24f}));
            lines = unite(lines, sd_segment(p, {-0.28f, 0.52f}, {0.12f, 0.52f}));
            return cut(cut(doc, fold), lines - 0.065f);
        }
        case Icon::close:
        case Icon::cross_small:
            return unite(sd_segment(p, {-0.52f, -0.52f}, {0.52f, 0.52f}),
                         sd_segment(p, {-0.52f, 0.52f}, {0.52f, -0.52f})) -
                   0.17f;
        case Icon::star:
            return sd_star(p - Vec2{0, 0.06f}, 0.9f, 5, 2.6f) - 0.04f;
        case Icon::video: {
            // A screen on a little stand, with a play sign cut through it.
            const float screen = sd_box(p, {0, -0.1f}, {0.82f, 0.58f}, 0.16f);
            const float stand = sd_box(p, {0, 0.66f}, {0.34f, 0.07f}, 0.05f);
            const float play =
                sd_triangle(p, {-0.2f, -0.4f}, {0.38f, -0.1f}, {-0.2f, 0.2f}) - 0.04f;
            return unite(cut(screen, play), stand);
        }
        case Icon::check:
            return unite(sd_segment(p, {-0.58f, 0.0f}, {-0.16f, 0.44f}),
                         sd_segment(p, {-0.16f, 0.44f}, {0.6f, -0.46f})) -
                   0.15f;
        case Icon::clock: {
            const float ring = std::fabs(sd_circle(p, 0.7f)) - 0.11f;
            const float hands =
                unite(sd_segment(p, {0, 0}, {0, -0.42f}), sd_segment(p, {0, 0}, {0.32f, 0.16f})) -
                0.085f;
            return unite(ring, hands);
        }
        case Icon::slots: {
            float d = sd_box(p, {0, -0.5f}, {0.62f, 0.16f}, 0.08f);
            d = unite(d, sd_box(p, {0, 0}, {0.62f, 0.16f}, 0.08f));
            return unite(d, sd_box(p, {0, 0.5f}, {0.62f, 0.16f}, 0.08f));
        }
        case Icon::stats: {
            // Four bars of uneven height, thinner than the podium's blocks, on a baseline.
            float d = sd_box(p, {0, 0.7f}, {0.74f, 0.07f}, 0.05f);
            const float tops[4] = {0.1f, -0.35f, -0.05f, -0.7f};
            for (int i = 0; i < 4; ++i) {
                const float x = -0.51f + 0.34f * float(i);
                // Derived from the top so that the bars share a foot at y 0.62. The last one, with
                // its top at -0.7, gets half 0.66 and centre -0.04.
                const float half = (0.62f - tops[i]) * 0.5f;
                d = unite(d, sd_box(p, {x, tops[i] + half}, {0.11f, half}, 0.05f));
            }
            return d;
        }
        case Icon::lock: {
            // The shackle's arch and legs over a body with a keyhole cut through it.
            const float shackle = unite(sd_arc(p - Vec2{0, -0.3f}, 0.4f, 0.13f, kPi, 2.0f * kPi),
                                        unite(sd_segment(p, {-0.4f, -0.3f}, {-0.4f, 0.0f}),
                                              sd_segment(p, {0.4f, -0.3f}, {0.4f, 0.0f})) -
                                            0.13f);
            // Its top, at y -0.08, covers the lower ends of the shackle's legs. The keyhole is cut
            // from the body alone, before the join.
            const float body = sd_box(p, {0, 0.36f}, {0.64f, 0.44f}, 0.13f);
            const float hole = unite(sd_circle(p - Vec2{0, 0.26f}, 0.13f),
                                     sd_box(p, {0, 0.44f}, {0.055f, 0.16f}, 0.03f));
            return unite(shackle, cut(body, hole));
        }
    }
    // Reached by a value that no case handles: so far outside that nothing is drawn.
    return 1e6f;
}

}  // namespace artgen
