// The scene drawn offscreen, checked pixel by pixel, with both drawing backends where available.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "host/sdl/desktop.h"

namespace {

namespace fs = std::filesystem;

struct Rgb {
    int r, g, b;
};

::testing::AssertionResult near(Rgb got, Rgb want, int tolerance = 3) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << got.r << "," << got.g << "," << got.b << ") want (" << want.r << ","
           << want.g << "," << want.b << ")";
}

Rgb at(const eng::Image& img, int x, int y) {
    const std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
    return {p[0], p[1], p[2]};
}

bool inked(Rgb c) {
    return c.r > 100;
}  // white or red text over the black backdrop

constexpr Rgb kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255},
    kWhite{255, 255, 255}, kBars{28, 20, 14};

int ink_count(const eng::Image& img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            n += inked(at(img, x, y));
    return n;
}

constexpr const char* kLatinFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kHangulFace = "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf";

std::string choice_name(const ::testing::TestParamInfo<eng::RendererChoice>& info) {
    return info.param == eng::RendererChoice::software ? "Software" : "Accelerated";
}

// A 720x1280 viewport where one canvas unit is one pixel: canvas (x, y) is pixel
// (360 + x, 640 - y). A black backdrop covers it.
class Render : public ::testing::TestWithParam<eng::RendererChoice> {
  protected:
    void SetUp() override { open(720, 1280); }

    void open(int w, int h, std::string sprite_variant = {}) {
        desktop.reset();
        eng::DesktopOptions opt;
        opt.sprite_variant = std::move(sprite_variant);
        opt.offscreen = true;
        opt.width = w;
        opt.height = h;
        opt.audio = false;
        opt.renderer = GetParam();
        opt.asset_dir = assets.string();
        opt.fonts = fonts;
        std::string error;
        eng::LogCapture quiet;  // "no accelerated renderer" is expected on bare machines
        desktop = eng::Desktop::create(engine, opt, error);
        ASSERT_TRUE(desktop) << error;
        if (GetParam() == eng::RendererChoice::accelerated && desktop->software())
            GTEST_SKIP() << "no accelerated renderer here";
    }

    void TearDown() override {
        desktop.reset();
        std::error_code ec;
        fs::remove_all(assets, ec);
    }

    eng::Node& backdrop() {
        eng::Node& n = engine.scene().create("backdrop");
        n.size = {720, 1280};
        n.image = eng::ImagePart{{0, 0, 0, 1}, 0, false};
        return n;
    }

    eng::Node& box(const char* name, eng::Vec2 pos, eng::Vec2 size, eng::Color c,
                   eng::Node* parent = nullptr) {
        eng::Node& n = engine.scene().create(name, parent);
        n.anchored_position = {pos.x, pos.y, 0};
        n.size = size;
        n.image = eng::ImagePart{c, 0, true};
        return n;
    }

    eng::Image frame() {
        eng::Image img;
        EXPECT_TRUE(desktop->capture(img));
        return img;
    }

    eng::Engine engine;
    std::unique_ptr<eng::Desktop> desktop;
    fs::path assets = fs::temp_directory_path() / folder_name();
    eng::FontTable fonts = {{.id = 0, .label = "Latin", .files = {kLatinFace}},
                            {.id = 1, .label = "Hangul", .files = {kHangulFace}}};

    // Parameterised test names hold a '/', which would make a nested folder.
    static std::string folder_name() {
        std::string name = std::string("tess_sdl_") + std::to_string(getpid()) + "_" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '_';
        return name;
    }
};

// Nobody sees an empty window while the renderer starts and the sprites load: it shows with
// its first frame.
TEST_P(Render, TheWindowShowsWithItsFirstFrame) {
    SDL_Window* window = SDL_GetWindowFromID(desktop->window_id());
    ASSERT_NE(window, nullptr);
    backdrop();
    desktop->load_sprites();
    desktop->pump_events();
    EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN);
    desktop->render();
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN);
    EXPECT_EQ(desktop->frames_drawn(), 1);
}

TEST_P(Render, SortOverrideDrawsAboveLaterSiblings) {
    backdrop();
    eng::Node& holder = engine.scene().create("holder");
    eng::Node& red = box("red", {0, 0}, {200, 200}, {1, 0, 0, 1}, &holder);
    box("green", {100, 0}, {200, 200}, {0, 1, 0, 1});  // later sibling, overlaps red's right half

    red.sorting = eng::SortOverride{true, 0};
    eng::Image img = frame();
    EXPECT_EQ(img.width, 720);
    EXPECT_EQ(img.height, 1280);
    EXPECT_TRUE(near(at(img, 410, 640), kRed));  // overlap
    EXPECT_TRUE(near(at(img, 300, 640), kRed));
    EXPECT_TRUE(near(at(img, 500, 640), kGreen));
    EXPECT_TRUE(near(at(img, 360, 500), kBlack));

    red.sorting->enabled = false;
    EXPECT_TRUE(near(at(frame(), 410, 640), kGreen));
}

TEST_P(Render, RotationTurnsCounterClockwiseAboutThePivot) {
    backdrop();
    // A 300x60 bar turned 30 degrees about its centre at canvas (0, 300) = pixel (360, 340).
    eng::Node& bar = box("bar", {0, 300}, {300, 60}, {0, 0, 1, 1});
    bar.rotation = 30;
    eng::Image img = frame();
    // Local (120, 0) lands at (+104, +60) in canvas units, i.e. up and to the right on screen.
    EXPECT_TRUE(near(at(img, 464, 280), kBlue));
    EXPECT_TRUE(near(at(img, 256, 400), kBlue));
    EXPECT_TRUE(near(at(img, 464, 400), kBlack));  // where a clockwise turn would have put it
    EXPECT_TRUE(near(at(img, 490, 340), kBlack));  // the unturned bar's right end

    // A pivot at the left edge swings the bar about that edge instead.
    bar.pivot = {0, 0.5f};
    bar.rotation = 90;
    img = frame();
    EXPECT_TRUE(near(at(img, 360, 340 - 250), kBlue));
    EXPECT_TRUE(near(at(img, 360 + 100, 340), kBlack));
}

TEST_P(Render, SpriteTopLeftTexelDrawsTopLeft) {
    backdrop();
    eng::Image tex{2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}};
    eng::SpriteId quad = engine.sprites().add_pixels("quadrants", tex);
    ASSERT_NE(quad, 0);
    eng::Node& n = box("sprite", {-200, -300}, {200, 200}, {1, 1, 1, 1});  // centre (160, 940)
    n.image->sprite = quad;
    eng::Image img = frame();
    EXPECT_TRUE(near(at(img, 90, 870), kRed));
    EXPECT_TRUE(near(at(img, 230, 870), kGreen));
    EXPECT_TRUE(near(at(img, 90, 1010), kBlue));
    EXPECT_TRUE(near(at(img, 230, 1010), kWhite));

    // The tint multiplies the texture; a canvas group's alpha fades the whole subtree.
    n.image->color = {1, 0.5f, 0.5f, 1};
    EXPECT_TRUE(near(at(frame(), 230, 1010), Rgb{255, 128, 128}));
    eng::Node& group = engine.scene().create("group");
    group.group_alpha = 0.5f;
    n.set_parent(&group);
    EXPECT_TRUE(near(at(frame(), 230, 1010), Rgb{128, 64, 64}));
    group.group_alpha = 0.0f;
    EXPECT_TRUE(near(at(frame(), 230, 1010), kBlack));
}

// What lies under an opaque sprite covering the whole viewport is skipped; it must come back
// whole the moment the cover stops hiding it.
TEST_P(Render, WhatACoverHidesShowsAgainWhenItGoes) {
    backdrop();
    eng::SpriteId quad = engine.sprites().add_pixels(
        "quadrants", {2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}});
    ASSERT_NE(quad, 0);
    eng::Node& under = box("under", {-200, -300}, {200, 200}, {1, 1, 1, 1});  // centre (160, 940)
    under.image->sprite = quad;
    eng::Image blue{4, 4, {}};
    for (int i = 0; i < 16; ++i)
        blue.rgba.insert(blue.rgba.end(), {0, 0, 255, 255});
    eng::SpriteId plain = engine.sprites().add_pixels("plain", blue);
    ASSERT_NE(plain, 0);
    eng::Node& cover = box("cover", {0, 0}, {720, 1280}, {1, 1, 1, 1});
    cover.image->sprite = plain;

    struct Step {
        const char* what;
        std::function<void()> make;
        Rgb top_left, bottom_right;  // of the sprite underneath
    };
    const Step steps[] = {
        {"covered", [] {}, kBlue, kBlue},
        {"cover gone", [&] { cover.set_active(false); }, kRed, kWhite},
        {"covered again", [&] { cover.set_active(true); }, kBlue, kBlue},
        {"cover half faded", [&] { cover.image->color.a = 0.5f; }, Rgb{128, 0, 128},
         Rgb{128, 128, 255}},
        {"cover tinted but opaque",
         [&] {
             cover.image->color = {0, 0, 0.5f, 1};
         },
         Rgb{0, 0, 128}, Rgb{0, 0, 128}},
        {"cover smaller than the view",
         [&] {
             cover.size = {700, 1280};
         },
         Rgb{0, 0, 128}, Rgb{0, 0, 128}},
        {"cover moved off the sprite", [&] { cover.anchored_position.x = 500; }, kRed, kWhite},
    };
    for (const Step& s : steps) {
        s.make();
        eng::Image img = frame();
        EXPECT_TRUE(near(at(img, 90, 870), s.top_left)) << s.what;
        EXPECT_TRUE(near(at(img, 230, 1010), s.bottom_right)) << s.what;
    }

    // A cover with a see-through corner over the sprite hides nothing.
    cover.anchored_position.x = 0;
    cover.size = {720, 1280};
    cover.image->color = {1, 1, 1, 1};
    eng::SpriteId holed = engine.sprites().add_pixels(
        "holed", {2, 2, {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255}});
    ASSERT_NE(holed, 0);
    cover.image->sprite = holed;
    EXPECT_GT(at(frame(), 90, 870).r, 150);
}

// While covered, what lies under the cover is readied turn by turn (resampled, its texts
// rendered); when the cover goes it must draw exactly as it would have with nothing readied.
TEST_P(Render, WhatWasReadiedUnderACoverDrawsAsIfDrawnFresh) {
    backdrop();
    // Fine stripes, drawn much smaller than their texels: resampled from a coarser level.
    eng::Image stripes{64, 64, {}};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            stripes.rgba.insert(stripes.rgba.end(), {std::uint8_t(x % 3 ? 255 : 0),
                                                     std::uint8_t(y % 2 ? 255 : 40), 90, 255});
    eng::SpriteId striped = engine.sprites().add_pixels("stripes", stripes);
    ASSERT_NE(striped, 0);
    eng::Node& under = box("under", {-150, -250}, {23, 19}, {1, 1, 1, 1});
    under.image->sprite = striped;
    eng::Node& label = box("label", {0, 300}, {500, 120}, {1, 1, 1, 0});
    label.text = eng::TextPart{"Best 120", 64};
    eng::Image white{1, 1, {255, 255, 255, 255}};
    eng::Node& cover = box("cover", {0, 0}, {720, 1280}, {1, 1, 1, 1});
    cover.image->sprite = engine.sprites().add_pixels("cover", white);

    for (int turn = 0; turn < 3; ++turn)
        desktop->render_if_changed();
    // Changed after it was readied: the new text, not the readied one, must show.
    label.text->text = "Best 4567";
    under.size = {29, 17};
    for (int turn = 0; turn < 3; ++turn)
        desktop->render_if_changed();
    cover.set_active(false);
    ASSERT_TRUE(desktop->render_if_changed());
    eng::Image readied = frame();

    open(720, 1280);
    eng::Image fresh = frame();
    ASSERT_EQ(readied.width, fresh.width);
    ASSERT_EQ(readied.height, fresh.height);
    EXPECT_TRUE(readied.rgba == fresh.rgba);
    bool inked_text = false;  // the comparison means little without the text in it
    for (int y = 300; y < 380; ++y)
        for (int x = 110; x < 610; ++x)
            inked_text = inked_text || inked(at(fresh, x, y));
    EXPECT_TRUE(inked_text);
}

// A text the scene expects is made between frames: the frame that first shows it makes nothing
// (here its font file is gone by then) and draws what a fresh frame would.
TEST_P(Render, AnExpectedTextIsMadeAheadAndDrawsAsIfDrawnFresh) {
    const fs::path face = assets / "face.ttf";
    fs::create_directories(assets);
    fs::copy_file(kLatinFace, face);
    fonts = {{.id = 0, .label = "Latin", .files = {face.string()}}};
    open(720, 1280);
    backdrop();
    const eng::TextPart text{"Achievement unlocked: First move", 37};
    engine.scene().expect_text({.text = text, .box_width = 600});
    for (int turn = 0; turn < 3; ++turn)
        desktop->render_if_changed();

    fs::remove(face);
    eng::Node& label = engine.scene().create("label");
    label.size = {600, 100};
    label.anchored_position = {0, 300, 0};
    label.text = text;
    eng::LogCapture log;
    ASSERT_TRUE(desktop->render_if_changed());
    EXPECT_FALSE(log.has_warning("no font")) << "the frame opened a font";
    eng::Image ahead = frame();

    fs::copy_file(kLatinFace, face);
    open(720, 1280);
    eng::Image fresh = frame();
    EXPECT_GT(ink_count(fresh), 1000);
    ASSERT_EQ(ahead.width, fresh.width);
    ASSERT_EQ(ahead.height, fresh.height);
    EXPECT_TRUE(ahead.rgba == fresh.rgba);
}

TEST_P(Render, DrawsOnlyWhenSomethingVisibleChanged) {
    backdrop();
    eng::Node& n = box("box", {0, 0}, {100, 100}, {1, 0, 0, 1});
    eng::Node& hidden = box("hidden", {0, 200}, {100, 100}, {1, 0, 0, 0});
    const eng::SpriteId checks = engine.sprites().add_pixels(
        "checks", {2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}});
    EXPECT_TRUE(desktop->render_if_changed());
    EXPECT_FALSE(desktop->render_if_changed());
    EXPECT_EQ(desktop->frames_drawn(), 1);

    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"position", [&] { n.anchored_position.x += 1; }},
        {"colour", [&] { n.image->color.g = 0.5f; }},
        {"size", [&] { n.size.x = 120; }},
        {"pivot",
         [&] {
             n.pivot = {0, 0};
         }},
        {"rotation", [&] { n.rotation = 10; }},
        {"group alpha", [&] { n.group_alpha = 0.5f; }},
        {"sprite", [&] { n.image->sprite = checks; }},
        {"text",
         [&] {
             n.text = eng::TextPart{"7", 40};
         }},
        {"text content", [&] { n.text->text = "8"; }},
        {"button press",
         [&] {
             n.button = eng::ButtonPart{};
             n.button->pressed = true;
         }},
        {"deactivated", [&] { n.set_active(false); }},
        {"reactivated", [&] { n.set_active(true); }},
    };
    for (const Change& c : changes) {
        c.apply();
        EXPECT_TRUE(desktop->render_if_changed()) << c.what;
        EXPECT_FALSE(desktop->render_if_changed()) << c.what;
    }
    // Invisible things may change freely, and so may what comes out the same on screen: a
    // sprite without a picture draws its tint, as no sprite does.
    hidden.anchored_position.x += 50;
    EXPECT_FALSE(desktop->render_if_changed());
    n.image->sprite = 0;
    desktop->render_if_changed();
    const int drawn = desktop->frames_drawn();
    {
        eng::LogCapture quiet;  // the "solid" sprite has no file
        n.image->sprite = engine.sprites().id("solid");
        EXPECT_FALSE(desktop->render_if_changed());
    }
    EXPECT_EQ(desktop->frames_drawn(), drawn);
    EXPECT_EQ(drawn, 2 + static_cast<int>(std::size(changes)));
}

TEST_P(Render, PressedButtonDrawsDarkerAndPushedIn) {
    backdrop();
    // Off the canvas centre, so a squeeze about the wrong point would show.
    eng::Node& b = box("button", {100, 200}, {200, 100}, {1, 1, 1, 1});  // pixels 360..560
    box("icon", {0, 0}, {40, 40}, {0, 1, 0, 1}, &b);
    b.button = eng::ButtonPart{};
    eng::Image up = frame();
    b.button->pressed = true;
    eng::Image down = frame();
    EXPECT_TRUE(near(at(up, 400, 440), kWhite));
    EXPECT_TRUE(near(at(down, 400, 440), Rgb{217, 217, 217}));
    EXPECT_TRUE(near(at(down, 460, 440), Rgb{0, 217, 0}));  // the button's own child too
    // 6 % smaller about its own centre: the rim shows the backdrop, both sides alike.
    for (int x : {362, 557}) {
        EXPECT_TRUE(near(at(up, x, 440), kWhite)) << x;
        EXPECT_TRUE(near(at(down, x, 440), kBlack)) << x;
    }
    b.button->pressed = false;
    EXPECT_TRUE(near(at(frame(), 362, 440), kWhite)) << "released, it springs back";
}

// A popup's shade is an image without a sprite at 0.3 alpha: it dims what lies under it, with
// a sprite drawn before it or not.
TEST_P(Render, AnUntexturedShadeDimsWhatLiesUnderIt) {
    fs::create_directories(assets / "sprites");
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(s, nullptr);
    SDL_FillRect(s, nullptr, 0xFF00FF00u);
    ASSERT_EQ(IMG_SavePNG(s, (assets / "sprites" / "green.png").c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);
    backdrop().image->color = {1, 0, 0, 1};
    box("sprite", {-200, 0}, {100, 100}, {1, 1, 1, 1}).image->sprite = engine.sprites().id("green");
    desktop->load_sprites();
    box("shade", {0, 0}, {720, 600}, {0, 0, 0, 0.3f});
    eng::Image img = frame();
    EXPECT_TRUE(near(at(img, 600, 640), Rgb{179, 0, 0}));  // red under the shade
    EXPECT_TRUE(near(at(img, 160, 640), Rgb{0, 179, 0}));  // the sprite under it
    EXPECT_TRUE(near(at(img, 600, 100), kRed));            // above the shade
}

TEST_P(Render, TextIsAlignedInItsRect) {
    backdrop();
    eng::Node& label = engine.scene().create("label");
    label.size = {600, 100};  // pixels 60..660 across, 90..190 down
    label.anchored_position = {0, 500, 0};
    label.text = eng::TextPart{"SCORE", 60, {1, 1, 1, 1}, 0, eng::TextAlign::left};

    auto ink_columns = [&](const eng::Image& img, int x0, int x1) {
        int n = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = 90; y < 190; ++y)
                if (inked(at(img, x, y))) {
                    ++n;
                    break;
                }
        return n;
    };
    eng::Image left = frame();
    EXPECT_GT(ink_columns(left, 60, 360), 60);
    EXPECT_EQ(ink_columns(left, 400, 720), 0);
    EXPECT_EQ(ink_columns(left, 0, 58), 0);

    label.text->align = eng::TextAlign::right;
    eng::Image right = frame();
    EXPECT_EQ(ink_columns(right, 0, 320), 0);
    EXPECT_GT(ink_columns(right, 360, 660), 60);
    EXPECT_EQ(ink_columns(right, 662, 720), 0);

    // Vertically centred: ink both above and below the rect's middle row, none outside the rect.
    int above = 0, below = 0, outside = 0;
    for (int y = 60; y < 220; ++y)
        for (int x = 360; x < 660; ++x) {
            if (!inked(at(right, x, y))) continue;
            if (y < 90 || y >= 190) ++outside;
            (y < 140 ? above : below)++;
        }
    EXPECT_GT(above, 100);
    EXPECT_GT(below, 100);
    EXPECT_EQ(outside, 0);

    // Colour comes from the part; Korean text uses its own face.
    label.text->color = {1, 0, 0, 1};
    label.text->text = "안녕하세요";
    label.text->font = 1;
    eng::Image korean = frame();
    int red_ink = 0;
    for (int x = 360; x < 660; ++x)
        for (int y = 90; y < 190; ++y) {
            Rgb c = at(korean, x, y);
            if (c.r > 200 && c.g < 30) ++red_ink;
        }
    EXPECT_GT(red_ink, 500);
}

TEST_P(Render, TheFontTableDecidesEachTextsFace) {
    // Id 1 names a face that is not installed; 7 is not in the table at all.
    fonts = {{.id = 0, .label = "Latin", .files = {kLatinFace}},
             {.id = 1, .label = "missing", .files = {"/nonexistent/face.ttf"}}};
    open(720, 1280);
    backdrop();
    eng::Node& label = engine.scene().create("label");
    label.size = {600, 100};
    label.text = eng::TextPart{"SCORE", 60, {1, 1, 1, 1}, 0, eng::TextAlign::center};
    const int latin = ink_count(frame());
    EXPECT_GT(latin, 500);

    eng::LogCapture log;
    label.text->font = 1;
    EXPECT_EQ(ink_count(frame()), 0);
    label.text->text = "BEST";
    EXPECT_EQ(ink_count(frame()), 0);
    EXPECT_EQ(log.lines().size(), 1u) << "the missing face is reported once";
    EXPECT_TRUE(log.has_warning("no font for missing texts"));

    label.text->text = "SCORE";
    label.text->font = 7;
    EXPECT_EQ(ink_count(frame()), latin) << "an id the table leaves out uses the first face";

    // No table at all: nothing is drawn and that is said once.
    fonts.clear();
    open(720, 1280);
    backdrop();
    eng::Node& bare = engine.scene().create("bare");
    bare.size = {600, 100};
    bare.text = eng::TextPart{"SCORE", 60, {1, 1, 1, 1}, 0, eng::TextAlign::center};
    eng::LogCapture bare_log;
    EXPECT_EQ(ink_count(frame()), 0);
    EXPECT_EQ(ink_count(frame()), 0);
    EXPECT_EQ(bare_log.lines().size(), 1u);
    EXPECT_TRUE(bare_log.has_warning("no fonts"));
}

TEST_P(Render, LongTextWrapsInsideItsRect) {
    backdrop();
    eng::Node& label = engine.scene().create("label");
    label.size = {300, 400};  // pixels 210..510 across, 440..840 down
    label.text = eng::TextPart{"SCORE", 40, {1, 1, 1, 1}, 0, eng::TextAlign::center};

    struct Extent {
        int top = 10000, bottom = -1, left = 10000, right = -1;
    };
    auto ink = [&](const eng::Image& img) {
        Extent e;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (inked(at(img, x, y))) {
                    e.top = std::min(e.top, y);
                    e.bottom = std::max(e.bottom, y);
                    e.left = std::min(e.left, x);
                    e.right = std::max(e.right, x);
                }
        return e;
    };
    Extent one = ink(frame());
    int line = one.bottom - one.top;
    ASSERT_GT(line, 20);

    for (const char* text : {"drag the blocks onto the board", "GAME\nOVER"}) {
        label.text->text = text;
        Extent e = ink(frame());
        EXPECT_GT(e.bottom - e.top, 2 * line) << text;  // two lines or more
        EXPECT_GE(e.left, 210) << text;
        EXPECT_LE(e.right, 510) << text;
    }
}

TEST_P(Render, BarsSurroundALetterboxedViewport) {
    open(1280, 720);
    if (IsSkipped()) return;
    // Far larger than the viewport: it must still stay inside it.
    box("huge", {0, 0}, {4000, 4000}, {1, 0, 0, 1});
    eng::Image img;
    ASSERT_TRUE(desktop->capture(img, true));
    ASSERT_EQ(img.width, 1280);
    ASSERT_EQ(img.height, 720);
    EXPECT_TRUE(near(at(img, 10, 10), kBars, 0));
    EXPECT_TRUE(near(at(img, 436, 360), kBars, 0));
    EXPECT_TRUE(near(at(img, 437, 360), kRed, 0));
    EXPECT_TRUE(near(at(img, 841, 360), kRed, 0));
    EXPECT_TRUE(near(at(img, 842, 360), kBars, 0));
    EXPECT_TRUE(near(at(img, 1270, 700), kBars, 0));
}

// A window of another shape: the background goes on into the bars, mirrored at the viewport's
// edges, so what meets there matches. A background of four quarters, red and green over blue and
// white, shows which way each copy lies.
TEST_P(Render, TheBackgroundGoesOnIntoTheBarsOfTallAndWideWindows) {
    fs::create_directories(assets / "sprites");
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(s, nullptr);
    const Uint32 quarters[2][2] = {{0xFFFF0000u, 0xFF00FF00u}, {0xFF0000FFu, 0xFFFFFFFFu}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            SDL_Rect r{x * 4, y * 4, 4, 4};
            SDL_FillRect(s, &r, quarters[y][x]);
        }
    ASSERT_EQ(IMG_SavePNG(s, (assets / "sprites" / "quarters.png").c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);

    struct Window {
        int w, h;
        struct Probe {
            int x, y;
            Rgb want;
        };
        std::vector<Probe> probes;
    };
    const Window windows[] = {
        // Viewport 700x1244 at y 328, the background exactly as tall: mirrored above and below.
        {700, 1900, {{100, 10, kRed}, {600, 185, kGreen}, {100, 1890, kBlue}, {600, 1712, kWhite}}},
        // Viewport 394x700 at x 753, the background exactly as wide: mirrored left and right,
        // and again beyond that.
        {1900,
         700,
         {{740, 100, kRed},
          {740, 600, kBlue},
          {400, 100, kGreen},
          {10, 100, kRed},
          {1160, 100, kGreen},
          {1160, 600, kWhite},
          {1890, 600, kWhite}}},
    };
    // 720 x 1280 canvas units: exactly the viewport, in either window.
    box("bg", {0, 0}, {720, 1280}, {1, 1, 1, 1}).image->sprite = engine.sprites().id("quarters");
    for (const Window& win : windows) {
        SCOPED_TRACE(std::to_string(win.w) + "x" + std::to_string(win.h));
        open(win.w, win.h);
        if (IsSkipped()) return;
        desktop->load_sprites();
        eng::Image img;
        ASSERT_TRUE(desktop->capture(img, true));
        ASSERT_EQ(img.width, win.w);
        ASSERT_EQ(img.height, win.h);
        for (const auto& p : win.probes)
            EXPECT_TRUE(near(at(img, p.x, p.y), p.want, 8)) << "at " << p.x << ", " << p.y;
    }
}

TEST_P(Render, SpritesLoadFromPngAndMissingOnesDrawTheirTint) {
    fs::create_directories(assets / "sprites");
    auto write_png = [&](const char* name, Uint32 argb) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(s, nullptr);
        SDL_FillRect(s, nullptr, argb);
        ASSERT_EQ(IMG_SavePNG(s, (assets / "sprites" / name).c_str()), 0) << IMG_GetError();
        SDL_FreeSurface(s);
    };
    write_png("tile.png", 0xFF00FF00u);
    write_png("late.png", 0xFF0000FFu);
    {
        // A palette file: not the quick reader's, so SDL_image reads it.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 8, SDL_PIXELFORMAT_INDEX8);
        ASSERT_NE(s, nullptr);
        SDL_Color red{255, 0, 0, 255};
        SDL_SetPaletteColors(s->format->palette, &red, 0, 1);
        SDL_FillRect(s, nullptr, 0);
        ASSERT_EQ(IMG_SavePNG(s, (assets / "sprites" / "pal.png").c_str()), 0) << IMG_GetError();
        SDL_FreeSurface(s);
    }

    backdrop();
    box("tile", {-200, 0}, {100, 100}, {1, 1, 1, 1}).image->sprite = engine.sprites().id("tile");
    box("gone", {0, 0}, {100, 100}, {1, 1, 0, 1}).image->sprite = engine.sprites().id("gone");
    box("pal", {0, 300}, {100, 100}, {1, 1, 1, 1}).image->sprite = engine.sprites().id("pal");
    eng::LogCapture log;
    desktop->load_sprites();
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.has_warning("sprite 'gone'"));

    // Registered after load_sprites: loaded on first draw.
    box("late", {200, 0}, {100, 100}, {1, 1, 1, 1}).image->sprite = engine.sprites().id("late");
    eng::Image img = frame();
    EXPECT_TRUE(near(at(img, 160, 640), kGreen));
    EXPECT_TRUE(near(at(img, 360, 640), Rgb{255, 255, 0}));
    EXPECT_TRUE(near(at(img, 560, 640), kBlue));
    EXPECT_TRUE(near(at(img, 360, 340), kRed));
    frame();
    EXPECT_EQ(log.lines().size(), 1u);  // the missing file is reported once
}

// A file that is missing at the load and appears later (the page fetches the dark wood after the
// first frame) is drawn once the renderer is told, and the idle loop sees the change.
TEST_P(Render, ASpriteFileThatArrivesLaterIsDrawnWhenTold) {
    fs::create_directories(assets / "sprites");
    backdrop();
    box("plank", {-200, 0}, {100, 100}, {1, 1, 1, 1}).image->sprite =
        engine.sprites().id("plank_dark");
    {
        eng::LogCapture log;
        desktop->load_sprites();
        EXPECT_TRUE(near(at(frame(), 160, 640), kWhite)) << "its tint, for now";
    }
    SDL_Surface* file = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(file, nullptr);
    SDL_FillRect(file, nullptr, 0xFF0000FFu);
    ASSERT_EQ(IMG_SavePNG(file, (assets / "sprites" / "plank_dark.png").c_str()), 0);
    SDL_FreeSurface(file);
    EXPECT_FALSE(desktop->render_if_changed()) << "not looked for again unasked";
    eng::Desktop::sprite_files_arrived();
    EXPECT_TRUE(desktop->render_if_changed());
    EXPECT_TRUE(near(at(frame(), 160, 640), kBlue));
    // Told again with nothing new: what has its picture keeps it, and nothing is logged.
    eng::LogCapture quiet;
    eng::Desktop::sprite_files_arrived();
    EXPECT_TRUE(near(at(frame(), 160, 640), kBlue));
    EXPECT_TRUE(quiet.lines().empty());
}

// Only opaque pixels drawn at full alpha hide what is under them: a frame must show the same
// through a sprite's holes and under a half-transparent one as drawing every layer in full.
TEST_P(Render, LayersShowThroughHolesAndUnderHalfTransparentSprites) {
    auto picture = [](std::uint8_t r, std::uint8_t g, std::uint8_t b, bool holed) {
        eng::Image img{8, 8, {}};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool hole = holed && x >= 2 && x < 6 && y >= 2 && y < 6;
                img.rgba.insert(img.rgba.end(),
                                {r, g, b, static_cast<std::uint8_t>(hole ? 0 : 255)});
            }
        return img;
    };
    backdrop().image->color = {1, 0, 0, 1};
    box("glass", {0, 0}, {300, 300}, {1, 1, 1, 0.5f}).image->sprite =
        engine.sprites().add_pixels("green", picture(0, 255, 0, false));
    box("ring", {0, 0}, {200, 200}, {1, 1, 1, 1}).image->sprite =
        engine.sprites().add_pixels("ring", picture(0, 0, 255, true));
    box("veil", {-80, 0}, {30, 100}, {1, 1, 1, 0.5f}).image->sprite =
        engine.sprites().add_pixels("white", picture(255, 255, 255, false));
    box("dim", {120, 0}, {40, 40}, {0.5f, 0.5f, 0.5f, 1}).image->sprite =
        engine.sprites().add_pixels("yellow", picture(255, 255, 0, false));
    desktop->load_sprites();
    for (int pass = 0; pass < 2; ++pass) {  // drawn whole, then redrawn from the damage
        eng::Image img = frame();
        const Rgb glass_over_red{127, 128, 0};
        EXPECT_TRUE(near(at(img, 360, 640), glass_over_red)) << "through the ring's hole";
        EXPECT_TRUE(near(at(img, 230, 640), glass_over_red)) << "beside the ring";
        EXPECT_TRUE(near(at(img, 280, 640), Rgb{128, 128, 255})) << "the veil over the ring";
        EXPECT_TRUE(near(at(img, 450, 640), kBlue)) << "the ring";
        EXPECT_TRUE(near(at(img, 480, 640), Rgb{128, 128, 0})) << "the dimmed sprite";
        engine.scene().find("dim")->anchored_position.y = 1;
        desktop->render_if_changed();
    }
}

TEST_P(Render, PixelsGivenAtRunTimeReachTheScreen) {
    fs::create_directories(assets / "sprites");
    SDL_Surface* file = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(file, nullptr);
    SDL_FillRect(file, nullptr, 0xFF00FF00u);
    ASSERT_EQ(IMG_SavePNG(file, (assets / "sprites" / "poster.png").c_str()), 0);
    SDL_FreeSurface(file);
    auto solid = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        eng::Image img{4, 4, {}};
        for (int i = 0; i < 16; ++i)
            img.rgba.insert(img.rgba.end(), {r, g, b, 255});
        return img;
    };

    backdrop();
    eng::Node& poster = box("poster", {-200, 0}, {100, 100}, {1, 1, 1, 1});
    poster.image->sprite = engine.sprites().id("poster");
    eng::LogCapture log;
    desktop->load_sprites();
    EXPECT_TRUE(near(at(frame(), 160, 640), kGreen)) << "from its file";

    // A picture arrives: same sprite, new pixels, and the idle loop sees something to draw.
    EXPECT_FALSE(desktop->render_if_changed());
    EXPECT_EQ(engine.sprites().add_pixels("poster", solid(255, 0, 0)), poster.image->sprite);
    EXPECT_TRUE(desktop->render_if_changed());
    EXPECT_TRUE(near(at(frame(), 160, 640), kRed));

    // A sprite that only ever had pixels: no file is looked for, now or at the next load.
    eng::Node& icon = box("icon", {200, 0}, {100, 100}, {1, 1, 1, 1});
    icon.image->sprite = engine.sprites().add_pixels("downloaded_icon", solid(0, 0, 255));
    desktop->load_sprites();
    eng::Image img = frame();
    EXPECT_TRUE(near(at(img, 560, 640), kBlue));

    // Replaced again, and a bad picture refused: the last good pixels stay.
    engine.sprites().add_pixels("downloaded_icon", solid(255, 255, 255));
    EXPECT_EQ(engine.sprites().add_pixels("downloaded_icon", eng::Image{4, 4, {1, 2, 3}}), 0);
    img = frame();
    EXPECT_TRUE(near(at(img, 560, 640), kWhite));
    EXPECT_TRUE(near(at(img, 160, 640), kRed));
    ASSERT_EQ(log.lines().size(), 1u) << "only the refusal is reported";
    EXPECT_TRUE(log.has_warning("downloaded_icon"));
}

// A second set of art: every image of a sprite draws the other's picture, from its file, and
// the idle loop sees the change.
TEST_P(Render, ASpriteShownAsAnotherDrawsItsPictureEverywhere) {
    fs::create_directories(assets / "sprites");
    for (const auto& [name, argb] : {std::pair{"wood", 0xFF00FF00u}, {"wood_dark", 0xFF0000FFu}}) {
        SDL_Surface* file = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(file, nullptr);
        SDL_FillRect(file, nullptr, argb);
        ASSERT_EQ(IMG_SavePNG(file, (assets / "sprites" / (std::string(name) + ".png")).c_str()),
                  0);
        SDL_FreeSurface(file);
    }
    backdrop();
    const eng::SpriteId wood = engine.sprites().id("wood");
    const eng::SpriteId dark = engine.sprites().id("wood_dark");
    for (float x : {-200.0f, 200.0f})
        box("plank", {x, 0}, {100, 100}, {1, 1, 1, 1}).image->sprite = wood;
    desktop->load_sprites();
    EXPECT_TRUE(near(at(frame(), 160, 640), kGreen));
    EXPECT_FALSE(desktop->render_if_changed());

    engine.sprites().show_as(wood, dark);
    EXPECT_TRUE(desktop->render_if_changed());
    eng::Image img = frame();
    EXPECT_TRUE(near(at(img, 160, 640), kBlue));
    EXPECT_TRUE(near(at(img, 560, 640), kBlue));

    engine.sprites().show_as(wood, wood);
    EXPECT_TRUE(desktop->render_if_changed());
    EXPECT_TRUE(near(at(frame(), 560, 640), kGreen));
}

// A sprite lettered in the player's language draws from its own file, where it has one, loaded
// on the spot or ahead; every other sprite draws from its file as before.
TEST_P(Render, ASpritesVariantDrawsInItsPlaceWhereThereIsOne) {
    fs::create_directories(assets / "sprites");
    for (const auto& [file, argb] :
         {std::pair{"sign", 0xFF00FF00u}, {"sign.ko", 0xFF0000FFu}, {"plank", 0xFFFF0000u}}) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(s, nullptr);
        SDL_FillRect(s, nullptr, argb);
        ASSERT_EQ(IMG_SavePNG(s, (assets / "sprites" / (std::string(file) + ".png")).c_str()), 0);
        SDL_FreeSurface(s);
    }
    const eng::SpriteId sign = engine.sprites().id("sign");
    const eng::SpriteId plank = engine.sprites().id("plank");
    const auto draw = [&] {
        backdrop();
        box("sign", {-200, 0}, {100, 100}, {1, 1, 1, 1}).image->sprite = sign;
        box("plank", {200, 0}, {100, 100}, {1, 1, 1, 1}).image->sprite = plank;
    };
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "decoded ahead" : "loaded on the spot");
        for (const auto& [variant, want] : {std::pair{std::string(), kGreen}, {"ko", kBlue}}) {
            open(720, 1280, variant);
            draw();
            if (ahead) {
                auto prefetch =
                    eng::SpritePrefetch::start(engine.sprites(), assets.string(), variant);
                desktop->load_sprites(prefetch.get());
            } else {
                desktop->load_sprites();
            }
            const eng::Image img = frame();
            EXPECT_TRUE(near(at(img, 160, 640), want)) << variant;
            EXPECT_TRUE(near(at(img, 560, 640), kRed)) << "no variant: its own file";
        }
    }
}

// Sprites decoded ahead on worker threads arrive whole whenever the decoding ends: before the
// renderer takes them, while it does, or not at all (a file SDL_image alone can read, a missing
// or damaged one), and the frame is the one loading them on the spot gives.
TEST_P(Render, PrefetchedSpritesMatchSpritesLoadedOnTheSpot) {
    fs::create_directories(assets / "sprites");
    std::vector<eng::SpriteId> ids;
    for (int i = 0; i < 24; ++i) {
        std::string name = "s" + std::to_string(i);
        ids.push_back(engine.sprites().id(name));
        SDL_Surface* s =
            SDL_CreateRGBSurfaceWithFormat(0, 20 + i, 30, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(s, nullptr);
        SDL_FillRect(s, nullptr,
                     0xFF000000u | (static_cast<Uint32>(i * 40 % 256) << 16) |
                         static_cast<Uint32>(i * 90 % 256) << 8 | (255 - i * 10));
        SDL_Rect hole{2, 2, 5, 5};
        SDL_FillRect(s, &hole, 0x80FFFFFFu);  // some alpha to premultiply
        ASSERT_EQ(IMG_SavePNG(s, (assets / "sprites" / (name + ".png")).c_str()), 0);
        SDL_FreeSurface(s);
    }
    std::ofstream(assets / "sprites" / "s5.png", std::ios::binary) << "not a png";
    fs::remove(assets / "sprites" / "s9.png");

    backdrop();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        eng::Node& n = box(
            "sprite",
            {-300.0f + 120 * static_cast<float>(i % 6), 400.0f - 150 * static_cast<float>(i / 6)},
            {60 + static_cast<float>(i), 90}, {1, 1, 1, 1});
        n.image->sprite = ids[i];
    }
    eng::LogCapture log;
    desktop->load_sprites();
    const eng::Image want = frame();
    EXPECT_EQ(log.lines().size(), 2u);

    for (bool decoded_first : {true, false}) {
        open(720, 1280);
        eng::LogCapture again;
        auto prefetch = eng::SpritePrefetch::start(engine.sprites(), assets.string());
        if (decoded_first) prefetch->wait();
        desktop->load_sprites(prefetch.get());
        prefetch.reset();
        eng::Image got = frame();
        EXPECT_TRUE(got.rgba == want.rgba) << (decoded_first ? "decoded first" : "while loading");
        EXPECT_EQ(again.count("sprite 's5'"), 1) << decoded_first;
        EXPECT_EQ(again.count("sprite 's9'"), 1) << decoded_first;
    }
}

TEST_P(Render, ScreenshotIsThePngOfTheFrame) {
    backdrop();
    box("red", {-100, 0}, {100, 100}, {1, 0, 0, 1});
    fs::create_directories(assets);
    std::string path = (assets / "shot.png").string();
    ASSERT_TRUE(desktop->save_screenshot(path));
    SDL_Surface* loaded = IMG_Load(path.c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->w, 720);
    EXPECT_EQ(rgba->h, 1280);
    auto px = [&](int x, int y) {
        const auto* p = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
        return Rgb{p[0], p[1], p[2]};
    };
    EXPECT_TRUE(near(px(260, 640), kRed, 0));
    EXPECT_TRUE(near(px(460, 640), kBlack, 0));
    SDL_FreeSurface(rgba);

    eng::LogCapture log;
    EXPECT_FALSE(desktop->save_screenshot((assets / "no" / "such" / "dir.png").string()));
    EXPECT_TRUE(log.has_warning("screenshot"));
}

INSTANTIATE_TEST_SUITE_P(Backends, Render,
                         ::testing::Values(eng::RendererChoice::software,
                                           eng::RendererChoice::accelerated),
                         choice_name);

}  // namespace
