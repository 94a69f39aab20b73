// The real game scene through the desktop backend, offscreen: what a broken renderer or a broken
// sound path would get wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "app/game_settings.h"
#include "bot/autoplay.h"
#include "engine/log.h"
#include "game/build/scene_designer.h"
#include "game/play/game_play.h"
#include "game/rules/block.h"
#include "host/sdl/desktop.h"

namespace {

// Plays the real scene on an offscreen desktop and checks the result from outside, through
// captured pixels, drawing order and the clips handed to the audio output. The fixture builds
// engine, desktop and scene in that order, and the frame test then lets a bot fill part of the
// board before it compares a picture taken before a piece is held with one taken while it is. The
// sound fixture reuses the same setup with one flag turned on, and puts a recording output in
// front of the mixer.
struct Rgb {
    int r, g, b;
};

// Cuts the position down to whole pixels and reads a row-major buffer of four bytes per pixel, so
// px must lie inside the image. In a 720 wide image (10.7, 2) becomes byte offset (2 * 720 + 10) *
// 4 = 5800.
Rgb PixelAt(const eng::Image& img, eng::Vec2 px) {
    int x = static_cast<int>(px.x), y = static_cast<int>(px.y);
    const std::uint8_t* p = &img.rgba[static_cast<std::size_t>((y * img.width + x) * 4)];
    return {p[0], p[1], p[2]};
}

// Sums the three channel differences, so the range is 0 to 765: (200, 150, 100) against (180, 150,
// 110) gives 30.
int Distance(Rgb a, Rgb b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

class GameFrame : public ::testing::Test {
  protected:
    void SetUp() override {
        // SDL picks its drivers when its subsystems start, so both variables must be set before
        // the desktop is created.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // A fixed seed, set before the scene is built, keeps the random choices the same from run
        // to run.
        engine.random().seed(3);
        eng::DesktopOptions opt{.offscreen = true,
                                .asset_dir = TESS_ASSET_DIR,
                                .fonts = tess::GameFonts(),
                                .audio = audio};
        std::string error;
        desktop = eng::Desktop::create(engine, opt, error);
        ASSERT_TRUE(desktop) << error;
        h = tess::BuildScene(engine, tess::SceneOptions{.synthesize_sounds = audio});
        desktop->load_sprites();
    }

    // The result indexes straight into a captured image, which works because the capture has the
    // size of the scene's screen.
    eng::Vec2 ScreenOf(const eng::Node* n) {
        return engine.scene().world_to_screen(n->world_position().xy());
    }

    // SetUp reads this, so a derived fixture has to set it in its constructor; by the time a test
    // body runs it is too late.
    bool audio = false;
    eng::Engine engine;
    // Declared after the engine it was created on, and so destroyed before it.
    std::unique_ptr<eng::Desktop> desktop;
    tess::SceneHandles h;
};

TEST_F(GameFrame, MidGameFrameShowsBoardCellsAndTheHeldPieceOnTop) {
    tess::Autoplayer bot(engine, h);
    bot.StartGame();
    bot.WaitUntilReady();
    for (int i = 0; i < 8; ++i) {
        auto move = bot.Choose();
        ASSERT_TRUE(move);
        ASSERT_TRUE(bot.Perform(*move));
        bot.WaitUntilReady();
    }
    // Chosen but not yet made: the first capture has to show the board before this piece is held.
    auto move = bot.Choose();
    ASSERT_TRUE(move);

    eng::Image before;
    ASSERT_TRUE(desktop->capture(before));
    ASSERT_EQ(before.width, 720);
    ASSERT_EQ(before.height, 1280);
    ASSERT_EQ(before.rgba.size(), 720u * 1280u * 4u);

    // The board's region is drawn, not blank: its pixels vary.
    eng::Vec2 boardPx = ScreenOf(h.board->node().find_child("Block_0_0"));
    long sum = 0, sq = 0, n = 0;
    // Steps of 7 over 500 pixels give 72 samples each way, 5184 in all.
    for (int y = static_cast<int>(boardPx.y); y < static_cast<int>(boardPx.y) + 500; y += 7)
        for (int x = static_cast<int>(boardPx.x); x < static_cast<int>(boardPx.x) + 500; x += 7) {
            Rgb p = PixelAt(before, {static_cast<float>(x), static_cast<float>(y)});
            int l = p.r + p.g + p.b;
            sum += l;
            sq += static_cast<long>(l) * l;
            ++n;
        }
    double mean = static_cast<double>(sum) / static_cast<double>(n);
    // Variance as the mean of the squares minus the square of the mean. One flat colour gives 0,
    // while samples split evenly between 300 and 330 give 225 and pass.
    EXPECT_GT(static_cast<double>(sq) / static_cast<double>(n) - mean * mean, 100.0);

    // A filled cell looks different from an empty one.
    const tess::BlockData* filled = nullptr;
    const tess::BlockData* empty = nullptr;
    // Later cells overwrite earlier ones, so these end as the last filled and the last empty cell
    // of the list.
    for (const auto& c : h.board->BlockList)
        (c->isFilled ? filled : empty) = c.get();
    ASSERT_TRUE(filled && empty);
    EXPECT_GT(
        Distance(PixelAt(before, ScreenOf(filled->block)), PixelAt(before, ScreenOf(empty->block))),
        60);

    // Held over its cell, the piece is drawn above the board: the cell's pixel changes, and the
    // piece comes after the board in drawing order.
    const tess::BlockData* target = tess::FindCell(move->row, move->column);
    Rgb cellBefore = PixelAt(before, ScreenOf(target->block));
    ASSERT_TRUE(bot.Hold(*move));
    eng::Node* held = h.gamePlay->hand.SelectedObject.get();
    ASSERT_TRUE(held);
    eng::Image during;
    ASSERT_TRUE(desktop->capture(during));
    EXPECT_GT(Distance(PixelAt(during, ScreenOf(target->block)), cellBefore), 30);

    std::vector<eng::DrawEntry> order;
    engine.scene().collect_draw_order(order);
    // The board's own node is compared with the last entry drawn under the held piece. The -1
    // start makes a missing board fail its own check, as otherwise any piece index would pass for
    // being above it.
    int boardAt = -1, pieceAt = -1;
    for (int i = 0; i < static_cast<int>(order.size()); ++i) {
        if (order[static_cast<std::size_t>(i)].node == &h.board->node()) boardAt = i;
        if (order[static_cast<std::size_t>(i)].node->is_descendant_of(held)) pieceAt = i;
    }
    EXPECT_GE(boardAt, 0);
    EXPECT_GT(pieceAt, boardAt);
}

class GameSounds : public GameFrame {
  protected:
    // Runs before SetUp, which then both opens the audio and synthesizes the clips.
    GameSounds() { audio = true; }
};

// Sees every clip on its way to the mixer. The mixer's own count of sounding channels depends on
// real time (short clips end by themselves), so it is checked only after a long clip.
struct Tap final : eng::AudioOut {
    explicit Tap(eng::AudioOut* mixer) : inner(mixer) {}
    void play(eng::ClipId id, const std::string& name, const eng::SoundClip& clip) override {
        names.push_back(name);
        inner->play(id, name, clip);
    }
    // Not owned; the test also uses it to put the mixer back.
    eng::AudioOut* inner;
    std::vector<std::string> names;
};

TEST_F(GameSounds, EverySoundKindResolvesToAClipAndPlays) {
    desktop->load_sounds();
    ASSERT_TRUE(desktop->audio_open());
    ASSERT_TRUE(engine.audio().output());
    Tap tap(engine.audio().output());
    engine.audio().set_output(&tap);
    // Starts after the clips are loaded, so only messages from playing them are searched below.
    eng::LogCapture log;
    tess::GamePlay& gp = *h.gamePlay;
    const char* kinds[] = {"button",
                           "block_appear",
                           "block_lay",
                           "block_remove1",
                           "block_remove_effect1",
                           "block_remove_effect2",
                           "block_remove_effect3",
                           "block_remove_effect4",
                           "block_remove_effect5",
                           "score",
                           "game_over",
                           "new_record",
                           "new_mark1",
                           "new_mark2",
                           "popup_small"};
    for (const char* kind : kinds) {
        gp.PlaySound(kind);
        ASSERT_FALSE(tap.names.empty()) << kind;
        EXPECT_EQ(tap.names.back(), std::string("audio_clip_") + kind);
    }
    gp.PlayWood1();
    EXPECT_EQ(tap.names.back(), "audio_clip_wood1");
    gp.PlayWood2();
    EXPECT_EQ(tap.names.back(), "audio_clip_wood2");
    gp.PlayLeather();
    EXPECT_EQ(tap.names.back(), "audio_clip_leather");
    // 15 kinds and the three calls above make 18, so no call played a second clip.
    EXPECT_EQ(tap.names.size(), std::size(kinds) + 3);
    gp.PlaySound("game_over");  // over a second long
    EXPECT_GT(desktop->sounds_playing(), 0);
    EXPECT_FALSE(log.contains("sound")) << "the mixer took every clip";
    // The tap is a local and the engine outlives it, so the engine must not keep pointing at it.
    engine.audio().set_output(tap.inner);
    for (const char* name : tess::SoundClipNames()) {
        auto id = engine.audio().find(name);
        ASSERT_TRUE(id) << name;
        EXPECT_GT(engine.audio().clip(*id).samples.size(), 100u) << name;
    }
}

}  // namespace
