// Frames drawn only where they changed, over the frame before, come out pixel for pixel as the
// same frames drawn whole: through the intro, the home screen's wiggling buttons, moves with
// their clears and flying blocks, and a piece dragged over the board; in the game's shape and in
// a window that letterboxes it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_settings.h"
#include "bot/autoplay.h"
#include "engine/log.h"
#include "game/build/scene_designer.h"
#include "game/play/game_play.h"
#include "host/sdl/desktop.h"

namespace {

struct Sequence {
    std::vector<std::size_t> frames;  // a hash of each frame's RGB
    int drawn = 0;  // frames the desktop drew (a partial frame counts; an unchanged one not)
};

struct Window {
    int width, height;
    eng::RendererChoice renderer;
};

Sequence Frames(bool damage_only, const Window& window, bool& software) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    eng::set_log_quiet(true);
    Sequence run;
    eng::Engine engine;
    engine.random().seed(9);
    eng::DesktopOptions opt{.offscreen = true,
                            .width = window.width,
                            .height = window.height,
                            .asset_dir = TESS_ASSET_DIR,
                            .fonts = tess::GameFonts(),
                            .renderer = window.renderer,
                            .audio = false,
                            .redraw_damage_only = damage_only};
    std::string error;
    auto desktop = eng::Desktop::create(engine, opt, error);
    EXPECT_TRUE(desktop) << error;
    if (!desktop) return run;
    software = desktop->software();
    desktop->on_viewport_changed = [](int, int) {
        if (tess::GamePlay::instance) tess::GamePlay::instance->FitCanvasToScreen();
    };
    tess::SceneHandles h =
        tess::BuildScene(engine, tess::SceneOptions{.intro = true, .synthesize_sounds = false});
    desktop->load_sprites();
    engine.step(0);
    desktop->render();
    int count = 0;
    auto frame = [&](int steps = 1) {
        for (int i = 0; i < steps; ++i) {
            engine.step(1.0 / 60);
            // Every frame is drawn; every third is read back (what a damaged frame gets wrong
            // stays wrong on the screen until something draws there again).
            if (++count % 3 != 0) {
                desktop->render_if_changed();
                continue;
            }
            eng::Image img;
            EXPECT_TRUE(desktop->capture(img, /*whole_window=*/true));
            run.frames.push_back(std::hash<std::string_view>{}(
                std::string_view(reinterpret_cast<const char*>(img.rgba.data()), img.rgba.size())));
        }
    };
    frame(600);  // the intro, then the home screen wiggling its buttons
    tess::Autoplayer bot(engine, h);
    bot.StartGame();
    frame(90);
    bot.WaitUntilReady();
    for (int move = 0; move < 6; ++move) {
        auto m = bot.Choose();
        if (!m) break;
        bot.Perform(*m);
        frame(45);  // the clear's flying blocks, the new deal sliding in
        bot.WaitUntilReady();
    }
    if (auto m = bot.Choose(); m && bot.Hold(*m)) {
        // Held and carried about over the board, then let go where it came from.
        const eng::Vec2 at = engine.scene().world_to_screen(
            h.gamePlay->TrayContainer()->child(m->slot)->world_position().xy());
        for (int i = 0; i < 30; ++i) {
            engine.input().pointer_move({at.x + 7.0f * (i % 9), at.y - 23.0f * (i % 13)});
            frame();
        }
        engine.input().pointer_up(at);
        frame(30);
    }
    run.drawn = desktop->frames_drawn();
    eng::set_log_quiet(false);
    return run;
}

class DamageFrames : public ::testing::TestWithParam<Window> {};

TEST_P(DamageFrames, EqualTheWholeRedrawPixelForPixel) {
    const Window window = GetParam();
    bool software = false;
    if (window.renderer == eng::RendererChoice::accelerated) {
        eng::LogCapture quiet;  // "no accelerated renderer" on bare machines
        eng::Engine engine;
        std::string error;
        auto probe = eng::Desktop::create(
            engine,
            {.offscreen = true, .asset_dir = "", .renderer = window.renderer, .audio = false},
            error);
        if (!probe || probe->software()) GTEST_SKIP() << "no accelerated renderer here";
    }
    const Sequence whole = Frames(false, window, software);
    const Sequence damaged = Frames(true, window, software);
    ASSERT_EQ(whole.frames.size(), damaged.frames.size());
    ASSERT_GT(whole.frames.size(), 250u);
    int wrong = 0;
    for (std::size_t i = 0; i < whole.frames.size() && wrong < 5; ++i)
        if (whole.frames[i] != damaged.frames[i]) {
            ++wrong;
            ADD_FAILURE() << "frame " << i << " differs";
        }
    // Frames where nothing that shows changed are not drawn at all.
    EXPECT_LT(damaged.drawn, whole.drawn);
}

INSTANTIATE_TEST_SUITE_P(Windows, DamageFrames,
                         ::testing::Values(Window{720, 1280, eng::RendererChoice::software},
                                           Window{900, 1200, eng::RendererChoice::software},
                                           Window{720, 1280, eng::RendererChoice::accelerated}));

}  // namespace
