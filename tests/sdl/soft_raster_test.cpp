// The software rasterizer on its own: coverage rules, blending, sampling and the resample cache.
#include "host/sdl/soft_raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace {

using namespace eng::soft;

struct Canvas {
    int w, h;
    std::vector<std::uint32_t> px;
    Canvas(int w_, int h_, std::uint32_t fill = 0xFF000000u)
        : w(w_), h(h_), px(static_cast<std::size_t>(w_) * h_, fill) {}
    Target target() { return {px.data(), w, h, w}; }
    std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

int red(std::uint32_t p) {
    return (p >> 16) & 0xFF;
}
int green(std::uint32_t p) {
    return (p >> 8) & 0xFF;
}
int blue(std::uint32_t p) {
    return p & 0xFF;
}

Texture solid(int w, int h, std::uint32_t argb) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h, argb);
    return make_texture(px.data(), w, h, w);
}

TEST(SoftRaster, NeighboursSharingAnEdgeCoverEachPixelOnce) {
    // Half-transparent white tiles side by side and stacked: a pixel drawn twice would come out
    // brighter, a gap would stay black. Edges on whole pixels, on pixel centres and in between.
    for (float edge : {50.0f, 50.5f, 50.3f, 49.7f}) {
        Canvas c(100, 100);
        const Rect all{0, 0, 100, 100};
        const Tint half{1, 1, 1, 0.5f};
        draw_quad(c.target(), all, nullptr, 10, 10, edge - 10, 0, 0, edge - 10, half);
        draw_quad(c.target(), all, nullptr, edge, 10, 90 - edge, 0, 0, edge - 10, half);
        draw_quad(c.target(), all, nullptr, 10, edge, edge - 10, 0, 0, 90 - edge, half);
        draw_quad(c.target(), all, nullptr, edge, edge, 90 - edge, 0, 0, 90 - edge, half);
        for (int y = 10; y < 90; ++y)
            for (int x = 10; x < 90; ++x)
                ASSERT_NEAR(red(c.at(x, y)), 128, 1) << "edge " << edge << " at " << x << "," << y;
        EXPECT_EQ(red(c.at(9, 50)), 0);
        EXPECT_EQ(red(c.at(90, 50)), 0);
    }
}

TEST(SoftRaster, RotatedQuadCoversItsArea) {
    // A 40x40 square turned 45 degrees about (50, 50): the pixel count matches the area.
    Canvas c(100, 100);
    float k = 40 / std::sqrt(2.0f);
    draw_quad(c.target(), {0, 0, 100, 100}, nullptr, 50, 50 - k, k, k, -k, k, {1, 1, 1, 1});
    int covered = 0;
    for (std::uint32_t p : c.px)
        covered += red(p) == 255;
    EXPECT_NEAR(covered, 1600, 40);
    EXPECT_EQ(red(c.at(50, 25)), 255);  // inside, near the top corner
    EXPECT_EQ(red(c.at(31, 31)), 0);    // where the upright square's corner would be
}

TEST(SoftRaster, BlendsPremultipliedOver) {
    Canvas c(4, 1, 0xFF0000FFu);  // blue
    Texture red_half = solid(1, 1, 0x80FF0000u);
    draw_quad(c.target(), {0, 0, 4, 1}, &red_half, 0, 0, 4, 0, 0, 1, {1, 1, 1, 1});
    EXPECT_NEAR(red(c.at(2, 0)), 128, 1);
    EXPECT_NEAR(blue(c.at(2, 0)), 127, 1);
    EXPECT_EQ(green(c.at(2, 0)), 0);
    // Tint: multiplies colour, alpha scales the whole source.
    Canvas d(4, 1);
    Texture white = solid(1, 1, 0xFFFFFFFFu);
    draw_quad(d.target(), {0, 0, 4, 1}, &white, 0, 0, 4, 0, 0, 1, {1, 0.5f, 0, 0.5f});
    EXPECT_NEAR(red(d.at(1, 0)), 128, 1);
    EXPECT_NEAR(green(d.at(1, 0)), 64, 1);
    EXPECT_EQ(blue(d.at(1, 0)), 0);
}

TEST(SoftRaster, ClipKeepsOutsidePixels) {
    Canvas c(20, 20);
    draw_quad(c.target(), {5, 5, 10, 10}, nullptr, -100, -100, 300, 0, 0, 300, {1, 1, 1, 1});
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(red(c.at(x, y)) == 255, x >= 5 && x < 15 && y >= 5 && y < 15)
                << x << "," << y;
}

TEST(SoftRaster, MinifiedTexturesAverageInsteadOfAliasing) {
    // One-texel black/white stripes shrunk 8x: each pixel should see the average grey.
    std::vector<std::uint32_t> stripes(256 * 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            stripes[y * 256 + x] = (x & 1) ? 0xFFFFFFFFu : 0xFF000000u;
    Texture t = make_texture(stripes.data(), 256, 256, 256);
    ASSERT_EQ(t.levels.size(), 9u);
    Canvas c(32, 32);
    draw_quad(c.target(), {0, 0, 32, 32}, &t, 0, 0, 32, 0, 0, 32, {1, 1, 1, 1});
    for (int x = 1; x < 31; ++x)
        EXPECT_NEAR(red(c.at(x, 16)), 128, 2) << x;
}

TEST(SoftRaster, MipsMadeOnDemandDrawTheSameAsMipsMadeAtOnce) {
    std::vector<std::uint32_t> px(64 * 48);
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u & 0xFFFFFF);
    const Texture eager = make_texture(px.data(), 64, 48, 64);
    struct Edges {
        float exx, exy, eyx, eyy;
        bool minified;  // to half size or less along some direction
    };
    const Edges cases[] = {
        {64, 0, 0, 48, false},   // its own size
        {100, 0, 0, 70, false},  // larger
        {40, 0, 0, 40, false},   // smaller, but not by half
        {20, 0, 0, 40, true},    // half width
        {22, 13, -9, 15, true},  // turned and small
        {-30, 0, 0, -24, true},  // mirrored
    };
    for (const Edges& e : cases) {
        Texture lazy = make_texture(px.data(), 64, 48, 64, false);
        ASSERT_EQ(lazy.levels.size(), 1u);
        prepare_mips(lazy, e.exx, e.exy, e.eyx, e.eyy);
        EXPECT_EQ(lazy.levels.size() > 1, e.minified) << e.exx << "x" << e.eyy;
        Canvas want(120, 120), got(120, 120);
        draw_quad(want.target(), {0, 0, 120, 120}, &eager, 60, 60, e.exx, e.exy, e.eyx, e.eyy,
                  {1, 1, 1, 1});
        draw_quad(got.target(), {0, 0, 120, 120}, &lazy, 60, 60, e.exx, e.exy, e.eyx, e.eyy,
                  {1, 1, 1, 1});
        EXPECT_EQ(want.px, got.px) << e.exx << "x" << e.eyy;
    }
}

TEST(SoftRaster, TexelExactDrawIsACopy) {
    std::vector<std::uint32_t> px = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x00000000u};
    Texture t = make_texture(px.data(), 2, 2, 2);
    Canvas c(4, 4, 0xFF101010u);
    draw_quad(c.target(), {0, 0, 4, 4}, &t, 1, 1, 2, 0, 0, 2, {1, 1, 1, 1});
    EXPECT_EQ(c.at(1, 1), 0xFFFF0000u);
    EXPECT_EQ(c.at(2, 1), 0xFF00FF00u);
    EXPECT_EQ(c.at(1, 2), 0xFF0000FFu);
    EXPECT_EQ(c.at(2, 2), 0xFF101010u);  // transparent texel leaves the target alone
    EXPECT_EQ(c.at(0, 0), 0xFF101010u);
}

TEST(SoftRaster, ResampledBlockMatchesDirectDrawing) {
    // The cache path must give the same pixels as drawing the quad at a whole-pixel origin.
    std::vector<std::uint32_t> px(37 * 23);
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = (static_cast<std::uint32_t>(i * 97 % 256) << 24) |
                static_cast<std::uint32_t>(i * 2654435761u & 0xFFFFFF);
    Texture t = make_texture(px.data(), 37, 23, 37);
    for (auto [w, h] : {std::pair{50.0f, 30.0f}, {80.4f, 12.6f}, {20.0f, 90.0f}}) {
        Canvas direct(120, 120, 0xFF204060u), cached(120, 120, 0xFF204060u);
        const Tint tint{0.9f, 0.6f, 1, 0.8f};
        draw_quad(direct.target(), {0, 0, 120, 120}, &t, 13, 7, w, 0, 0, h, tint);
        Block b;
        resample(b, t, w, h);
        draw_block(cached.target(), {0, 0, 120, 120}, b, 13, 7, tint);
        EXPECT_EQ(direct.px, cached.px) << w << "x" << h;
    }
}

TEST(SoftRaster, BlockRowsNoteTheirLongestOpaqueRunAndDrawAsTheQuadDoes) {
    // Opaque texels with transparent and half-transparent holes: rows with no run, one run, and
    // two runs of different lengths. Drawn unmodulated, a row's run is copied and the rest
    // blends; the pixels must be those of drawing the quad itself.
    std::vector<std::uint32_t> px(16 * 12, 0xFF3080C0u);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            std::uint32_t& p = px[static_cast<std::size_t>(y) * 16 + x];
            if (y < 2 || x == 5 || (y > 8 && x > 11)) p = 0x00000000u;
            if (y == 6 && x > 7) p = 0x80FF2000u;
        }
    Texture t = make_texture(px.data(), 16, 12, 16);
    for (auto [w, h] : {std::pair{16.0f, 12.0f}, {40.0f, 30.0f}, {23.3f, 17.8f}}) {
        Block b;
        resample(b, t, w, h);
        ASSERT_EQ(b.solid.size(), static_cast<std::size_t>(b.h));
        for (int y = 0; y < b.h; ++y) {
            int best = 0;
            for (int x = 0, run = 0; x < b.w; ++x) {
                run = (b.px[static_cast<std::size_t>(y) * b.w + x] >> 24) == 255 ? run + 1 : 0;
                best = std::max(best, run);
            }
            const Span& s = b.solid[static_cast<std::size_t>(y)];
            EXPECT_EQ(s.x1 - s.x0, best) << w << "x" << h << " row " << y;
            for (int x = s.x0; x < s.x1; ++x)
                ASSERT_EQ(b.px[static_cast<std::size_t>(y) * b.w + x] >> 24, 255u);
        }
        for (Tint tint : {Tint{1, 1, 1, 1}, Tint{0.5f, 1, 0.25f, 1}, Tint{1, 1, 1, 0.6f}}) {
            Canvas direct(60, 50, 0xFF806040u), cached(60, 50, 0xFF806040u);
            draw_quad(direct.target(), {0, 0, 60, 50}, &t, 3, 4, w, 0, 0, h, tint);
            draw_block(cached.target(), {0, 0, 60, 50}, b, 3, 4, tint);
            EXPECT_EQ(direct.px, cached.px) << w << "x" << h << " tint " << tint.r;
        }
    }
}

TEST(SoftRaster, TurnedQuadsDrawTheSamePixelByPixelAndWithoutTheirClearCornersSkipped) {
    // A disc on clear corners, turned and scaled, partly off the canvas so some rows' taps run
    // past the texture's edge. Each pixel drawn on its own decides its taps alone; the whole
    // draw skips each row's clear ends and the clamping of rows that stay inside; a texture
    // taken as opaque skips nothing.
    std::vector<std::uint32_t> px(40 * 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            px[static_cast<std::size_t>(y) * 40 + x] =
                std::hypot(x - 19.5, y - 19.5) < 17 ? 0xC0000000u | (x * 0x060403u + y * 0x020509u)
                                                    : 0u;
    Texture t = make_texture(px.data(), 40, 40, 40);
    Texture taken_opaque = t;
    taken_opaque.opaque = true;
    const Rect all{0, 0, 64, 64};
    for (auto [angle, side, ox] : {std::tuple{0.3f, 50.0f, 8.0f},
                                   {-1.1f, 36.5f, 20.0f},
                                   {2.0f, 70.0f, 40.0f},
                                   {0.05f, 15.0f, -6.0f}}) {
        const float exx = side * std::cos(angle), exy = side * std::sin(angle);
        const float ox_f = ox, oy_f = 10;
        const Tint tint{1, 0.8f, 1, 0.9f};
        Canvas whole(64, 64, 0xFF336699u), apart(64, 64, 0xFF336699u), opaque(64, 64, 0xFF336699u);
        draw_quad(whole.target(), all, &t, ox_f, oy_f, exx, exy, -exy, exx, tint);
        draw_quad(opaque.target(), all, &taken_opaque, ox_f, oy_f, exx, exy, -exy, exx, tint);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                draw_quad(apart.target(), {x, y, 1, 1}, all, &t, ox_f, oy_f, exx, exy, -exy, exx,
                          tint);
        EXPECT_EQ(whole.px, apart.px) << "angle " << angle;
        EXPECT_EQ(whole.px, opaque.px) << "angle " << angle;
    }
}

TEST(SoftRaster, DegenerateOrBrokenInputDrawsNothing) {
    Canvas c(10, 10);
    const Rect all{0, 0, 10, 10};
    draw_quad(c.target(), all, nullptr, 0, 0, 0, 0, 0, 10, {1, 1, 1, 1});  // zero width
    draw_quad(c.target(), all, nullptr, NAN, 0, 10, 0, 0, 10, {1, 1, 1, 1});
    draw_quad(c.target(), all, nullptr, 0, 0, 1e30f, 0, 0, 1e30f, {1, 1, 1, 0});
    Texture empty;
    draw_quad(c.target(), all, &empty, 0, 0, 10, 0, 0, 10, {1, 1, 1, 1});
    for (std::uint32_t p : c.px)
        EXPECT_EQ(p, 0xFF000000u);
    EXPECT_TRUE(make_texture(nullptr, 4, 4, 4).levels.empty());
    std::vector<std::uint32_t> one(1);
    EXPECT_TRUE(make_texture(one.data(), 0, 1, 1).levels.empty());
}

}  // namespace
