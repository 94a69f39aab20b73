/*
 * Turns lines of lettering into signed distance fields that can be sampled at any output position.
 * TextShape::fit rasterises the runs twice through render_mask, first as a probe to measure the
 * ink and then at field resolution. It thresholds that coverage, measures distances both ways with
 * distance_to, and stores the blurred result with its scale and origin. TextShape::sd later maps
 * an output position back into the stored field and needs nothing from SDL. Rendering does:
 * TTF_Init must have run before fit is called. If a run fails to render, the shape stays empty and
 * sd reports every point as far outside.
 */
#include "text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <limits>

#include "game/text/texts.h"

namespace artgen {

namespace fonts {
const char* const kRounded = "/usr/share/fonts/truetype/nanum/NanumSquareRoundB.ttf";
const char* const kGameText = "/usr/share/fonts/opentype/roboto/slab/RobotoSlab-Bold.otf";
const char* const kScript = "/usr/share/fonts/opentype/lobster/lobster.otf";
const char* const kKorean = "/usr/share/fonts/truetype/nanum/NanumSquareRoundEB.ttf";
}  // namespace fonts

namespace {

// Field pixels per output pixel: enough that the distance field's staircase stays invisible.
constexpr float kFieldRes = 4.0f;
// Room around the ink for outlines, shadows and glows, in output pixels.
constexpr float kPadOut = 40.0f;

// Row-major glyph coverage, w * h values from 0 (no ink) to 1 (full ink).
struct Mask {
    int w = 0, h = 0;
    std::vector<float> a;
};

// 1-D squared distance transform of sampled function f (Felzenszwalb & Huttenlocher).
void edt_1d(const std::vector<float>& f, int n, std::vector<float>& d, std::vector<int>& v,
            std::vector<float>& z) {
    // Each sample q contributes a parabola (x - q)^2 + f[q], and the result at x is the lowest of
    // them. v holds the positions of the parabolas on that lower envelope, and v[k] is lowest
    // between z[k] and z[k + 1], so v needs n entries and z needs n + 1. For f = {0, 9, 0} the
    // middle parabola is dropped and d becomes {0, 1, 0}.
    const float inf = std::numeric_limits<float>::infinity();
    int k = 0;
    v[0] = 0;
    z[0] = -inf;
    z[1] = inf;
    for (int q = 1; q < n; ++q) {
        float s = 0;
        while (true) {
            const int p = v[size_t(k)];
            s = ((f[size_t(q)] + float(q * q)) - (f[size_t(p)] + float(p * p))) /
                float(2 * q - 2 * p);
            // A crossing at or before the start of p's own span means p is nowhere the lowest, so
            // it is dropped and q is tried against the one before. In the example, q = 2 meets p =
            // 1 at -3, short of z[1] = 5, and then meets p = 0 at 1.
            if (s <= z[size_t(k)] && k > 0) {
                --k;
                continue;
            }
            if (s <= z[size_t(k)]) {
                // k == 0 and the new parabola dominates everywhere.
                v[0] = q;
                z[0] = -inf;
                z[1] = inf;
                k = -1;
            }
            break;
        }
        if (k >= 0) {
            ++k;
            v[size_t(k)] = q;
            z[size_t(k)] = s;
            z[size_t(k) + 1] = inf;
        } else {
            k = 0;
        }
    }
    // Reads the envelope from left to right. k never has to step back because q only grows, and
    // the infinite last bound stops the inner loop.
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[size_t(k) + 1] < float(q))
            ++k;
        const int p = v[size_t(k)];
        d[size_t(q)] = float((q - p) * (q - p)) + f[size_t(p)];
    }
}

// Euclidean distance from every pixel to the nearest pixel where feature[i] is true.
std::vector<float> distance_to(const std::vector<uint8_t>& feature, int w, int h) {
    // Large but finite: with real infinities, two samples without a feature would give edt_1d inf
    // - inf, and the crossing would be NaN.
    const float big = 1e12f;
    std::vector<float> grid(size_t(w) * size_t(h));
    for (size_t i = 0; i < grid.size(); ++i)
        grid[i] = feature[i] ? 0.0f : big;
    // One set of scratch buffers, sized for the longer side, serves both passes.
    const int n = std::max(w, h);
    std::vector<float> f(static_cast<size_t>(n)), d(static_cast<size_t>(n)),
        z(static_cast<size_t>(n) + 1);
    std::vector<int> v(static_cast<size_t>(n));
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y)
            f[size_t(y)] = grid[size_t(y) * size_t(w) + size_t(x)];
        edt_1d(f, h, d, v, z);
        for (int y = 0; y < h; ++y)
            grid[size_t(y) * size_t(w) + size_t(x)] = d[size_t(y)];
    }
    // The row pass runs over the squared column distances, which adds dx^2 to dy^2 for the nearest
    // feature. The square root has to wait until here, because edt_1d takes and returns squares.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            f[size_t(x)] = grid[size_t(y) * size_t(w) + size_t(x)];
        edt_1d(f, w, d, v, z);
        for (int x = 0; x < w; ++x)
            grid[size_t(y) * size_t(w) + size_t(x)] = std::sqrt(d[size_t(x)]);
    }
    return grid;
}

// One run's pixels and its baseline offset. render_mask owns the surface and frees it before
// returning.
struct Rendered {
    SDL_Surface* surface = nullptr;
    int ascent = 0;
};

// Renders runs on one baseline into a coverage mask with `pad` empty pixels around the ink.
bool render_mask(const std::vector<TextRun>& runs, float pt, int pad, Mask& out) {
    // Failures leave the loop with a break instead of returning, so the surfaces collected so far
    // are still freed at the end. In that case out is not touched.
    std::vector<Rendered> parts;
    int width = 0, ascent = 0, below = 0;
    bool ok = true;
    for (const TextRun& run : runs) {
        const int size = std::max(4, int(std::lround(pt * run.size)));
        const char* face = tess::HasHangul(run.text) ? fonts::kKorean : run.font;
        TTF_Font* font = TTF_OpenFont(face, size);
        if (!font) {
            std::fprintf(stderr, "artgen: cannot open font %s: %s\n", face, TTF_GetError());
            ok = false;
            break;
        }
        // A glyph the face lacks would letter a box into the sprite: refuse instead.
        for (const char32_t c : tess::CodePoints(run.text)) {
            // Spaces and control characters are not checked. The loop carries on after a miss so
            // that each missing glyph of the run gets logged.
            if (c > 0x20 && !TTF_GlyphIsProvided32(font, c)) {
                std::fprintf(stderr, "artgen: %s has no glyph U+%04X for \"%s\"\n", face,
                             unsigned(c), run.text.c_str());
                ok = false;
            }
        }
        if (!ok) {
            TTF_CloseFont(font);
            break;
        }
        SDL_Surface* s =
            TTF_RenderUTF8_Blended(font, run.text.c_str(), SDL_Color{255, 255, 255, 255});
        Rendered r;
        r.ascent = TTF_FontAscent(font);
        TTF_CloseFont(font);
        if (!s) {
            std::fprintf(stderr, "artgen: cannot render \"%s\": %s\n", run.text.c_str(),
                         TTF_GetError());
            ok = false;
            break;
        }
        // RGBA32 fixes the byte order in memory on every platform, so the copy below can read
        // coverage as byte 3 of each pixel.
        SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(s);
        if (!conv) {
            ok = false;
            break;
        }
        r.surface = conv;
        width += conv->w;
        // Height above and below the baseline is tracked separately, because the tallest run and
        // the deepest one may differ and both must fit.
        ascent = std::max(ascent, r.ascent);
        below = std::max(below, conv->h - r.ascent);
        parts.push_back(r);
    }
    if (ok) {
        out.w = width + 2 * pad;
        out.h = ascent + below + 2 * pad;
        out.a.assign(size_t(out.w) * size_t(out.h), 0.0f);
        int cursor = pad;
        for (const Rendered& r : parts) {
            SDL_Surface* s = r.surface;
            // Lines up the baselines: with ascents of 80 and 50, the second run starts 30 rows
            // lower than the first.
            const int top = pad + ascent - r.ascent;
            SDL_LockSurface(s);
            for (int y = 0; y < s->h; ++y) {
                const auto* row =
                    static_cast<const uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch);
                for (int x = 0; x < s->w; ++x) {
                    const int ox = cursor + x, oy = top + y;
                    if (ox < 0 || oy < 0 || ox >= out.w || oy >= out.h) continue;
                    float& dst = out.a[size_t(oy) * size_t(out.w) + size_t(ox)];
                    dst = std::max(dst, float(row[x * 4 + 3]) / 255.0f);
                }
            }
            SDL_UnlockSurface(s);
            cursor += s->w;
        }
    }
    for (const Rendered& r : parts)
        SDL_FreeSurface(r.surface);
    return ok;
}

struct Bounds {
    int x0, y0, x1, y1;  // inclusive-exclusive ink box
};

// The box starts inverted, so the first inked pixel sets all four sides. The low threshold lets
// faint antialiased edges count as ink. Without any ink it returns a 1 x 1 box, which keeps fit
// from dividing by zero.
Bounds ink_bounds(const Mask& m) {
    Bounds b{m.w, m.h, 0, 0};
    for (int y = 0; y < m.h; ++y) {
        for (int x = 0; x < m.w; ++x) {
            if (m.a[size_t(y) * size_t(m.w) + size_t(x)] < 0.02f) continue;
            b.x0 = std::min(b.x0, x);
            b.y0 = std::min(b.y0, y);
            b.x1 = std::max(b.x1, x + 1);
            b.y1 = std::max(b.y1, y + 1);
        }
    }
    if (b.x1 <= b.x0) b = {0, 0, 1, 1};
    return b;
}

// A 3 x 3 average, done as a row pass into tmp and a column pass back into f. Neighbour indices
// are clamped, so at a border the edge sample counts twice.
void box_blur(std::vector<float>& f, int w, int h) {
    std::vector<float> tmp(f.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int a = std::max(0, x - 1), b = std::min(w - 1, x + 1);
            const size_t row = size_t(y) * size_t(w);
            tmp[row + size_t(x)] =
                (f[row + size_t(a)] + f[row + size_t(x)] + f[row + size_t(b)]) / 3.0f;
        }
    }
    for (int y = 0; y < h; ++y) {
        const int a = std::max(0, y - 1), b = std::min(h - 1, y + 1);
        for (int x = 0; x < w; ++x) {
            f[size_t(y) * size_t(w) + size_t(x)] =
                (tmp[size_t(a) * size_t(w) + size_t(x)] + tmp[size_t(y) * size_t(w) + size_t(x)] +
                 tmp[size_t(b) * size_t(w) + size_t(x)]) /
                3.0f;
        }
    }
}

}  // namespace

TextShape TextShape::fit(const std::vector<TextRun>& runs, Vec2 centre, float box_w, float box_h) {
    TextShape shape;
    // Hangul fills its em square where a script's letters leave room above and below: at the
    // same ink height a short word would stand taller than the Latin it replaces.
    for (const TextRun& run : runs)
        if (tess::HasHangul(run.text)) {
            box_h *= 0.8f;
            break;
        }
    // A small probe tells how big the ink is, so the real pass lands at kFieldRes.
    const float probe_pt = 100.0f;
    Mask probe;
    if (!render_mask(runs, probe_pt, 0, probe)) return shape;
    const Bounds pb = ink_bounds(probe);
    // The tighter side decides. If the probe's ink is 200 x 50 and the box is 430 x 94, fit is
    // min(2.15, 1.88) = 1.88 and pt becomes 100 * 1.88 * 4 = 752.
    const float fit = std::min(box_w / float(pb.x1 - pb.x0), box_h / float(pb.y1 - pb.y0));
    const float pt = probe_pt * fit * kFieldRes;

    const int pad = int(kPadOut * kFieldRes);
    Mask m;
    if (!render_mask(runs, pt, pad, m)) return shape;
    const Bounds b = ink_bounds(m);
    // Crop to the ink plus padding.
    const int x0 = std::max(0, b.x0 - pad), y0 = std::max(0, b.y0 - pad);
    const int x1 = std::min(m.w, b.x1 + pad), y1 = std::min(m.h, b.y1 + pad);
    const int w = x1 - x0, h = y1 - y0;
    std::vector<uint8_t> inside(size_t(w) * size_t(h)), outside(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool in = m.a[size_t(y + y0) * size_t(m.w) + size_t(x + x0)] >= 0.5f;
            inside[size_t(y) * size_t(w) + size_t(x)] = in;
            outside[size_t(y) * size_t(w) + size_t(x)] = !in;
        }
    }
    const std::vector<float> to_in = distance_to(inside, w, h);
    const std::vector<float> to_out = distance_to(outside, w, h);
    shape.field_.resize(size_t(w) * size_t(h));
    for (size_t i = 0; i < shape.field_.size(); ++i) {
        // Distances run between pixel centres, while the edge lies halfway between an inside pixel
        // and an outside one. Taking off half a pixel gives -0.5 and 0.5 on the two sides instead
        // of -1 and 1.
        shape.field_[i] = inside[i] ? -(to_out[i] - 0.5f) : (to_in[i] - 0.5f);
    }
    // Two rounds soften the steps that the hard 0.5 threshold leaves along curves and diagonals.
    box_blur(shape.field_, w, h);
    box_blur(shape.field_, w, h);
    shape.w_ = w;
    shape.h_ = h;
    const float ink_w = float(b.x1 - b.x0), ink_h = float(b.y1 - b.y0);
    // Measured again from the real ink, because render_mask rounds font sizes and the ink can miss
    // the requested size slightly. The result is about 1 / kFieldRes = 0.25.
    shape.scale_ = std::min(box_w / ink_w, box_h / ink_h);
    // origin_ is where field pixel (b.x0 - x0, b.y0 - y0) lands.
    shape.origin_ = {centre.x - ink_w * shape.scale_ * 0.5f,
                     centre.y - ink_h * shape.scale_ * 0.5f};
    shape.pad_x_ = float(b.x0 - x0);
    shape.pad_y_ = float(b.y0 - y0);
    shape.ink_w_ = ink_w;
    shape.ink_h_ = ink_h;
    return shape;
}

float TextShape::sd(Vec2 p) const {
    if (w_ == 0) return 1e6f;
    if (arch_ != 0.0f) {
        // u runs from -1 to 1 across the ink. Reading the field lower down makes the letters
        // appear higher. With an arch of 6, the middle shifts by 6 pixels, a point a quarter of
        // the way in (u = -0.5) by 4.5, and the ends not at all.
        const float u = (p.x - origin_.x) / (ink_w_ * scale_) * 2.0f - 1.0f;
        p.y += arch_ * (1.0f - u * u);
    }
    // Undoes the placement made in fit: scale to field pixels, step from the ink's corner to the
    // field's, then take off half a pixel because samples sit at pixel centres.
    const float fx = (p.x - origin_.x) / scale_ + pad_x_ - 0.5f;
    const float fy = (p.y - origin_.y) / scale_ + pad_y_ - 0.5f;
    const float cx = std::clamp(fx, 0.0f, float(w_ - 1));
    const float cy = std::clamp(fy, 0.0f, float(h_ - 1));
    // Stopping at w_ - 2 and h_ - 2 keeps the x0 + 1 and y0 + 1 reads in range. On the last column
    // tx becomes 1, so the right-hand sample is used alone.
    const int x0 = std::min(int(cx), w_ - 2), y0 = std::min(int(cy), h_ - 2);
    const float tx = cx - float(x0), ty = cy - float(y0);
    const auto at = [&](int x, int y) { return field_[size_t(y) * size_t(w_) + size_t(x)]; };
    const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
    const float bot = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
    float d = top + (bot - top) * ty;
    // Outside the stored field, add the distance to its edge.
    d += std::hypot(fx - cx, fy - cy);
    return d * scale_;
}

}  // namespace artgen
