// Backdrops: the plank wall behind the game and the splash screen.
#include "noise.h"
#include "shapes.h"
#include "sprites.h"

namespace artgen {

namespace {

struct PlankWall {
    std::vector<float> seams;   // x of each seam, including 0 and the width
    std::vector<float> joints;  // y of a butt joint per plank (< 0: none)
    WoodStyle base;
    float brightness = 1.0f;
};

struct Plank {
    int index;
    float x0, x1;  // plank edges
    float y0, y1;  // the piece of plank between butt joints
};

Plank plank_at(const PlankWall& w, Vec2 p, float height) {
    int i = 0;
    while (i + 2 < int(w.seams.size()) && p.x >= w.seams[size_t(i) + 1])
        ++i;
    Plank k{i, w.seams[size_t(i)], w.seams[size_t(i) + 1], -1000.0f, height + 1000.0f};
    const float j = w.joints[size_t(i)];
    if (j > 0) {
        if (p.y < j) {
            k.y1 = j;
        } else {
            k.y0 = j;
            k.index += 100;  // the next board along has its own grain
        }
    }
    return k;
}

// Distance inside the plank piece to its nearest edge.
float plank_inset(const Plank& k, Vec2 p) {
    return std::min(std::min(p.x - k.x0, k.x1 - p.x), std::min(p.y - k.y0, k.y1 - p.y));
}

float plank_height(const PlankWall& w, Vec2 p, float img_h) {
    const Plank k = plank_at(w, p, img_h);
    const float t = clamp01((plank_inset(k, p) - 1.5f) / 6.0f);
    return 3.5f * std::sqrt(1.0f - (1.0f - t) * (1.0f - t));
}

Rgb plank_albedo(const PlankWall& w, Vec2 p, float img_h, float calm) {
    const Plank k = plank_at(w, p, img_h);
    WoodStyle ws = w.base;
    ws.seed = w.base.seed + uint32_t(k.index) * 13u;
    const float mid = 0.5f * (k.x0 + k.x1);
    // Grain runs down the plank; each plank is cut from a different part of the log.
    const Vec2 q{p.y + float(k.index) * 311.0f, p.x - mid + (hash01(k.index, 3, 9) - 0.5f) * 60.0f};
    Rgb c = wood(ws, q);
    const float tone = 0.9f + 0.2f * hash01(k.index, 1, ws.seed);
    c = c * tone;
    // Calm areas fade the grain towards the plank's average colour.
    const Rgb avg = mix(ws.early, ws.late, 0.3f * ws.rings) * tone;
    return mix(c, avg, calm) * w.brightness;
}

Image plank_wall(const PlankWall& w, int width, int height, const std::function<float(Vec2)>& calm,
                 const std::function<Rgb(Rgb, Vec2)>& grade) {
    const float img_h = float(height);
    return render(width, height, 2, [&](Vec2 p, float) {
        const auto h = [&](Vec2 q) { return plank_height(w, q, img_h); };
        const Vec3 n = height_normal(h, p, 0.5f);
        Shading s;
        s.ambient = 0.35f;
        s.specular = 0.08f;
        s.highlight = 0.2f;
        Rgb c = shade(plank_albedo(w, p, img_h, calm(p)), n, s);
        // The gap between planks: dark, with a soft falloff where the rounded edges dip into it.
        const Plank k = plank_at(w, p, img_h);
        const float inset = plank_inset(k, p);
        c = c * (0.2f + 0.8f * smoothstep(0.5f, 3.0f, inset));
        return premul(grade(c, p), 1.0f);
    });
}

}  // namespace

Image make_background() {
    PlankWall w;
    w.seams = {0, 118, 244, 356, 480, 600, 720};
    w.joints = {-1, 1010, -1, 240, -1, 1150};
    w.base = woods::dark_plank(5);
    const Vec2 centre{360, 560};
    // Calm where the board and tray sit so the play area reads first.
    const auto calm = [&](Vec2 p) {
        const float dx = (p.x - centre.x) / 380.0f, dy = (p.y - centre.y) / 520.0f;
        return 0.45f * (1.0f - smoothstep(0.3f, 1.0f, std::sqrt(dx * dx + dy * dy)));
    };
    const auto grade = [&](Rgb c, Vec2 p) {
        const float dx = (p.x - 360.0f) / 360.0f, dy = (p.y - 600.0f) / 700.0f;
        const float r2 = dx * dx + dy * dy;
        // A warm lamp above: lighter at the top, vignette towards the corners.
        const float lamp = 1.0f + 0.18f * (1.0f - smoothstep(0.0f, 700.0f, p.y));
        const float vignette = 1.0f - 0.45f * smoothstep(0.3f, 1.6f, r2);
        return c * (lamp * vignette);
    };
    return plank_wall(w, 720, 1280, calm, grade);
}

Image make_intro_background() {
    PlankWall w;
    w.seams = {0, 132, 250, 362, 474, 590, 720};
    w.joints = {880, -1, 330, -1, 1040, -1};
    WoodStyle ws = woods::honey(61);
    ws.early = hex(0xb8793f);
    ws.late = hex(0x7d4621);
    ws.ring_px = 14;
    ws.slant = 0.035f;
    ws.pith_depth = 4.0f;
    ws.fibres = 0.12f;
    ws.variation = 0.12f;
    w.base = ws;
    const auto calm = [](Vec2 p) {
        const float dx = (p.x - 360.0f) / 360.0f, dy = (p.y - 560.0f) / 500.0f;
        return 0.4f * (1.0f - smoothstep(0.0f, 1.0f, std::sqrt(dx * dx + dy * dy)));
    };
    const auto grade = [](Rgb c, Vec2 p) {
        const float dx = (p.x - 360.0f) / 360.0f, dy = (p.y - 560.0f) / 640.0f;
        const float r = std::sqrt(dx * dx + dy * dy);
        // A soft pool of lamplight in the middle, fading into warm shadow.
        const float glow = std::exp(-r * r * 3.0f);
        const Rgb warm = hex(0xffc878);
        Rgb out = c * (0.42f + 0.85f * glow) + warm * (0.1f * glow);
        return out;
    };
    return plank_wall(w, 720, 1280, calm, grade);
}

}  // namespace artgen
