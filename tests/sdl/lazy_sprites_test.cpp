// Sprites loaded as the window run loads them (the first frame's only, the rest on first draw or
// on worker threads) draw the same frames as sprites all loaded before the first frame.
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

enum class Loading { all_first, lazily };

// A hash of every frame from the first one through the intro, the home screen and a few moves.
std::vector<std::size_t> Frames(Loading loading) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    eng::set_log_quiet(true);
    eng::Engine engine;
    engine.random().seed(5);
    tess::SceneHandles h =
        tess::BuildScene(engine, tess::SceneOptions{.intro = true, .synthesize_sounds = false});
    std::unique_ptr<eng::SpritePrefetch> prefetch =
        loading == Loading::lazily ? eng::SpritePrefetch::start_first_frame(engine, TESS_ASSET_DIR)
                                   : eng::SpritePrefetch::start(engine.sprites(), TESS_ASSET_DIR);
    eng::DesktopOptions opt{
        .offscreen = true, .asset_dir = TESS_ASSET_DIR, .fonts = tess::GameFonts(), .audio = false};
    std::string error;
    auto desktop = eng::Desktop::create(engine, opt, error);
    EXPECT_TRUE(desktop) << error;
    if (!desktop) return {};
    desktop->on_viewport_changed = [](int, int) {
        if (tess::GamePlay::instance) tess::GamePlay::instance->FitCanvasToScreen();
    };
    if (loading == Loading::lazily)
        desktop->load_first_sprites(prefetch.get());
    else
        desktop->load_sprites(prefetch.get());
    prefetch.reset();
    engine.step(0);
    std::vector<std::size_t> frames;
    auto shot = [&] {
        eng::Image img;
        EXPECT_TRUE(desktop->capture(img));
        frames.push_back(std::hash<std::string_view>{}(
            std::string_view(reinterpret_cast<const char*>(img.rgba.data()), img.rgba.size())));
        desktop->render_if_changed();  // the turn's own work: what the background finished
    };
    shot();
    if (loading == Loading::lazily) desktop->load_rest_in_background();
    // At once, what the intro hides: drawn while the workers are still at it.
    eng::Node* intro = engine.scene().find("Intro");
    EXPECT_TRUE(intro);
    if (intro) intro->set_active(false);
    shot();
    if (intro) intro->set_active(true);
    for (int i = 0; i < 300; ++i) {
        engine.step(1.0 / 60);
        if (i % 5 == 0) shot();
    }
    tess::Autoplayer bot(engine, h);
    bot.StartGame();
    bot.WaitUntilReady();
    for (int move = 0; move < 3; ++move) {
        if (auto m = bot.Choose()) bot.Perform(*m);
        bot.WaitUntilReady();
        shot();
    }
    eng::set_log_quiet(false);
    return frames;
}

TEST(LazySprites, DrawTheFramesSpritesLoadedUpFrontDraw) {
    const std::vector<std::size_t> up_front = Frames(Loading::all_first);
    const std::vector<std::size_t> lazy = Frames(Loading::lazily);
    ASSERT_EQ(up_front.size(), lazy.size());
    ASSERT_GT(up_front.size(), 60u);
    for (std::size_t i = 0; i < up_front.size(); ++i)
        EXPECT_EQ(up_front[i], lazy[i]) << "frame " << i;
}

}  // namespace
