// The real game behind the desktop's window events: what switching to another window and
// minimising do to a piece held by the mouse, and whether coming back brings an app-open ad.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/game_settings.h"
#include "bot/autoplay.h"
#include "engine/log.h"
#include "game/build/scene_designer.h"
#include "game/play/game_play.h"
#include "game/records/game_context.h"
#include "game/rules/block.h"
#include "game/rules/board_rules.h"
#include "host/sdl/desktop.h"
#include "seams/ads.h"

namespace {

using Format = eng::RecordingAdClient::Format;

class Background : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        engine.random().seed(3);
        eng::DesktopOptions opt{.offscreen = true,
                                .asset_dir = TESS_ASSET_DIR,
                                .fonts = tess::GameFonts(),
                                .audio = false};
        std::string error;
        desktop = eng::Desktop::create(engine, opt, error);
        ASSERT_TRUE(desktop) << error;
        h = tess::BuildScene(engine);
        desktop->load_sprites();
        ads = dynamic_cast<eng::RecordingAdClient*>(&tess::seams().ads());
        ASSERT_TRUE(ads);
        tess::Autoplayer bot(engine, h);
        ASSERT_TRUE(bot.StartGame());
        bot.WaitUntilReady();
        Frames(60);
        ads->clear_calls();
    }

    // The window's events as the system would send them, then a frame of the game.
    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) {
            desktop->pump_events();
            engine.step(1.0 / 60);
        }
    }
    void PushWindow(Uint8 what) {
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.window.event = what;
        ev.window.windowID = desktop->window_id();
        ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
    }
    // The offscreen window is the 720 x 1280 viewport itself: screen pixels are window points.
    void PushMouse(Uint32 type, eng::Vec2 at) {
        SDL_Event ev{};
        ev.type = type;
        const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
        if (type == SDL_MOUSEMOTION) {
            ev.motion.windowID = desktop->window_id();
            ev.motion.state = SDL_BUTTON_LMASK;
            ev.motion.x = x;
            ev.motion.y = y;
        } else {
            ev.button.windowID = desktop->window_id();
            ev.button.button = SDL_BUTTON_LEFT;
            ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            ev.button.x = x;
            ev.button.y = y;
        }
        ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
    }
    eng::Vec2 ScreenOf(const eng::Node& n) {
        return engine.scene().world_to_screen(n.world_position().xy());
    }

    // Presses the planned move's piece with the mouse and drags it until its anchor is over its
    // cell; where the mouse is then.
    eng::Vec2 HoldOverItsCell(const tess::PlannedMove& move) {
        tess::GamePlay& gp = *h.gamePlay;
        const eng::Vec2 press = ScreenOf(*gp.TrayContainer()->child(move.slot));
        PushMouse(SDL_MOUSEBUTTONDOWN, press);
        Frames();
        eng::Vec2 finger{press.x, press.y - 40};
        PushMouse(SDL_MOUSEMOTION, finger);
        Frames();
        const tess::Block* b = tess::BlockOf(gp.hand.SelectedObject.get());
        EXPECT_TRUE(b && b->ObjectDetails.ColliderObject) << "the press picked the piece up";
        if (!b || !b->ObjectDetails.ColliderObject) return finger;
        // The piece floats above the finger: the mouse goes where that puts the anchor on the cell.
        const eng::Vec2 anchor = ScreenOf(*b->ObjectDetails.ColliderObject);
        const eng::Vec2 cell = ScreenOf(*tess::FindCell(move.row, move.column)->block);
        finger = {finger.x + cell.x - anchor.x, finger.y + cell.y - anchor.y};
        PushMouse(SDL_MOUSEMOTION, finger);
        Frames();
        return finger;
    }
    bool Holding() const {
        return h.gamePlay->hand.blockSelected && h.gamePlay->hand.SelectedObject;
    }
    int AppOpenShows() const {
        const auto& calls = ads->calls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), "app_open show"));
    }

    eng::LogCapture quiet;
    eng::Engine engine;
    std::unique_ptr<eng::Desktop> desktop;
    tess::SceneHandles h;
    eng::RecordingAdClient* ads = nullptr;
};

TEST_F(Background, SwitchingToAnotherWindowAndBackLeavesTheHeldPieceInHandAndShowsNoAd) {
    tess::Autoplayer bot(engine, h);
    const auto move = bot.Choose();
    ASSERT_TRUE(move);
    const int moves = h.gamePlay->scoring.TotalMoves;
    const eng::Vec2 at = HoldOverItsCell(*move);
    ASSERT_TRUE(Holding());

    PushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
    Frames(120);  // two seconds in another window
    EXPECT_TRUE(Holding()) << "the game plays on in view";
    PushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
    Frames(60);
    EXPECT_TRUE(Holding());
    EXPECT_EQ(AppOpenShows(), 0) << "coming back to the window is no return from the background";
    EXPECT_FALSE(ads->live(Format::app_open).value_or(eng::RecordingAdClient::Live{}).showing);

    PushMouse(SDL_MOUSEBUTTONUP, at);
    Frames();
    bot.WaitUntilReady();
    EXPECT_EQ(h.gamePlay->scoring.TotalMoves, moves + 1)
        << "the release placed the piece where it was";
}

TEST_F(Background, MinimisingSendsTheHeldPieceBackAndRestoringShowsTheAppOpenAd) {
    tess::Autoplayer bot(engine, h);
    const auto move = bot.Choose();
    ASSERT_TRUE(move);
    const int moves = h.gamePlay->scoring.TotalMoves;
    const std::size_t pieces = h.gamePlay->TrayPieces().size();
    const eng::Vec2 at = HoldOverItsCell(*move);
    ASSERT_TRUE(Holding());

    PushWindow(SDL_WINDOWEVENT_MINIMIZED);
    Frames();
    EXPECT_FALSE(Holding()) << "the piece went back to the tray";
    bot.WaitUntilReady();
    EXPECT_EQ(h.gamePlay->TrayPieces().size(), pieces);
    EXPECT_EQ(AppOpenShows(), 0);

    PushWindow(SDL_WINDOWEVENT_RESTORED);
    Frames(30);
    EXPECT_EQ(AppOpenShows(), 1) << "back from the background";
    // The release that comes once the window is back belongs to no press.
    PushMouse(SDL_MOUSEBUTTONUP, at);
    Frames();
    EXPECT_EQ(h.gamePlay->scoring.TotalMoves, moves);
}

}  // namespace
