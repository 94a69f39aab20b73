// The shipped piece sprites, under both woods, measured against what they are seen on: the tray's
// wells, the board's empty cells, the placed blocks and the gold line highlight, and a locked
// (half-transparent) piece against a free one. Colours are compared as the renderer blends them:
// sRGB values, straight alpha.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "game/build/piece_table.h"
#include "game/layout/screen_layout.h"
#include "game/play/themes.h"
#include "sdl/sprite_file.h"

namespace {

struct Colour {
    double r = 0, g = 0, b = 0;  // sRGB values, 0..1
};

struct Lab {
    double L = 0, a = 0, b = 0;
};

double linear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Relative luminance as the contrast-ratio guidelines for text define it.
double luminance(Colour c) {
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double contrast(Colour x, Colour y) {
    const double a = luminance(x) + 0.05, b = luminance(y) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

Lab to_lab(Colour c) {
    const double r = linear(c.r), g = linear(c.g), b = linear(c.b);
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    const auto f = [](double t) {
        return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
    };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// CIE 1976 colour difference: about 2.3 is the smallest a trained eye sees side by side.
double delta_e(Colour x, Colour y) {
    const Lab p = to_lab(x), q = to_lab(y);
    return std::hypot(p.L - q.L, p.a - q.a, p.b - q.b);
}

double chroma(Colour c) {
    const Lab l = to_lab(c);
    return std::hypot(l.a, l.b);
}

Colour mix(Colour under, Colour over, double alpha) {
    return {under.r + (over.r - under.r) * alpha, under.g + (over.g - under.g) * alpha,
            under.b + (over.b - under.b) * alpha};
}

using tess::test::LoadSprite;
using tess::test::Sprite;

struct Box {
    int cx, cy, half;
};

// Mean colour of the opaque pixels in the boxes: what the eye averages a grained face to.
Colour mean(const Sprite& s, const std::vector<Box>& boxes) {
    double r = 0, g = 0, b = 0;
    long n = 0;
    for (const Box& box : boxes)
        for (int y = std::max(0, box.cy - box.half); y < std::min(s.h, box.cy + box.half); ++y)
            for (int x = std::max(0, box.cx - box.half); x < std::min(s.w, box.cx + box.half);
                 ++x) {
                const std::uint8_t* p = &s.rgba[(static_cast<std::size_t>(y) * s.w + x) * 4];
                if (p[3] < 250) continue;
                r += p[0];
                g += p[1];
                b += p[2];
                ++n;
            }
    if (n == 0) {
        ADD_FAILURE() << "no opaque pixels to measure";
        return {};
    }
    return {r / n / 255.0, g / n / 255.0, b / n / 255.0};
}

// The flat of a block's face, inside its bevel.
Colour face(const std::string& name) {
    const Sprite s = LoadSprite(name);
    return mean(s, {{s.w / 2, s.h / 2, s.w / 3}});
}

// The floors of the tray's three wells, where the pieces rest: pale ash in the light wood,
// walnut like the board's grooves in the dark.
Colour tray_well(const std::string& wood) {
    const Sprite s = LoadSprite("tray_panel" + wood);
    std::vector<Box> wells;
    for (int slot = -1; slot <= 1; ++slot)
        wells.push_back({s.w / 2 + slot * int(tess::Layout::kSlotSpacing), 124, 40});
    return mean(s, wells);
}

// The floors of the board's 64 grooves: what an empty cell looks like.
Colour board_well(const std::string& wood) {
    const Sprite s = LoadSprite("board" + wood);
    std::vector<Box> cells;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            cells.push_back({16 + 76 * c + 38, 16 + 76 * r + 38, 26});
    return mean(s, cells);
}

// Each wood in turn: the light sprites (""), then their dark twins ("_dark").
class SpriteContrast : public ::testing::TestWithParam<std::string> {
  protected:
    static void SetUpTestSuite() {
        ASSERT_NE(IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG, 0) << IMG_GetError();
    }

    // Every stain the kind table deals, in stain order.
    SpriteContrast() {
        std::set<int> used;
        for (const tess::PieceKind& k : tess::PieceKinds())
            used.insert(k.tone);
        for (int t : used) {
            names.push_back("piece_" + std::to_string(t));
            tones.push_back(face(names.back()));
        }
    }

    std::vector<std::string> names;
    std::vector<Colour> tones;
    Colour tray = tray_well(GetParam());
    Colour empty_cell = board_well(GetParam());
    Colour placed = face("BlockImage1" + GetParam());
    Colour highlight = face("BlockImage2");
};

// Thresholds. A luminance ratio of 1.6 is where a shape still reads against its ground without
// relying on hue (so also for colour-blind players); a difference of 25 is a clearly different
// colour at a glance; 20 between two stains, which only have to look different (the shape, not
// the stain, says where a piece fits).
constexpr double kMinContrast = 1.6;
constexpr double kMinGroundDelta = 25;
constexpr double kMinToneDelta = 20;
constexpr double kMinMarkDelta = 25;   // from the cream of placed blocks and the gold highlight
constexpr double kMinLockedPaler = 5;  // lightness steps a locked face sits past every free one

TEST_P(SpriteContrast, EveryToneStandsOutFromTheTrayAndTheEmptyCells) {
    for (std::size_t t = 0; t < tones.size(); ++t) {
        SCOPED_TRACE(names[t]);
        EXPECT_GE(contrast(tones[t], tray), kMinContrast);
        EXPECT_GE(delta_e(tones[t], tray), kMinGroundDelta);
        EXPECT_GE(contrast(tones[t], empty_cell), kMinContrast);
        EXPECT_GE(delta_e(tones[t], empty_cell), kMinGroundDelta);
    }
}

TEST_P(SpriteContrast, TonesDifferFromEachOtherAndFromTheBoardsOwnBlocks) {
    for (std::size_t t = 0; t < tones.size(); ++t) {
        SCOPED_TRACE(names[t]);
        EXPECT_GE(delta_e(tones[t], placed), kMinMarkDelta) << "like a placed block";
        EXPECT_GE(delta_e(tones[t], highlight), kMinMarkDelta) << "like the line highlight";
        for (std::size_t u = t + 1; u < tones.size(); ++u)
            EXPECT_GE(delta_e(tones[t], tones[u]), kMinToneDelta) << "like " << names[u];
    }
}

// A locked piece is the same sprite at half alpha over its well, so its face is halfway between
// stain and well whatever the colours; what can be chosen is where halfway lands. Over the light
// wood's pale wells every locked piece comes out paler than any free one, over the dark wood's
// walnut wells darker than any; greyer either way, and never like another stain: "the faded ones
// are locked" holds for every tone. (A padlock on the well says so too.)
TEST_P(SpriteContrast, AHalfTransparentPieceReadsAsLocked) {
    const bool pale_well = to_lab(tray).L > 50;
    double palest_free = 0, darkest_free = 100;
    for (const Colour& t : tones) {
        palest_free = std::max(palest_free, to_lab(t).L);
        darkest_free = std::min(darkest_free, to_lab(t).L);
    }
    for (std::size_t t = 0; t < tones.size(); ++t) {
        SCOPED_TRACE(names[t]);
        const Colour locked = mix(tray, tones[t], 0.5);
        if (pale_well)
            EXPECT_GE(to_lab(locked).L, palest_free + kMinLockedPaler);
        else
            EXPECT_LE(to_lab(locked).L, darkest_free - kMinLockedPaler);
        EXPECT_LE(chroma(locked), 0.7 * chroma(tones[t]));
        for (std::size_t u = 0; u < tones.size(); ++u)
            EXPECT_GE(delta_e(locked, tones[u]), kMinToneDelta) << "like a free " << names[u];
    }
}

INSTANTIATE_TEST_SUITE_P(BothWoods, SpriteContrast, ::testing::Values("", "_dark"),
                         [](const auto& info) { return info.param.empty() ? "light" : "dark"; });

// Every sprite the dark wood draws from its own set has a twin shipped, of the same size, so
// nothing the scene lays out moves or stretches when the wood changes.
TEST(DarkWood, EveryTwinIsShippedAtItsSpritesSize) {
    ASSERT_NE(IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG, 0) << IMG_GetError();
    for (std::string_view name : tess::DarkWoodSprites()) {
        SCOPED_TRACE(std::string(name));
        const Sprite light = LoadSprite(std::string(name));
        const Sprite dark = LoadSprite(std::string(name) + "_dark");
        EXPECT_GT(light.w, 0);
        EXPECT_EQ(dark.w, light.w);
        EXPECT_EQ(dark.h, light.h);
        EXPECT_NE(dark.rgba, light.rgba) << "a twin that is the same picture";
    }
}

}  // namespace
