// Sprites made from pixels at run time: what the registry keeps, what it refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/log.h"

namespace {

// Fills all four channels, alpha included, with the same value. The cast comes first so that the
// whole product is computed as size_t; a 2 by 3 picture gets 24 bytes.
eng::Image Solid(int w, int h, std::uint8_t shade) {
    return {w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4, shade)};
}

TEST(SpritePixels, KeepTheirNameAndIdAndCountEveryChange) {
    eng::SpriteRegistry sprites;
    const eng::SpriteId named = sprites.id("poster");  // named by the scene before any picture
    EXPECT_EQ(sprites.pixels(named), nullptr) << "a file sprite until pixels arrive";
    EXPECT_EQ(sprites.pixels_version(named), 0u);

    // Pixels that arrive later must attach to the id already handed out, or nodes holding that id
    // would never show them.
    EXPECT_EQ(sprites.add_pixels("poster", Solid(2, 3, 10)), named);
    ASSERT_NE(sprites.pixels(named), nullptr);
    EXPECT_EQ(sprites.pixels(named)->height, 3);
    EXPECT_EQ(sprites.pixels_version(named), 1u);

    const eng::SpriteId fresh = sprites.add_pixels("cross_icon", Solid(4, 4, 20));
    EXPECT_EQ(sprites.find("cross_icon"), fresh);
    EXPECT_EQ(sprites.add_pixels("poster", Solid(1, 1, 30)), named);
    EXPECT_EQ(sprites.pixels(named)->rgba[0], 30);
    EXPECT_EQ(sprites.pixels_version(named), 2u);
    EXPECT_EQ(sprites.pixels_version(fresh), 1u);
    // The generation counts changes across all sprites, while a version counts those of one: two
    // for "poster" and one for "cross_icon" make 3.
    EXPECT_EQ(sprites.pixels_generation(), 3u);
}

TEST(SpritePixels, BadPicturesAreRefusedAndTheOldOneStays) {
    constexpr int kMax = eng::SpriteRegistry::kMaxPixelSide;
    struct Case {
        const char* what;
        std::string name;
        eng::Image image;
    };
    // Each case breaks one thing. A 2 by 2 picture needs 16 bytes, so 15 and 17 miss on either
    // side, and the too wide one has the right byte count so that only its side is wrong. 65536 *
    // 65536 * 4 is 2^34, which wraps to 0 in 32 bits and would then match the empty pixel vector.
    const Case cases[] = {
        {"no name", "", Solid(2, 2, 1)},
        {"no width", "poster", {0, 2, {}}},
        {"negative height", "poster", {2, -2, {}}},
        {"too few bytes", "poster", {2, 2, std::vector<std::uint8_t>(15)}},
        {"too many bytes", "poster", {2, 2, std::vector<std::uint8_t>(17)}},
        {"wider than a texture",
         "poster",
         {kMax + 1, 1, std::vector<std::uint8_t>((kMax + 1) * 4)}},
        {"sizes whose product overflows", "poster", {65536, 65536, {}}},
    };
    eng::SpriteRegistry sprites;
    const eng::SpriteId poster = sprites.add_pixels("poster", Solid(2, 2, 7));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so a warning from an earlier one cannot satisfy the check.
        eng::LogCapture log;
        EXPECT_EQ(sprites.add_pixels(c.name, c.image), 0);
        EXPECT_TRUE(log.has_warning("refusing"));
        EXPECT_EQ(sprites.pixels(poster)->rgba[0], 7);
        EXPECT_EQ(sprites.pixels_version(poster), 1u);
        EXPECT_EQ(sprites.pixels_generation(), 1u);
    }
    // Only "poster" was added, so the count already stands at 1 before the first sprite.
    EXPECT_EQ(sprites.count(), 2) << "a refused picture names no new sprite";
}

// A second set of art: a sprite drawn with another's picture, and back.
TEST(SpriteShownAs, DrawsTheOtherUntilToldOtherwiseAndIgnoresUnknownIds) {
    eng::SpriteRegistry sprites;
    const eng::SpriteId board = sprites.id("board");
    const eng::SpriteId dark = sprites.id("board_dark");
    EXPECT_EQ(sprites.shown(board), board);
    EXPECT_EQ(sprites.shown(0), 0) << "no sprite stays no sprite";

    sprites.show_as(board, dark);
    EXPECT_EQ(sprites.shown(board), dark);
    EXPECT_EQ(sprites.shown(dark), dark) << "only the one asked for changes";
    EXPECT_EQ(sprites.pixels_generation(), 1u) << "a frame drawn before is out of date";
    sprites.show_as(board, dark);
    EXPECT_EQ(sprites.pixels_generation(), 1u) << "no change, nothing to redraw";

    // Unknown ids are ignored on either side of the call: the earlier replacement stays and the
    // generation does not move.
    for (eng::SpriteId bad : {-1, 99})
        sprites.show_as(board, bad);
    sprites.show_as(99, dark);
    EXPECT_EQ(sprites.shown(board), dark);
    EXPECT_EQ(sprites.shown(99), 99);

    sprites.show_as(board, board);
    EXPECT_EQ(sprites.shown(board), board);
    sprites.show_as(board, dark);
    // Showing a sprite as 0 puts its own picture back, just as showing it as itself does.
    sprites.show_as(board, 0);
    EXPECT_EQ(sprites.shown(board), board);
    // Four calls changed something: to dark, back to itself, to dark again, and back through 0.
    // The repeated call and the three with unknown ids add nothing.
    EXPECT_EQ(sprites.pixels_generation(), 4u);
}

}  // namespace
