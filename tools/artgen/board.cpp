// The board tray: a mitred frame around a darker field with 64 carved grooves.
#include "shapes.h"
#include "sprites.h"

namespace artgen {

namespace {

constexpr float kSize = 640;
constexpr float kFrame = 16;       // frame width; the grid starts here
constexpr float kPitch = 76;       // cell pitch
constexpr float kGrooveHalf = 35;  // 70 x 70 grooves
constexpr float kGrooveRadius = 10;
constexpr float kGrooveDepth = 6;
constexpr float kFrameTop = 10;    // frame height above the shadow plane
constexpr float kFieldTop = 6.5f;  // field height: the frame stands proud of it

// The plate leaves a few pixels at the bottom and sides for its own shadow.
constexpr float kPlateL = 2, kPlateT = 1, kPlateR = 638, kPlateB = 636;
constexpr float kPlateRadius = 26;

float sd_plate(Vec2 p) {
    const Vec2 c{(kPlateL + kPlateR) * 0.5f, (kPlateT + kPlateB) * 0.5f};
    return sd_round_rect(p - c, (kPlateR - kPlateL) * 0.5f, (kPlateB - kPlateT) * 0.5f,
                         kPlateRadius);
}

float sd_field(Vec2 p) {
    const float h = (kSize - 2 * kFrame) * 0.5f;
    return sd_round_rect(p - Vec2{kSize * 0.5f, kSize * 0.5f}, h, h, 9.0f);
}

// Distance to the nearest groove (only the groove of the cell p lies in can be closest).
float sd_groove(Vec2 p) {
    const int c = std::clamp(int(std::floor((p.x - kFrame) / kPitch)), 0, 7);
    const int r = std::clamp(int(std::floor((p.y - kFrame) / kPitch)), 0, 7);
    const Vec2 centre{kFrame + kPitch * (float(c) + 0.5f), kFrame + kPitch * (float(r) + 0.5f)};
    return sd_round_rect(p - centre, kGrooveHalf, kGrooveHalf, kGrooveRadius);
}

float board_height(Vec2 p) {
    const float dp = sd_plate(p);
    // Rounded-over outer edge of the frame.
    const float t = clamp01(-dp / 6.0f);
    float h = kFrameTop * std::sqrt(1.0f - (1.0f - t) * (1.0f - t));
    const float df = sd_field(p);
    if (df < 0) {
        // Step down from the frame onto the field over a short chamfer.
        h = std::min(h, kFieldTop + (kFrameTop - kFieldTop) * smoothstep(-3.0f, 0.0f, df));
        const float dg = sd_groove(p);
        h -= kGrooveDepth * (1.0f - smoothstep(-3.5f, 0.8f, dg));
    }
    return h;
}

WoodStyle frame_wood() {
    WoodStyle w;
    w.early = hex(dark_wood() ? 0x74482a : 0xb9773f);
    w.late = hex(dark_wood() ? 0x402414 : 0x7a4220);
    w.ring_px = 9;
    w.rings = 0.55f;
    w.fibres = 0.1f;
    w.pores = 0.08f;
    w.variation = 0.1f;
    w.seed = 71;
    return w;
}

WoodStyle field_wood() {
    WoodStyle w;
    w.early = hex(dark_wood() ? 0x4a2f1e : 0x8a5731);
    w.late = hex(dark_wood() ? 0x2a190e : 0x5a331a);
    w.ring_px = 11;
    w.rings = 0.5f;
    w.fibres = 0.1f;
    w.pores = 0.08f;
    w.variation = 0.1f;
    w.slant = 0.03f;
    w.seed = 72;
    return w;
}

// Frame sides are separate boards joined at 45 degrees, each with grain along its length.
Rgb frame_albedo(Vec2 p, float aa) {
    const float l = p.x, r = kSize - p.x, t = p.y, b = kSize - p.y;
    const float m = std::min(std::min(l, r), std::min(t, b));
    Vec2 q;
    int side;
    if (m == t) {
        side = 0, q = {p.x, p.y};
    } else if (m == b) {
        side = 1, q = {kSize - p.x, kSize - p.y};
    } else if (m == l) {
        side = 2, q = {kSize - p.y, p.x};
    } else {
        side = 3, q = {p.y, kSize - p.x};
    }
    WoodStyle w = frame_wood();
    w.seed += uint32_t(side) * 5u;
    Rgb c = wood(w, q + Vec2{float(side) * 173.0f, 40.0f});
    // Mitre line where two sides meet.
    const float dx = std::min(l, r), dy = std::min(t, b);
    const float mitre = std::fabs(dx - dy) * 0.7071f;
    if (dx < kFrame + 2 && dy < kFrame + 2) {
        c = c * (0.55f + 0.45f * smoothstep(0.0f, 0.6f + aa, mitre));
    }
    return c;
}

}  // namespace

Image make_board() {
    return render(640, 640, 3, [&](Vec2 p, float aa) {
        const float dp = sd_plate(p);
        // Soft shadow of the tray on the table.
        const float sdrop = sd_plate(p - Vec2{0.0f, 2.5f});
        Rgba under{0, 0, 0, 0.55f * (1.0f - smoothstep(-3.0f, 3.5f, sdrop))};
        const float cov = coverage(dp, aa);
        if (cov <= 0) return under;

        const float df = sd_field(p);
        const float dg = sd_groove(p);
        Rgb albedo;
        if (df < -0.5f) {
            WoodStyle w = field_wood();
            albedo = wood(w, p + Vec2{-120.0f, 37.0f});
            // Groove floors are darker: end grain cut open, and less light reaches them.
            const float floor_k = smoothstep(0.5f, -3.0f, dg);
            albedo = mix(albedo, albedo * Rgb{0.52f, 0.48f, 0.46f}, floor_k);
        } else {
            albedo = frame_albedo(p, aa);
        }
        const Vec3 n = height_normal(board_height, p, 0.4f);
        Shading s;
        s.ambient = 0.32f;
        s.specular = 0.18f;
        s.shininess = 16.0f;
        s.highlight = 0.55f;
        Rgb c = shade(albedo, n, s);

        // The frame and the groove rims throw short shadows down and to the right.
        const float occl = cast_shadow(board_height, p, 7.0f);
        c = c * (1.0f - 0.6f * occl);
        // Ambient occlusion in the corners of each groove and along the frame's foot.
        if (df < 0) {
            const float in_groove = 1.0f - smoothstep(-1.0f, 0.5f, dg);
            const float ao = 1.0f - 0.3f * in_groove * (1.0f - smoothstep(0.0f, 9.0f, -dg));
            const float foot = 1.0f - 0.25f * (1.0f - smoothstep(0.0f, 7.0f, -df));
            c = c * (ao * foot);
        }
        return over(premul(c, cov), under);
    });
}

}  // namespace artgen
