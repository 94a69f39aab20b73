/*
 * Draws textured and flat parallelograms into a 32-bit pixel buffer on the CPU. Straight-alpha
 * images are turned once into premultiplied 0xAARRGGBB textures with a one-texel border and, if
 * asked for, a chain of halved levels. Drawing maps output pixels back into the texture, samples
 * each row into a per-thread scratch buffer and composites that row over the target. An upright
 * scaled image can also be resampled once into a block and then placed at whole-pixel positions.
 * The scalar and SSE2 paths follow the same integer steps, so a change to the arithmetic of one
 * has to be made in the other.
 */
#include "host/sdl/soft_raster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
// TESS_SOFT_SCALAR builds the portable paths on x86 too (they must give the same pixels).
#if defined(__SSE2__) && !defined(TESS_SOFT_SCALAR)
#define TESS_SOFT_SSE2 1
#include <emmintrin.h>
#endif

namespace eng::soft {

namespace {

// A pixel spread over four 16-bit lanes (B, R, G, A from the low end), so one 64-bit multiply
// scales all four channels. Lane values stay below 2^16 in every step below.
constexpr std::uint64_t kLanes = 0x00FF00FF00FF00FFull;
// Half of the divisor in each lane, so that the division in scale255 rounds to nearest instead of
// down.
constexpr std::uint64_t kHalf = 0x0080008000800080ull;

// B and R stay at bits 0 and 16; G and A move up by 24 to bits 32 and 48. That leaves eight spare
// bits above each channel, which the products need.
inline std::uint64_t expand(std::uint32_t p) {
    return (p & 0x00FF00FFu) | (static_cast<std::uint64_t>(p & 0xFF00FF00u) << 24);
}
// The inverse of expand. Anything above the low eight bits of a lane is masked off, so a lane must
// already be within 0..255 or it wraps.
inline std::uint32_t pack(std::uint64_t x) {
    return static_cast<std::uint32_t>(x & 0x00FF00FFu) |
           static_cast<std::uint32_t>((x >> 24) & 0xFF00FF00u);
}
// Needs no mask because alpha is the top lane; it does rely on the lane holding no more than its
// pixel value.
inline std::uint32_t lane_alpha(std::uint64_t x) {
    return static_cast<std::uint32_t>(x >> 48);
}

// x * k / 255, rounded, for k in 0..255 (the same steps as the SSE2 path).
inline std::uint64_t scale255(std::uint64_t x, std::uint32_t k) {
    // The largest lane value here is 255 * 255 + 128 = 65153, and the next line adds at most 254,
    // so no lane carries into its neighbour. For 200 scaled by 128: 25600 + 128 = 25728, plus
    // 25728 >> 8 = 100 gives 25828, and >> 8 gives 100 (exactly 100.39).
    std::uint64_t m = x * k + kHalf;
    return ((m + ((m >> 8) & kLanes)) >> 8) & kLanes;
}

// Premultiplied source over the destination.
inline void over(std::uint32_t& dst, std::uint64_t src) {
    std::uint32_t sa = lane_alpha(src);
    if (sa == 0) return;
    if (sa >= 255) {
        dst = pack(src);
        return;
    }
    // The sum fits a byte because a premultiplied channel is at most sa, and the scaled
    // destination at most 255 - sa. Passing a straight-alpha pixel would break this and wrap the
    // colours.
    dst = pack(src + scale255(expand(dst), 255 - sa));
}

// Lerp with an 8-bit weight: a + (b - a) * f / 256.
inline std::uint64_t lerp(std::uint64_t a, std::uint64_t b, std::uint32_t f) {
    // The weights add up to 256, so a lane reaches at most 255 * 256 = 65280. The result is
    // truncated: a = 100, b = 200, f = 64 gives (19200 + 12800) >> 8 = 125. A weight of 0 returns
    // a exactly.
    return ((a * (256 - f) + b * f) >> 8) & kLanes;
}

// Colour modulation of a premultiplied pixel, factors 0..256.
struct Modulation {
    // 256 rather than 255 stands for one, so the shift by 8 returns the pixel unchanged. The order
    // b, r, g, a follows the lanes of expand, and the aggregate initialisers further down depend
    // on it.
    std::uint32_t b = 256, r = 256, g = 256, a = 256;
    bool identity() const { return b == 256 && r == 256 && g == 256 && a == 256; }
};

// The lanes are multiplied one by one since each has its own factor. Colour factors must not
// exceed the alpha factor; then colour stays at or below alpha after truncation, which over relies
// on.
inline std::uint64_t modulate(std::uint64_t x, const Modulation& m) {
    std::uint64_t b = ((x & 0xFFFF) * m.b) >> 8;
    std::uint64_t r = (((x >> 16) & 0xFFFF) * m.r) >> 8;
    std::uint64_t g = (((x >> 32) & 0xFFFF) * m.g) >> 8;
    std::uint64_t a = (((x >> 48) & 0xFFFF) * m.a) >> 8;
    return b | (r << 16) | (g << 32) | (a << 48);
}

// Maps 0..1 to 0..256, clamping what lies outside: 0.5 gives 128 and 1 gives 256, the identity.
std::uint32_t factor(float v) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 256.0f));
}

// Premultiplied source pixels, modulated, over the destination. Four at a time with SSE2.
void composite(std::uint32_t* dst, const std::uint32_t* src, int n, const Modulation& m) {
    // Decided once for the run, so that unmodulated pixels skip the multiplications.
    const bool mod = !m.identity();
    int i = 0;
#if TESS_SOFT_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i k255 = _mm_set1_epi16(255), k128 = _mm_set1_epi16(128);
    // The lanes here are in byte order B, G, R, A from the low end, unlike the B, R, G, A of
    // expand, because the unpack instructions keep the bytes in sequence. The intrinsic takes the
    // highest lane first.
    const __m128i factors =
        _mm_set_epi16(static_cast<short>(m.a), static_cast<short>(m.r), static_cast<short>(m.g),
                      static_cast<short>(m.b), static_cast<short>(m.a), static_cast<short>(m.r),
                      static_cast<short>(m.g), static_cast<short>(m.b));
    const __m128i alpha_bytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; i + 4 <= n; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i s_lo = _mm_unpacklo_epi8(s, zero), s_hi = _mm_unpackhi_epi8(s, zero);
        if (mod) {
            s_lo = _mm_srli_epi16(_mm_mullo_epi16(s_lo, factors), 8);
            s_hi = _mm_srli_epi16(_mm_mullo_epi16(s_hi, factors), 8);
            // Repacked so that the opaque and clear tests below see the alpha after modulation; an
            // opaque pixel drawn at half alpha must not take the copy path.
            s = _mm_packus_epi16(s_lo, s_hi);
        }
        __m128i a = _mm_and_si128(s, alpha_bytes);
        int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(a, alpha_bytes));
        if (opaque == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
            continue;
        }
        // A clear premultiplied pixel has zero colour too, so four of them change nothing. In a
        // mixed group the general formula gives the same answers as the shortcuts: alpha 0 keeps
        // the destination exactly, and alpha 255 scales it to 0.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xFFFF) continue;
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        // Copies lane 3, the alpha, over all four lanes of each pixel, so one subtraction yields
        // the destination's weight for each channel.
        __m128i a_lo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s_lo, 0xFF), 0xFF);
        __m128i a_hi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s_hi, 0xFF), 0xFF);
        __m128i d_lo = _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(k255, a_lo));
        __m128i d_hi = _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(k255, a_hi));
        // x / 255, rounded: (x + 128 + ((x + 128) >> 8)) >> 8
        d_lo = _mm_add_epi16(d_lo, k128);
        d_hi = _mm_add_epi16(d_hi, k128);
        d_lo = _mm_srli_epi16(_mm_add_epi16(d_lo, _mm_srli_epi16(d_lo, 8)), 8);
        d_hi = _mm_srli_epi16(_mm_add_epi16(d_hi, _mm_srli_epi16(d_hi, 8)), 8);
        // A byte addition without saturation is enough because source plus scaled destination
        // stays within 255 for premultiplied pixels.
        __m128i out = _mm_add_epi8(s, _mm_packus_epi16(d_lo, d_hi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
#endif
    // Takes the up to three pixels left over by the SSE2 loop, or the whole run in the portable
    // build.
    for (; i < n; ++i) {
        std::uint64_t x = expand(src[i]);
        over(dst[i], mod ? modulate(x, m) : x);
    }
}

// A constant premultiplied colour over a run of pixels.
void blend_run(std::uint32_t* dst, int n, std::uint32_t colour) {
    // The colour must already be premultiplied. With alpha 128, a destination channel of 200 keeps
    // 200 * 127 / 255, rounded to 100, and the colour's own channel is added to that.
    std::uint32_t sa = colour >> 24;
    if (sa == 255) {
        std::fill_n(dst, n, colour);
        return;
    }
    int i = 0;
#if TESS_SOFT_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i k128 = _mm_set1_epi16(128);
    const __m128i keep = _mm_set1_epi16(static_cast<short>(255 - sa));
    const __m128i s = _mm_set1_epi32(static_cast<int>(colour));
    for (; i + 4 <= n; i += 4) {
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i d_lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), keep), k128);
        __m128i d_hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), keep), k128);
        d_lo = _mm_srli_epi16(_mm_add_epi16(d_lo, _mm_srli_epi16(d_lo, 8)), 8);
        d_hi = _mm_srli_epi16(_mm_add_epi16(d_hi, _mm_srli_epi16(d_hi, 8)), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_add_epi8(s, _mm_packus_epi16(d_lo, d_hi)));
    }
#endif
    std::uint64_t src = expand(colour);
    for (; i < n; ++i)
        dst[i] = pack(src + scale255(expand(dst[i]), 255 - sa));
}

// Repeats the outermost texels into the border, so bilinear taps at an edge need no special case.
// Side columns come first and whole rows after them, which is how the corners get their values.
// Call it once the inner texels are final.
void fill_border(Texture::Level& l) {
    const int s = l.stride;
    for (int y = 1; y <= l.h; ++y) {
        std::uint32_t* row = l.px.data() + static_cast<std::size_t>(y) * s;
        row[0] = row[1];
        row[l.w + 1] = row[l.w];
    }
    std::memcpy(l.px.data(), l.px.data() + s, sizeof(std::uint32_t) * s);
    std::memcpy(l.px.data() + static_cast<std::size_t>(l.h + 1) * s,
                l.px.data() + static_cast<std::size_t>(l.h) * s, sizeof(std::uint32_t) * s);
}

// Texel (x, y) lives at (y + 1) * stride + x + 1, as the border takes one texel on each side. The
// new level is all clear; the caller writes the inner texels and then calls fill_border.
Texture::Level make_level(int w, int h) {
    Texture::Level l;
    l.w = w;
    l.h = h;
    l.stride = w + 2;
    l.px.assign(static_cast<std::size_t>(w + 2) * (h + 2), 0);
    return l;
}

// Coverage is decided a hair right of and below each pixel centre. An edge through a centre
// then falls the same way for both quads sharing it, whatever the rounding: no gaps, no seams
// drawn twice.
constexpr double kNudge = 1.0 / 1024;

// Narrows [x0, x1) to the x whose p0 + dp * x lies in [0, 1).
inline void narrow(double p0, double dp, int& x0, int& x1) {
    // The value is constant along the row, so the row is wholly in or wholly out. The negated test
    // also rejects a NaN.
    if (dp == 0) {
        if (!(p0 >= 0 && p0 < 1)) x1 = x0;
        return;
    }
    // Clamped before the conversion to int, since a tiny dp would otherwise give a quotient no int
    // can hold.
    double a = std::clamp(-p0 / dp, -1e9, 1e9), b = std::clamp((1 - p0) / dp, -1e9, 1e9);
    int s, e;
    if (dp > 0) {
        // The start is included and the end is not. With p0 = -0.25 and dp = 0.125 the range is
        // [2, 10): x = 2 gives 0, which counts, and x = 10 gives 1, which does not.
        s = static_cast<int>(std::ceil(a));
        e = static_cast<int>(std::ceil(b));
    } else {
        // With a falling value the two bounds swap roles, and floor + 1 keeps 0 in and 1 out. With
        // p0 = 1 and dp = -0.125 the range is [1, 9): x = 0 gives 1 and is left out, x = 8 gives 0
        // and is kept.
        s = static_cast<int>(std::floor(b)) + 1;
        e = static_cast<int>(std::floor(a)) + 1;
    }
    // Callers must test for x0 >= x1, as an empty result can also come out with the end before the
    // start.
    x0 = std::max(x0, s);
    x1 = std::min(x1, e);
}

// Per-thread scratch rows, so drawing never allocates once warmed up.
struct Scratch {
    // Two separate buffers because sample_upright reads row while it writes its output into span.
    std::vector<std::uint32_t> span;
    std::vector<std::uint64_t> row;
};
Scratch& scratch() {
    thread_local Scratch s;
    return s;
}

// Bilinear taps at one mip level along an arbitrary direction.
#if TESS_SOFT_SSE2
template <bool kClamp>
void sample_bilinear_sse2(std::uint32_t* out, int n, const Texture::Level& l, std::int32_t s,
                          std::int32_t t, std::int32_t ds, std::int32_t dt) {
    // Coordinates are 16.16 fixed point in the bordered level. The upper bound keeps the left tap
    // at column w or less, so its right neighbour is at most w + 1, the last border column; rows
    // work the same way.
    const std::int32_t smax = ((l.w + 1) << 16) - 1, tmax = ((l.h + 1) << 16) - 1;
    const std::uint32_t* base = l.px.data();
    const int stride = l.stride;
    const __m128i zero = _mm_setzero_si128(), k256 = _mm_set1_epi16(256);
    for (int i = 0; i < n; ++i, s += ds, t += dt) {
        std::int32_t sc = kClamp ? std::clamp(s, 0, smax) : s;
        std::int32_t tc = kClamp ? std::clamp(t, 0, tmax) : t;
        const std::uint32_t* p = base + static_cast<std::ptrdiff_t>(tc >> 16) * stride + (sc >> 16);
        // The top eight bits of the fraction become the weight, 0..255 out of 256.
        int fx = (sc >> 8) & 0xFF, fy = (tc >> 8) & 0xFF;
        // Both texel pairs as eight 16-bit lanes: left texel low, right texel high.
        __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
        __m128i bottom =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride)), zero);
        // Spreads the vertical weight over all eight lanes, so both texel columns are blended top
        // to bottom in one step.
        __m128i wy = _mm_shufflelo_epi16(_mm_cvtsi32_si128(fy), 0);
        wy = _mm_unpacklo_epi64(wy, wy);
        __m128i v = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(top, _mm_sub_epi16(k256, wy)),
                                                 _mm_mullo_epi16(bottom, wy)),
                                   8);
        // The left texel's four lanes get 256 - fx and the right texel's get fx. Adding the upper
        // half of the product to the lower then finishes the horizontal lerp; what remains in the
        // upper half is dropped when 32 bits are taken out.
        __m128i wx = _mm_cvtsi32_si128((fx << 16) | (256 - fx));
        wx = _mm_unpacklo_epi64(_mm_shufflelo_epi16(wx, 0x00), _mm_shufflelo_epi16(wx, 0x55));
        __m128i h = _mm_mullo_epi16(v, wx);
        h = _mm_srli_epi16(_mm_add_epi16(h, _mm_srli_si128(h, 8)), 8);
        out[i] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(h, zero)));
    }
}
#endif

void sample_bilinear(std::uint32_t* out, int n, const Texture::Level& l, std::int32_t s,
                     std::int32_t t, std::int32_t ds, std::int32_t dt) {
    const std::int32_t smax = ((l.w + 1) << 16) - 1, tmax = ((l.h + 1) << 16) - 1;
#if TESS_SOFT_SSE2
    // The taps run in a straight line: with both ends inside the bordered level, every tap
    // between is too and none needs clamping.
    const std::int64_t s_end = s + std::int64_t{ds} * (n - 1);
    // In 64 bits because step times length can exceed 32 bits, and a wrapped end could pass the
    // range test and lead to reads outside the level.
    const std::int64_t t_end = t + std::int64_t{dt} * (n - 1);
    if (std::min<std::int64_t>(s, s_end) >= 0 && std::max<std::int64_t>(s, s_end) <= smax &&
        std::min<std::int64_t>(t, t_end) >= 0 && std::max<std::int64_t>(t, t_end) <= tmax)
        sample_bilinear_sse2<false>(out, n, l, s, t, ds, dt);
    else
        sample_bilinear_sse2<true>(out, n, l, s, t, ds, dt);
#else
    const std::uint32_t* base = l.px.data();
    const int stride = l.stride;
    for (int i = 0; i < n; ++i, s += ds, t += dt) {
        std::int32_t sc = std::clamp(s, 0, smax), tc = std::clamp(t, 0, tmax);
        const std::uint32_t* p = base + static_cast<std::ptrdiff_t>(tc >> 16) * stride + (sc >> 16);
        std::uint32_t fx = (static_cast<std::uint32_t>(sc) >> 8) & 0xFF;
        std::uint32_t fy = (static_cast<std::uint32_t>(tc) >> 8) & 0xFF;
        // Vertical first, as the SSE2 path does.
        std::uint64_t left = lerp(expand(p[0]), expand(p[stride]), fy);
        std::uint64_t right = lerp(expand(p[1]), expand(p[stride + 1]), fy);
        out[i] = pack(lerp(left, right, fx));
    }
#endif
}

// Upright quads: one texture row pair per pixel row, so the vertical lerp runs once per texel
// instead of once per pixel.
void sample_upright(std::uint32_t* out, int n, const Texture::Level& l, std::int32_t s,
                    std::int32_t t, std::int32_t ds) {
    // Holds for rows along which t does not change. The vertical lerp is done first, with the same
    // truncation as sample_bilinear, so both functions give the same pixels for such a row.
    const std::int32_t smax = ((l.w + 1) << 16) - 1, tmax = ((l.h + 1) << 16) - 1;
    std::int32_t tc = std::clamp(t, 0, tmax);
    std::int32_t s_first = std::clamp(s, 0, smax);
    std::int32_t s_last = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(s + static_cast<std::int64_t>(ds) * (n - 1), 0, smax));
    // The position moves one way only, so its two clamped ends bound the texels used; the extra 1
    // is the right-hand tap. Positions 1.5 to 4.25 need columns 1 to 5.
    int lo = std::min(s_first, s_last) >> 16, hi = (std::max(s_first, s_last) >> 16) + 1;
    const std::uint32_t* r0 = l.px.data() + static_cast<std::ptrdiff_t>(tc >> 16) * l.stride;
    const std::uint32_t* r1 = r0 + l.stride;
    std::uint32_t fy = (static_cast<std::uint32_t>(tc) >> 8) & 0xFF;
    std::vector<std::uint64_t>& row = scratch().row;
    // Indexed by texel column rather than from lo, hence a full stride; hi is at most w + 1, the
    // last entry. It grows but does not shrink.
    if (row.size() < static_cast<std::size_t>(l.stride))
        row.resize(static_cast<std::size_t>(l.stride));
    std::uint64_t* tr = row.data();
    // A weight of 0 would return the upper row anyway, so the second row need not be read.
    if (fy == 0)
        for (int k = lo; k <= hi; ++k)
            tr[k] = expand(r0[k]);
    else
        for (int k = lo; k <= hi; ++k)
            tr[k] = lerp(expand(r0[k]), expand(r1[k]), fy);
    for (int i = 0; i < n; ++i, s += ds) {
        std::int32_t sc = std::clamp(s, 0, smax);
        int ix = sc >> 16;
        std::uint32_t fx = (static_cast<std::uint32_t>(sc) >> 8) & 0xFF;
        out[i] = pack(lerp(tr[ix], tr[ix + 1], fx));
    }
}

// Mip level: the one whose texels are at most about one pixel apart on screen.
int wanted_level(int w0, int h0, double dudx, double dudy, double dvdx, double dvdy) {
    // The two lengths are the texels crossed by one pixel step right and one step down; the larger
    // decides. An image 256 texels wide shown over 100 pixels crosses 2.56, log2 is 1.36, so level
    // 1 is used. The caller limits the result to the levels that exist.
    double scale = std::max(std::hypot(dudx * w0, dvdx * h0), std::hypot(dudy * w0, dvdy * h0));
    return scale > 1 ? static_cast<int>(std::floor(std::log2(scale))) : 0;
}

// Rows y0..y1, columns bx0..bx1 (the frame's), of which only cx0..cx1 are written.
void draw_textured(const Target& target, int y0, int y1, int bx0, int bx1, int cx0, int cx1,
                   const Texture& tex, double ox, double oy, double det, double exx, double exy,
                   double eyx, double eyy, const Modulation& m) {
    // The inverse of the matrix made of the two edges: how u and v, each 0..1 across the quad,
    // change per pixel. An upright 200 x 100 quad has det = 20000, dudx = 1/200 and dvdy = 1/100.
    const double dudx = eyy / det, dudy = -eyx / det, dvdx = -exy / det, dvdy = exx / det;
    const int w0 = tex.width(), h0 = tex.height();

    // Texel-exact: upright, drawn at its own size on whole pixels (text, mostly).
    if (exy == 0 && eyx == 0 && exx == w0 && eyy == h0 && ox == std::floor(ox) &&
        oy == std::floor(oy)) {
        const Texture::Level& l = tex.levels[0];
        int ix = static_cast<int>(ox), iy = static_cast<int>(oy);
        int x0 = std::max({bx0, cx0, ix}), x1 = std::min({bx1, cx1, ix + w0});
        if (x0 >= x1) return;
        // A straight memory copy is right only when neither the texels nor the tint let the target
        // show through.
        bool plain = m.identity() && tex.opaque;
        for (int y = std::max(y0, iy); y < std::min(y1, iy + h0); ++y) {
            std::uint32_t* dst = target.px + static_cast<std::ptrdiff_t>(y) * target.stride + x0;
            const std::uint32_t* src = l.row(y - iy) + (x0 - ix);
            if (plain)
                std::memcpy(dst, src, sizeof(std::uint32_t) * static_cast<std::size_t>(x1 - x0));
            else
                composite(dst, src, x1 - x0, m);
        }
        return;
    }

    // A texture without halved levels is sampled from level 0 however small it is drawn; nothing
    // is built here because the texture is const.
    int level = std::min(wanted_level(w0, h0, dudx, dudy, dvdx, dvdy),
                         static_cast<int>(tex.levels.size()) - 1);
    const Texture::Level& l = tex.levels[static_cast<std::size_t>(level)];
    const double W = l.w, H = l.h;
    const double k = 65536.0;
    // 16.16 texel steps per output pixel: a level 64 wide over 128 pixels moves 0.5 texel, or
    // 32768. A dt of 0 means the row stays within one pair of texel rows, which selects
    // sample_upright below.
    const auto ds = static_cast<std::int32_t>(std::lround(dudx * W * k));
    const auto dt = static_cast<std::int32_t>(std::lround(dvdx * H * k));
    std::vector<std::uint32_t>& span = scratch().span;

    for (int y = y0; y < y1; ++y) {
        double yc = y + 0.5 - oy, xc = 0.5 - ox;
        double u0 = (xc * eyy - yc * eyx) / det;  // u at the centre of pixel x = 0
        double v0 = (yc * exx - xc * exy) / det;
        int x0 = bx0, x1 = bx1;
        // The nudge enters the coverage test alone. The sampling positions below start from the
        // unshifted u0 and v0, so the image itself does not move.
        narrow(u0 + (dudx + dudy) * kNudge, dudx, x0, x1);
        narrow(v0 + (dvdx + dvdy) * kNudge, dvdx, x0, x1);
        if (x0 >= x1) continue;
        // Border offset (+1) minus texel centre (-0.5).
        auto s = static_cast<std::int32_t>(std::lround(((u0 + dudx * x0) * W + 0.5) * k));
        // For v = 0.5 in a level 4 texels high this gives 2.5: halfway between bordered rows 2 and
        // 3, which hold texel rows 1 and 2.
        auto t = static_cast<std::int32_t>(std::lround(((v0 + dvdx * x0) * H + 0.5) * k));
        // The steps run on from where the frame's row starts, whatever part of it is written.
        if (x0 < cx0) {
            s += ds * (cx0 - x0);
            t += dt * (cx0 - x0);
            x0 = cx0;
        }
        x1 = std::min(x1, cx1);
        if (x0 >= x1) continue;
        int n = x1 - x0;
        // A turned sprite's corners: pixels whose four taps are all clear come out clear and
        // leave the target as it is, so the row starts and ends where its taps first see
        // something.
        if (dt != 0 && !tex.opaque) {
            const std::int32_t smax = ((l.w + 1) << 16) - 1, tmax = ((l.h + 1) << 16) - 1;
            // Clamps just as the samplers do, so it looks at the same four texels they would
            // blend.
            auto clear = [&](std::int64_t ss, std::int64_t tt) {
                const std::int64_t sc = std::clamp<std::int64_t>(ss, 0, smax);
                const std::int64_t tc = std::clamp<std::int64_t>(tt, 0, tmax);
                const std::uint32_t* p = l.px.data() + (tc >> 16) * l.stride + (sc >> 16);
                return (p[0] | p[1] | p[l.stride] | p[l.stride + 1]) == 0;
            };
            // s, t and x0 advance together, so each remaining pixel keeps the tap it had. Trimming
            // the far end below needs only a smaller n.
            while (n > 0 && clear(s, t)) {
                s += ds;
                t += dt;
                ++x0;
                --n;
            }
            while (n > 0 && clear(s + std::int64_t{ds} * (n - 1), t + std::int64_t{dt} * (n - 1)))
                --n;
            if (n == 0) continue;
        }
        if (span.size() < static_cast<std::size_t>(n)) span.resize(static_cast<std::size_t>(n));
        if (dt == 0)
            sample_upright(span.data(), n, l, s, t, ds);
        else
            sample_bilinear(span.data(), n, l, s, t, ds, dt);
        composite(target.px + static_cast<std::ptrdiff_t>(y) * target.stride + x0, span.data(), n,
                  m);
    }
}

}  // namespace

namespace {
// The flag is cleared but never set, so one call after another can share it; the caller starts it
// at true. Colour is scaled and alpha put back untouched: 0x80FF0000 becomes 0x80800000.
inline std::uint32_t premultiply(std::uint32_t argb, bool& opaque) {
    std::uint32_t a = argb >> 24;
    if (a != 255) opaque = false;
    return pack(scale255(expand(argb & 0x00FFFFFFu), a)) | (a << 24);
}

// Box-filtered halves of the first level down to one texel.
void add_mips(Texture& tex) {
    // Set even when the texture is a single texel and gains no levels, so prepare_mips does not
    // come back to it.
    tex.mipped = true;
    while (tex.levels.back().w > 1 || tex.levels.back().h > 1) {
        // This reference is dead after the push_back at the end of the loop, which may move the
        // levels; it is taken anew each round.
        const Texture::Level& p = tex.levels.back();
        // Sides halve rounding down but stay at least 1: 5 x 3, then 2 x 1, then 1 x 1. An odd
        // side's last row or column drops out of the average.
        Texture::Level n = make_level(std::max(1, p.w / 2), std::max(1, p.h / 2));
        for (int y = 0; y < n.h; ++y) {
            const std::uint32_t* r0 = p.row(std::min(2 * y, p.h - 1));
            const std::uint32_t* r1 = p.row(std::min(2 * y + 1, p.h - 1));
            std::uint32_t* dst = n.px.data() + static_cast<std::size_t>(y + 1) * n.stride + 1;
            for (int x = 0; x < n.w; ++x) {
                // The limit matters once a side is down to 1, where both samples are the same
                // texel.
                int xa = std::min(2 * x, p.w - 1), xb = std::min(2 * x + 1, p.w - 1);
                // Four channels plus 2 for rounding reach at most 1022, which fits a lane. Four
                // opaque texels give 1022 >> 2 = 255, so the texture's opaque flag holds for the
                // smaller levels too. The shift moves bits across lanes, and the mask removes
                // them.
                std::uint64_t sum = expand(r0[xa]) + expand(r0[xb]) + expand(r1[xa]) +
                                    expand(r1[xb]) + 2 * 0x0001000100010001ull;
                dst[x] = pack((sum >> 2) & kLanes);
            }
        }
        fill_border(n);
        tex.levels.push_back(std::move(n));
    }
}
}  // namespace

// Takes straight-alpha 0xAARRGGBB with the pitch counted in pixels. Input it cannot use gives a
// texture without levels, which draw_quad ignores.
Texture make_texture(const std::uint32_t* argb, int w, int h, int pitch_px, bool mips) {
    Texture tex;
    if (!argb || w <= 0 || h <= 0 || w > kMaxTextureSide || h > kMaxTextureSide || pitch_px < w)
        return tex;
    Texture::Level l0 = make_level(w, h);
    bool opaque = true;
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* src = argb + static_cast<std::ptrdiff_t>(y) * pitch_px;
        std::uint32_t* dst = l0.px.data() + static_cast<std::size_t>(y + 1) * l0.stride + 1;
        for (int x = 0; x < w; ++x)
            dst[x] = premultiply(src[x], opaque);
    }
    fill_border(l0);
    tex.opaque = opaque;
    tex.levels.push_back(std::move(l0));
    if (mips) add_mips(tex);
    return tex;
}

// Leaves room for the border from the start, so make_texture can take the buffer over without
// copying. A size out of range gives an empty buffer.
PaddedRgba PaddedRgba::sized(int w, int h) {
    PaddedRgba p;
    if (w <= 0 || h <= 0 || w > kMaxTextureSide || h > kMaxTextureSide) return p;
    p.w = w;
    p.h = h;
    p.px.resize(static_cast<std::size_t>(w + 2) * (h + 2));
    return p;
}

// The image must sit inside the border, its first pixel at index stride + 1. A buffer whose size
// does not match is refused and stays with the caller; otherwise it is moved out and rgba is
// reset.
Texture make_texture(PaddedRgba&& rgba, bool mips) {
    Texture tex;
    if (rgba.w <= 0 || rgba.h <= 0 ||
        rgba.px.size() != static_cast<std::size_t>(rgba.w + 2) * (rgba.h + 2))
        return tex;
    Texture::Level l0;
    l0.w = rgba.w;
    l0.h = rgba.h;
    l0.stride = rgba.w + 2;
    l0.px = std::move(rgba.px);
    rgba = {};
    bool opaque = true;
    for (int y = 0; y < l0.h; ++y) {
        std::uint32_t* row = l0.px.data() + static_cast<std::size_t>(y + 1) * l0.stride + 1;
        // RGBA bytes to 0xAARRGGBB first (a loop the compiler vectorises); a row found opaque
        // is then done, since premultiplying by 255 changes nothing.
        std::uint32_t alphas = 0xFF000000u;
        for (int x = 0; x < l0.w; ++x) {
            // Bytes 11 22 33 44 (R, G, B, A) load as 0x44332211 on a little-endian machine and
            // 0x11223344 on a big-endian one; both branches turn them into 0x44112233.
            std::uint32_t v = row[x];
            if constexpr (std::endian::native == std::endian::little)
                v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
            else
                v = (v >> 8) | (v << 24);
            row[x] = v;
            // One alpha below 255 clears a bit here, so a single test after the loop tells whether
            // the row needs premultiplying.
            alphas &= v;
        }
        if ((alphas >> 24) == 255) continue;
        for (int x = 0; x < l0.w; ++x)
            row[x] = premultiply(row[x], opaque);
    }
    // Overwrites the whole border, whatever the buffer held there.
    fill_border(l0);
    tex.opaque = opaque;
    tex.levels.push_back(std::move(l0));
    if (mips) add_mips(tex);
    return tex;
}

// Builds the halved levels once a quad of this size would use them; larger draws do without the
// memory. Adding levels can move the existing ones, so nothing may be drawing from the texture
// meanwhile.
void prepare_mips(Texture& tex, float exx, float exy, float eyx, float eyy) {
    if (tex.mipped || tex.levels.empty()) return;
    // The same arithmetic as draw_quad, so the level asked for here is the level drawn.
    double det = static_cast<double>(exx) * eyy - static_cast<double>(exy) * eyx;
    // Written as a negation so that a NaN leaves here too, along with quads too flat to have an
    // inverse.
    if (!(std::abs(det) >= 1e-9)) return;
    const double dudx = eyy / det, dudy = -eyx / det, dvdx = -exy / det, dvdy = exx / det;
    if (wanted_level(tex.width(), tex.height(), dudx, dudy, dvdx, dvdy) >= 1) add_mips(tex);
}

// Overwrites, without blending, the part of the rectangle inside the target; the colour is stored
// as given.
void fill(const Target& t, Rect r, std::uint32_t argb) {
    int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    int x1 = std::min(r.x + r.w, t.w), y1 = std::min(r.y + r.h, t.h);
    if (x0 >= x1) return;
    for (int y = y0; y < y1; ++y)
        std::fill_n(t.px + static_cast<std::ptrdiff_t>(y) * t.stride + x0, x1 - x0, argb);
}

void draw_quad(const Target& target, Rect clip, const Texture* tex, float ox, float oy, float exx,
               float exy, float eyx, float eyy, Tint tint) {
    draw_quad(target, clip, clip, tex, ox, oy, exx, exy, eyx, eyy, tint);
}

// Two rectangles because a sampled row's fixed-point start is rounded at the frame's first covered
// column. Drawing a small clip with the same frame therefore repeats the pixels of the full draw,
// where starting at the clip's own edge could round differently. A null texture means a flat
// colour.
void draw_quad(const Target& target, Rect clip, Rect frame, const Texture* tex, float ox, float oy,
               float exx, float exy, float eyx, float eyy, Tint tint) {
    if (tex && tex->levels.empty()) return;
    float alpha = std::clamp(tint.a, 0.0f, 1.0f);
    if (alpha <= 0) return;
    // Columns as the frame's clip has them; rows only matter as far as they are written.
    int cx0 = std::max(frame.x, 0), cy0 = std::max(clip.y, 0);
    int cx1 = std::min(frame.x + frame.w, target.w), cy1 = std::min(clip.y + clip.h, target.h);
    const int wx0 = std::max(clip.x, cx0), wx1 = std::min(clip.x + clip.w, cx1);
    if (wx0 >= wx1) return;
    // The determinant is the signed area of the parallelogram. Near zero the divisions by it would
    // blow up, and there is next to nothing to cover.
    double det = static_cast<double>(exx) * eyy - static_cast<double>(exy) * eyx;
    if (cx0 >= cx1 || cy0 >= cy1 || std::abs(det) < 1e-9) return;

    const float xs[4] = {ox, ox + exx, ox + eyx, ox + exx + eyx};
    const float ys[4] = {oy, oy + exy, oy + eyy, oy + exy + eyy};
    auto [xmin, xmax] = std::minmax_element(xs, xs + 4);
    auto [ymin, ymax] = std::minmax_element(ys, ys + 4);
    // Converting an infinity to int is undefined, so such corners end the draw here; the 1e9
    // limits below do the same job for huge finite ones.
    if (!std::isfinite(*xmin) || !std::isfinite(*xmax) || !std::isfinite(*ymin) ||
        !std::isfinite(*ymax))
        return;
    // The corners' bounding box, cut to the frame and the written rows. It limits the loops, while
    // narrow finds the exact columns of each row.
    int bx0 = std::max(cx0, static_cast<int>(std::max(std::floor(*xmin), -1e9f)));
    int bx1 = std::min(cx1, static_cast<int>(std::min(std::ceil(*xmax), 1e9f)));
    int by0 = std::max(cy0, static_cast<int>(std::max(std::floor(*ymin), -1e9f)));
    int by1 = std::min(cy1, static_cast<int>(std::min(std::ceil(*ymax), 1e9f)));
    if (bx0 >= bx1 || by0 >= by1) return;

    float r = std::clamp(tint.r, 0.0f, 1.0f), g = std::clamp(tint.g, 0.0f, 1.0f),
          b = std::clamp(tint.b, 0.0f, 1.0f);
    if (tex) {
        // Premultiplied modulation: colour channels scale by colour x alpha.
        Modulation m{factor(b * alpha), factor(r * alpha), factor(g * alpha), factor(alpha)};
        draw_textured(target, by0, by1, bx0, bx1, wx0, wx1, *tex, ox, oy, det, exx, exy, eyx, eyy,
                      m);
        return;
    }

    // A flat colour becomes an actual pixel, so it scales to 255, not to 256 as factor does. Red
    // at alpha 0.5 gives 0x80800000. An alpha below 1/510 rounds to 0 and draws nothing.
    auto byte = [](float v) { return static_cast<std::uint32_t>(std::lround(v * 255.0f)); };
    std::uint32_t sa = byte(alpha);
    if (sa == 0) return;
    std::uint32_t colour =
        (sa << 24) | (byte(r * alpha) << 16) | (byte(g * alpha) << 8) | byte(b * alpha);
    const double dudx = eyy / det, dvdx = -exy / det;
    for (int y = by0; y < by1; ++y) {
        // The nudge can go straight into the centre because nothing is sampled. It shifts u and v
        // by the same amounts as in draw_textured, so flat and textured quads share one coverage
        // rule.
        double yc = y + 0.5 - oy + kNudge, xc = 0.5 - ox + kNudge;
        double u0 = (xc * eyy - yc * eyx) / det;
        double v0 = (yc * exx - xc * exy) / det;
        int x0 = bx0, x1 = bx1;
        narrow(u0, dudx, x0, x1);
        narrow(v0, dvdx, x0, x1);
        x0 = std::max(x0, wx0);
        x1 = std::min(x1, wx1);
        if (x0 >= x1) continue;
        blend_run(target.px + static_cast<std::ptrdiff_t>(y) * target.stride + x0, x1 - x0, colour);
    }
}

// Existing buffers are reused and the old pixels are not cleared; resample_rows clears the rows it
// draws. Until then the spans are empty and the block counts as not opaque.
void size_block(Block& out, float w, float h) {
    out.w = block_side(w);
    out.h = block_side(h);
    out.px.resize(static_cast<std::size_t>(out.w) * out.h);
    out.solid.assign(static_cast<std::size_t>(out.h), Span{});
    out.opaque = false;
}

// Touches just the pixels and spans of rows y0 to y1, and leaves out.opaque alone, so separate row
// ranges can be done independently with the same result. The return value says whether those rows
// are fully opaque; it is true for an empty range, so partial results combine with a logical and.
bool resample_rows(Block& out, const Texture& tex, float w, float h, int y0, int y1) {
    y0 = std::max(y0, 0);
    y1 = std::min(y1, out.h);
    if (out.w == 0 || y0 >= y1) return true;
    std::uint32_t* first = out.px.data() + static_cast<std::size_t>(y0) * out.w;
    std::uint32_t* last = out.px.data() + static_cast<std::size_t>(y1) * out.w;
    // draw_quad blends and skips what the image leaves clear, so old pixels would show through.
    // Over zero, the blend yields the premultiplied source itself.
    std::fill(first, last, 0u);
    const Target t{out.px.data(), out.w, out.h, out.w};
    draw_quad(t, {0, y0, out.w, y1 - y0}, &tex, 0, 0, w, 0, 0, h, {1, 1, 1, 1});
    bool opaque = true;
    for (int y = y0; y < y1; ++y) {
        const std::uint32_t* row = out.px.data() + static_cast<std::size_t>(y) * out.w;
        // Keeps the row's longest opaque run, the first one on a tie. Alphas 255, 255, 0, 255,
        // 255, 255 give {3, 6}.
        Span best;
        for (int x = 0; x < out.w;) {
            if ((row[x] >> 24) != 255) {
                ++x;
                continue;
            }
            int end = x + 1;
            while (end < out.w && (row[end] >> 24) == 255)
                ++end;
            if (end - x > best.x1 - best.x0) best = {x, end};
            x = end;
        }
        out.solid[static_cast<std::size_t>(y)] = best;
        if (best.x1 - best.x0 != out.w) opaque = false;
    }
    return opaque;
}

void resample(Block& out, const Texture& tex, float w, float h) {
    size_block(out, w, h);
    // The size test is needed because resample_rows reports true for a block without pixels.
    out.opaque = out.w > 0 && out.h > 0 && resample_rows(out, tex, w, h, 0, out.h);
}

// Places the block pixel for pixel with its top-left corner at x, y; clip, target and block
// together bound what is written.
void draw_block(const Target& t, Rect clip, const Block& b, int x, int y, Tint tint) {
    float alpha = std::clamp(tint.a, 0.0f, 1.0f);
    if (alpha <= 0) return;
    int x0 = std::max({clip.x, 0, x}), y0 = std::max({clip.y, 0, y});
    int x1 = std::min({clip.x + clip.w, t.w, x + b.w}),
        y1 = std::min({clip.y + clip.h, t.h, y + b.h});
    if (x0 >= x1 || y0 >= y1) return;
    Modulation m{factor(std::clamp(tint.b, 0.0f, 1.0f) * alpha),
                 factor(std::clamp(tint.r, 0.0f, 1.0f) * alpha),
                 factor(std::clamp(tint.g, 0.0f, 1.0f) * alpha), factor(alpha)};
    const bool unmodulated = m.identity();
    const bool plain = b.opaque && unmodulated;
    // Under a tint the solid run is no longer opaque, so it cannot be copied. The size test guards
    // the lookup by row below.
    const bool spans = unmodulated && b.solid.size() == static_cast<std::size_t>(b.h);
    auto copy = [](std::uint32_t* dst, const std::uint32_t* src, int n) {
        if (n > 0) std::memcpy(dst, src, sizeof(std::uint32_t) * static_cast<std::size_t>(n));
    };
    for (int row = y0; row < y1; ++row) {
        std::uint32_t* dst = t.px + static_cast<std::ptrdiff_t>(row) * t.stride + x0;
        const std::uint32_t* src =
            b.px.data() + static_cast<std::ptrdiff_t>(row - y) * b.w + (x0 - x);
        if (plain) {
            copy(dst, src, x1 - x0);
        } else if (spans) {
            // The row's solid run is a plain copy (an opaque pixel over anything is itself);
            // only what lies either side of it blends.
            const Span& solid = b.solid[static_cast<std::size_t>(row - y)];
            // The run moved to target columns and cut to the visible part. A block at x = 10 with
            // run 3..8, visible from 12 to 16, gives s0 = 13 and s1 = 16: one pixel blends, three
            // are copied. Using s0 as the lower limit of s1 makes a run outside the visible part
            // empty rather than negative.
            const int s0 = std::clamp(x + solid.x0, x0, x1), s1 = std::clamp(x + solid.x1, s0, x1);
            if (s0 > x0) composite(dst, src, s0 - x0, m);
            copy(dst + (s0 - x0), src + (s0 - x0), s1 - s0);
            if (x1 > s1) composite(dst + (s1 - x0), src + (s1 - x0), x1 - s1, m);
        } else {
            composite(dst, src, x1 - x0, m);
        }
    }
}

}  // namespace eng::soft
