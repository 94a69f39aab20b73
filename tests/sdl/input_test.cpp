// Window events into eng::Input: letterboxing, mouse, touch, keys, pause and resizing.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/behaviour.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "host/sdl/desktop.h"
#include "scoped_env.h"

namespace {

using eng::Vec2;

// Feeds made-up SDL events to a real offscreen desktop and checks what the game hears of them. A
// test pushes events into SDL's queue, and a frame pumps them into the engine's input and steps
// the engine, which calls a recorder on a large invisible pad. The recorder writes pointer and
// pause calls into one shared list, so their order can be checked as well as their positions. Key
// tests read the engine's input directly, and the last tests need no recorder: they check the
// viewport arithmetic and how a desktop is opened, refused and closed.
struct Seen {
    std::string kind;
    Vec2 screen, world;
};

// Asks for pointer events and turns each callback into one entry of a list it does not own.
class Recorder : public eng::Behaviour {
  public:
    explicit Recorder(std::vector<Seen>* log) : log_(log) {}
    bool wants_pointer() const override { return true; }
    void on_pointer_down(const eng::PointerEvent& e) override { add("down", e); }
    void on_begin_drag(const eng::PointerEvent& e) override { add("begin_drag", e); }
    void on_drag(const eng::PointerEvent& e) override { add("drag", e); }
    void on_pointer_up(const eng::PointerEvent& e) override { add("up", e); }
    void on_application_pause(bool paused) override {
        // A pause has no position, so both are left at zero; sharing the list with the pointer
        // calls is what shows which came first.
        log_->push_back({paused ? "pause" : "resume", {}, {}});
    }

  private:
    void add(const char* kind, const eng::PointerEvent& e) {
        log_->push_back({kind, e.screen, e.world});
    }
    std::vector<Seen>* log_;
};

// A 1280x720 window: the game sees the centred 9:16 column, 405x720 at x = 437.
class LetterboxedInput : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::DesktopOptions opt;
        opt.offscreen = true;
        opt.width = 1280;
        opt.height = 720;
        opt.audio = false;
        std::string error;
        desktop = eng::Desktop::create(engine, opt, error);
        ASSERT_TRUE(desktop) << error;
        // Set before the first frame, so the list also holds the report of the initial size.
        desktop->on_viewport_changed = [this](int w, int h) { viewports.push_back({w, h}); };
        eng::Node& pad = engine.scene().create("pad");
        pad.size = {4000, 4000};  // catches every press inside the viewport
        pad.image = eng::ImagePart{{1, 1, 1, 0}, 0, true};
        pad.add<Recorder>(&seen);
        window = SDL_GetWindowFromID(desktop->window_id());
        ASSERT_NE(window, nullptr);
        // Handles whatever opening the window queued, then the list is emptied so that each test
        // sees only its own events.
        frame();
        seen.clear();
    }

    // Pumping comes first so that the step sees the new input. Events pushed between two calls
    // arrive together in one step; a test that needs them apart calls this after each.
    void frame() {
        desktop->pump_events();
        engine.step(1.0 / 60);
    }

    // Positions are window pixels, as SDL reports them, so tests write 437 + 100 for viewport x
    // 100. SDL_Event is a union, hence only the member that fits the type is filled in.
    void push_mouse(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event ev{};
        ev.type = type;
        if (type == SDL_MOUSEMOTION) {
            ev.motion.windowID = desktop->window_id();
            ev.motion.which = which;
            ev.motion.x = x;
            ev.motion.y = y;
            // Every motion claims a held left button, even in a test that never pressed it, so a
            // move must count only after a press that was accepted.
            ev.motion.state = SDL_BUTTON_LMASK;
        } else {
            ev.button.windowID = desktop->window_id();
            ev.button.which = which;
            ev.button.button = button;
            ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            ev.button.x = x;
            ev.button.y = y;
        }
        // SDL returns 1 only for an event that was queued; 0 means a filter dropped it. A failed
        // assertion leaves this helper, not the test that called it.
        ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
    }

    // SDL gives touch positions as fractions of the whole window, bars included, not of the
    // viewport. Fingers differ by id alone, since they share one touch device.
    void push_finger(Uint32 type, SDL_FingerID id, float nx, float ny) {
        SDL_Event ev{};
        ev.type = type;
        ev.tfinger.touchId = 7;
        ev.tfinger.fingerId = id;
        ev.tfinger.x = nx;
        ev.tfinger.y = ny;
        ev.tfinger.windowID = desktop->window_id();
        ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
    }

    void push_window(Uint8 what) {
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.window.event = what;
        ev.window.windowID = desktop->window_id();
        ASSERT_EQ(SDL_PushEvent(&ev), 1);
    }

    // Sets the key's symbol but no scancode, so what is tested with it has to be recognised by
    // symbol.
    void push_key_up(SDL_Keycode key) {
        SDL_Event ev{};
        ev.type = SDL_KEYUP;
        ev.key.windowID = desktop->window_id();
        ev.key.state = SDL_RELEASED;
        ev.key.keysym.sym = key;
        ASSERT_EQ(SDL_PushEvent(&ev), 1);
    }

    // Symbol and scancode are given separately so that a test can make them disagree, as they do
    // on a layout that moves the letters.
    void push_key_down(SDL_Keycode key, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN,
                       Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
        SDL_Event ev{};
        ev.type = SDL_KEYDOWN;
        ev.key.windowID = desktop->window_id();
        ev.key.state = SDL_PRESSED;
        ev.key.repeat = repeat;
        ev.key.keysym.sym = key;
        ev.key.keysym.scancode = scancode;
        ev.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&ev), 1);
    }

    std::vector<std::string> kinds() const {
        std::vector<std::string> k;
        for (const Seen& s : seen)
            k.push_back(s.kind);
        return k;
    }

    eng::Engine engine;
    // Goes before the engine when the fixture is destroyed, as it is declared after it.
    std::unique_ptr<eng::Desktop> desktop;
    // Borrowed from the desktop, which owns the window.
    SDL_Window* window = nullptr;
    std::vector<Seen> seen;
    std::vector<std::pair<int, int>> viewports;
};

TEST_F(LetterboxedInput, ViewportIsTheCentredPhoneColumn) {
    // The height decides: 720 * 9 / 16 = 405 wide, and (1280 - 405) / 2 = 437.5 is cut to 437.
    eng::ViewportRect vp = desktop->viewport();
    EXPECT_EQ(vp.x, 437);
    EXPECT_EQ(vp.y, 0);
    EXPECT_EQ(vp.w, 405);
    EXPECT_EQ(vp.h, 720);
    EXPECT_EQ(engine.scene().screen_size(), (Vec2{405, 720}));
    // The callback reports a size once, not on every frame.
    ASSERT_EQ(viewports.size(), 1u);
    EXPECT_EQ(viewports[0], (std::pair{405, 720}));
}

TEST_F(LetterboxedInput, MouseDragArrivesInViewportPixelsAndWorldUnits) {
    push_mouse(SDL_MOUSEBUTTONDOWN, 437 + 100, 300);
    frame();
    // The motion that crosses the threshold yields begin_drag and drag in the same frame; the next
    // one yields only drag.
    push_mouse(SDL_MOUSEMOTION, 437 + 140, 300);  // past the drag threshold
    frame();
    push_mouse(SDL_MOUSEMOTION, 437 + 150, 250);
    frame();
    push_mouse(SDL_MOUSEBUTTONUP, 437 + 150, 250);
    frame();

    ASSERT_EQ(kinds(), (std::vector<std::string>{"down", "begin_drag", "drag", "drag", "up"}));
    EXPECT_EQ(seen[0].screen, (Vec2{100, 300}));
    EXPECT_EQ(seen[0].world, engine.scene().screen_to_world({100, 300}));
    EXPECT_EQ(seen.back().screen, (Vec2{150, 250}));
    Vec2 w = seen.back().world;
    // 720 px show 10 world units; the viewport centre is the world origin.
    EXPECT_NEAR(w.x, (150 - 202.5f) * 10 / 720, 1e-4);
    // World y grows upwards while screen y grows downwards, hence the swapped subtraction: (360 -
    // 250) * 10 / 720 is about 1.53 above the centre, and x comes to about -0.73.
    EXPECT_NEAR(w.y, (360 - 250.0f) * 10 / 720, 1e-4);
}

TEST_F(LetterboxedInput, IgnoresMouseEventsMadeFromTouchAndOtherButtons) {
    // SDL can make mouse events out of touches and marks them with this id. The finger events
    // already drive the pointer, so taking these too would count one touch twice.
    push_mouse(SDL_MOUSEBUTTONDOWN, 600, 300, SDL_TOUCH_MOUSEID);
    push_mouse(SDL_MOUSEBUTTONUP, 600, 300, SDL_TOUCH_MOUSEID);
    push_mouse(SDL_MOUSEBUTTONDOWN, 600, 300, 0, SDL_BUTTON_RIGHT);
    push_mouse(SDL_MOUSEBUTTONUP, 600, 300, 0, SDL_BUTTON_RIGHT);
    push_mouse(SDL_MOUSEMOTION, 610, 300);  // no button held: nothing to report
    frame();
    EXPECT_TRUE(seen.empty());
}

TEST_F(LetterboxedInput, FirstFingerDrivesThePointerOthersAreIgnored) {
    // Turn window pixels into the fractions SDL uses: 437 + 200 becomes 637 / 1280, about 0.498.
    auto nx = [](float px) { return px / 1280.0f; };
    auto ny = [](float px) { return px / 720.0f; };
    push_finger(SDL_FINGERDOWN, 1, nx(437 + 200), ny(360));
    // Comes down in the same frame while the first finger is held, so it must not start a press or
    // move the first one.
    push_finger(SDL_FINGERDOWN, 2, nx(437 + 20), ny(20));
    frame();
    push_finger(SDL_FINGERMOTION, 2, nx(437 + 30), ny(30));
    push_finger(SDL_FINGERMOTION, 1, nx(437 + 200), ny(400));
    frame();
    // Lifting the ignored finger must not end the first finger's press.
    push_finger(SDL_FINGERUP, 2, nx(437 + 30), ny(30));
    frame();
    // The release carries its own position, 420, without a motion before it, so no further drag is
    // expected.
    push_finger(SDL_FINGERUP, 1, nx(437 + 200), ny(420));
    frame();

    ASSERT_EQ(kinds(), (std::vector<std::string>{"down", "begin_drag", "drag", "up"}));
    // The way through fractions and back is float arithmetic, so positions are compared with a
    // small tolerance.
    EXPECT_NEAR(seen[0].screen.x, 200, 0.01);
    EXPECT_NEAR(seen[0].screen.y, 360, 0.01);
    EXPECT_NEAR(seen[2].screen.y, 400, 0.01);
    EXPECT_NEAR(seen[3].screen.y, 420, 0.01);
}

TEST_F(LetterboxedInput, BackKeysOnRelease) {
    struct Case {
        SDL_Keycode key;
        bool back;
    };
    for (Case c : {Case{SDLK_ESCAPE, true}, Case{SDLK_BACKSPACE, true}, Case{SDLK_AC_BACK, true},
                   Case{SDLK_SPACE, false}, Case{SDLK_RETURN, false}}) {
        push_key_up(c.key);
        frame();
        EXPECT_EQ(engine.input().back_released(), c.back) << SDL_GetKeyName(c.key);
        // A frame with no new event: the release is reported for one frame only, or a single press
        // would go back twice.
        frame();
        EXPECT_FALSE(engine.input().back_released());
    }
}

// Letters by their place: WASD moves wherever a layout puts those letters' names.
TEST_F(LetterboxedInput, KeysDownBecomeTheGamesKeysAndOnlyArrowsRepeat) {
    using eng::Key;
    // One key press and the exact list of game keys it must give; an empty list means the press is
    // ignored.
    struct Case {
        SDL_Keycode sym;
        SDL_Scancode scancode;
        Uint16 mod;
        Uint8 repeat;
        std::vector<Key> keys;
    };
    const Case cases[] = {
        {SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, 0, {Key::up}},
        {SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_NONE, 1, {Key::down}},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, 0, {Key::left}},
        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_NONE, 0, {Key::right}},
        {SDLK_z, SDL_SCANCODE_W, KMOD_NONE, 0, {Key::up}},  // W's place on a French keyboard
        {SDLK_q, SDL_SCANCODE_A, KMOD_NONE, 1, {Key::left}},
        {SDLK_s, SDL_SCANCODE_S, KMOD_NONE, 0, {Key::down}},
        {SDLK_d, SDL_SCANCODE_D, KMOD_NONE, 0, {Key::right}},
        {SDLK_1, SDL_SCANCODE_1, KMOD_NONE, 0, {Key::slot1}},
        {SDLK_KP_2, SDL_SCANCODE_KP_2, KMOD_NONE, 0, {Key::slot2}},
        {SDLK_3, SDL_SCANCODE_3, KMOD_NONE, 1, {}},  // held: one pick, not a stream
        {SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, 0, {Key::enter}},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NONE, 0, {Key::enter}},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, 0, {Key::space}},
        {SDLK_TAB, SDL_SCANCODE_TAB, KMOD_NONE, 0, {Key::tab}},
        {SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LSHIFT, 0, {Key::back_tab}},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, 0, {}},  // the back key, on release
        {SDLK_4, SDL_SCANCODE_4, KMOD_NONE, 0, {}},
    };
    // All rows share one desktop, and the comparison is exact, so a key left over from the row
    // before would fail the next one.
    for (const Case& c : cases) {
        push_key_down(c.sym, c.scancode, c.mod, c.repeat);
        frame();
        EXPECT_EQ(engine.input().keys(), c.keys) << SDL_GetKeyName(c.sym);
        EXPECT_FALSE(engine.input().back_released()) << SDL_GetKeyName(c.sym);
    }
}

// The background is a window out of sight, minimised or hidden; another window taking the
// keyboard pauses nothing, so coming back to it is no return from the background either.
TEST_F(LetterboxedInput, OnlyAWindowOutOfSightPausesTheGame) {
    using Kinds = std::vector<std::string>;
    // Window events in the order they arrive, and the pause calls expected from the whole
    // sequence.
    struct Case {
        const char* what;
        std::vector<Uint8> events;
        Kinds heard;
    };
    const Case cases[] = {
        {"focus elsewhere and back",
         {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED},
         {}},
        {"the pointer leaving and coming back", {SDL_WINDOWEVENT_LEAVE, SDL_WINDOWEVENT_ENTER}, {}},
        {"minimised and restored",
         {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
         {"pause", "resume"}},
        {"hidden and shown (the page's tab)",
         {SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN},
         {"pause", "resume"}},
        {"minimised with its focus lost, restored with it back",
         {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_HIDDEN,
          SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED},
         {"pause", "resume"}},
        {"restored from maximised, never away", {SDL_WINDOWEVENT_RESTORED}, {}},
        {"focus lost while minimised: still one pause",
         {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED,
          SDL_WINDOWEVENT_RESTORED},
         {"pause", "resume"}},
    };
    for (const Case& c : cases) {
        // Only the list is cleared; whether the window is away carries over. Each row therefore
        // has to end with the window back in sight, or the next row would start paused.
        seen.clear();
        for (Uint8 e : c.events) {
            push_window(e);
            // One frame per event, so that a second sign of the same absence, such as hidden after
            // minimised, arrives when the pause has already been given and must not repeat it.
            frame();
        }
        EXPECT_EQ(kinds(), c.heard) << c.what;
    }
}

TEST_F(LetterboxedInput, LosingFocusMidDragLeavesThePressToItsRelease) {
    push_mouse(SDL_MOUSEBUTTONDOWN, 437 + 100, 300);
    frame();
    push_mouse(SDL_MOUSEMOTION, 437 + 160, 320);
    frame();
    push_window(SDL_WINDOWEVENT_FOCUS_LOST);
    frame();
    // Losing the focus is not a release: the button is still down and the drag goes on.
    EXPECT_TRUE(engine.input().pointer_held());
    push_mouse(SDL_MOUSEMOTION, 437 + 170, 330);
    frame();
    push_window(SDL_WINDOWEVENT_FOCUS_GAINED);
    // Released 10 pixels from the last motion, in the frame where the focus returns, so the
    // position has to come from the release itself.
    push_mouse(SDL_MOUSEBUTTONUP, 437 + 180, 340);
    frame();
    EXPECT_EQ(kinds(), (std::vector<std::string>{"down", "begin_drag", "drag", "drag", "up"}));
    EXPECT_EQ(seen.back().screen, (Vec2{180, 340})) << "released where the button came up";
    EXPECT_FALSE(engine.input().pointer_held());
}

TEST_F(LetterboxedInput, MinimisingMidDragReleasesThePointer) {
    push_mouse(SDL_MOUSEBUTTONDOWN, 437 + 100, 300);
    frame();
    push_mouse(SDL_MOUSEMOTION, 437 + 160, 320);
    frame();
    // No button event is pushed here, so the "up" below has to come from the minimising itself, at
    // the last known position (160, 320).
    push_window(SDL_WINDOWEVENT_MINIMIZED);
    frame();
    // The pause comes first: the game can take back what the press was doing before it ends.
    EXPECT_EQ(kinds(), (std::vector<std::string>{"down", "begin_drag", "drag", "pause", "up"}));
    EXPECT_EQ(seen[4].screen, (Vec2{160, 320}));
    EXPECT_FALSE(engine.input().pointer_held());
    // The release that comes back later belongs to no press.
    push_window(SDL_WINDOWEVENT_RESTORED);
    // The press was already ended, so the last entry must stay the resume and no second "up" may
    // follow it.
    push_mouse(SDL_MOUSEBUTTONUP, 437 + 160, 320);
    frame();
    EXPECT_EQ(seen.back().kind, "resume");
}

TEST_F(LetterboxedInput, ResizingRefitsTheViewport) {
    // Now the width decides: 720 * 16 / 9 = 1280 high, which leaves (1600 - 1280) / 2 = 160 above
    // and below.
    SDL_SetWindowSize(window, 720, 1600);  // a tall phone's shape: bars above and below
    frame();
    eng::ViewportRect vp = desktop->viewport();
    EXPECT_EQ(vp.x, 0);
    EXPECT_EQ(vp.y, 160);
    EXPECT_EQ(vp.w, 720);
    EXPECT_EQ(vp.h, 1280);
    EXPECT_EQ(engine.scene().screen_size(), (Vec2{720, 1280}));
    // The second entry comes from this resize; the first is the size reported during setup.
    ASSERT_EQ(viewports.size(), 2u);
    EXPECT_EQ(viewports[1], (std::pair{720, 1280}));

    // The middle of the viewport, (360, 640) once the upper bar is taken off, which is the world
    // origin.
    push_mouse(SDL_MOUSEBUTTONDOWN, 360, 160 + 640);
    frame();
    ASSERT_EQ(kinds(), (std::vector<std::string>{"down"}));
    EXPECT_EQ(seen[0].screen, (Vec2{360, 640}));
    EXPECT_NEAR(seen[0].world.x, 0, 1e-5);
    EXPECT_NEAR(seen[0].world.y, 0, 1e-5);
}

// The bars show none of the scene: a press there starts nothing, though the pad under it reaches
// far beyond the viewport. A press that starts inside keeps its pointer on the viewport's edge
// when it wanders out, and ends there.
TEST_F(LetterboxedInput, PressesInTheBarsReachNothing) {
    auto nx = [](float px) { return px / 1280.0f; };
    auto ny = [](float px) { return px / 720.0f; };
    // The viewport covers columns 437 to 841, so 436 and 842 are the bar columns right beside it,
    // and 10 and 1270 lie near the window's edges.
    for (int x : {10, 436, 842, 1270}) {
        push_mouse(SDL_MOUSEBUTTONDOWN, x, 300);
        // From 436 this moves to 476, inside the viewport: a press that began in a bar must not
        // come alive on its way in.
        push_mouse(SDL_MOUSEMOTION, x + 40, 300);
        push_mouse(SDL_MOUSEBUTTONUP, x + 40, 300);
        push_finger(SDL_FINGERDOWN, 1, nx(static_cast<float>(x)), ny(300));
        push_finger(SDL_FINGERMOTION, 1, nx(static_cast<float>(x + 40)), ny(300));
        push_finger(SDL_FINGERUP, 1, nx(static_cast<float>(x + 40)), ny(300));
        frame();
    }
    // The message is built only when the check fails, that is when the list has a first entry to
    // read.
    EXPECT_TRUE(seen.empty()) << seen.size() << " pointer events, the first " << seen[0].kind;
    EXPECT_FALSE(engine.input().pointer_held());

    push_mouse(SDL_MOUSEBUTTONDOWN, 437, 300);  // the viewport's first column
    frame();
    push_mouse(SDL_MOUSEMOTION, 437 + 100, 300);
    frame();
    // Both coordinates are clamped: (1200, -50) becomes (405, 0). The far edge is the full width,
    // 405, not the last column 404.
    push_mouse(SDL_MOUSEMOTION, 1200, -50);
    frame();
    // Below and right of the window, so the release is clamped to the corner (405, 720).
    push_mouse(SDL_MOUSEBUTTONUP, 1250, 800);
    frame();
    ASSERT_EQ(kinds(), (std::vector<std::string>{"down", "begin_drag", "drag", "drag", "up"}));
    EXPECT_EQ(seen[0].screen, (Vec2{0, 300}));
    EXPECT_EQ(seen[3].screen, (Vec2{405, 0}));
    EXPECT_EQ(seen[4].screen, (Vec2{405, 720}));

    // The same rule for a finger: window x 5 would be 5 - 437 = -432 in the viewport and is held
    // at 0, while y stays inside and passes unchanged.
    seen.clear();
    push_finger(SDL_FINGERDOWN, 2, nx(437 + 200), ny(700));
    frame();
    push_finger(SDL_FINGERMOTION, 2, nx(5), ny(710));
    frame();
    push_finger(SDL_FINGERUP, 2, nx(5), ny(719));
    frame();
    ASSERT_EQ(kinds(), (std::vector<std::string>{"down", "begin_drag", "drag", "up"}));
    EXPECT_NEAR(seen[2].screen.x, 0, 0.01);
    EXPECT_NEAR(seen[3].screen.x, 0, 0.01);
    EXPECT_NEAR(seen[3].screen.y, 719, 0.01);
}

TEST_F(LetterboxedInput, QuitEndsPumping) {
    // Called directly and not through frame(), because its return value, true while the program
    // should go on, is what is tested.
    EXPECT_TRUE(desktop->pump_events());
    SDL_Event ev{};
    ev.type = SDL_QUIT;
    SDL_PushEvent(&ev);
    EXPECT_FALSE(desktop->pump_events());
}

TEST_F(LetterboxedInput, WorkPostedFromAnotherThreadWakesAnIdleLoop) {
    // Empties the queue first, so that a user event found later can only come from the post.
    desktop->pump_events();
    ASSERT_FALSE(engine.animating());
    bool ran = false;
    // Joined at once, so the post is complete before the queue is looked at and ran is never
    // touched by two threads at a time.
    std::thread([&] { engine.post([&] { ran = true; }); }).join();
    // The loop would now wait for an event with no timeout; there must be one to wake it.
    EXPECT_GT(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_USEREVENT, SDL_USEREVENT), 0);
    auto before = std::chrono::steady_clock::now();
    // The event was only peeked at, so it is still queued and must end this wait early. The five
    // second bound is generous, to hold on a slow machine too.
    desktop->wait_for_events(30);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_TRUE(desktop->pump_events());
    // The step runs posted work, on this thread; waking the loop alone does not.
    frame();
    EXPECT_TRUE(ran);

    // Once the desktop is gone, posting wakes nothing and still works.
    desktop.reset();
    // Clears the flag set above, so a false value proves that this second piece of work ran, with
    // only the engine left to run it.
    engine.post([&] { ran = false; });
    engine.step(1.0 / 60);
    EXPECT_FALSE(ran);
}

TEST(FitViewport, KeepsTheGamesShape) {
    // A window size and the largest 9:16 rectangle centred in it, in whole pixels.
    struct Case {
        int w, h;
        eng::ViewportRect expect;
    };
    const Case cases[] = {
        {720, 1280, {0, 0, 720, 1280}},      // exactly 9:16
        {1280, 720, {437, 0, 405, 720}},     // landscape: centred column
        {1920, 1080, {656, 0, 608, 1080}},   // 16:9
        {1200, 1600, {150, 0, 900, 1600}},   // 3:4
        {720, 1600, {0, 160, 720, 1280}},    // tall: a row of bars above and below
        {1080, 2340, {0, 210, 1080, 1920}},  // 9:19.5
        {1080, 2520, {0, 300, 1080, 1920}},  // 9:21
        {1170, 2532, {0, 226, 1170, 2080}},  // a 9:19.5 phone's pixels
        {721, 1280, {0, 0, 720, 1280}},      // a pixel off: the bar is that pixel
        {1, 1, {0, 0, 1, 1}},                // never empty
    };
    for (const Case& c : cases) {
        // Sizes round to the nearest pixel and offsets are cut down. For 1920x1080 the width is
        // 607.5, rounded to 608, and x is (1920 - 608) / 2 = 656; for 721x1280 the one spare pixel
        // gives x = 0, so it ends up on the right.
        eng::ViewportRect r = eng::fit_viewport(c.w, c.h);
        EXPECT_EQ(r.x, c.expect.x) << c.w << "x" << c.h;
        EXPECT_EQ(r.y, c.expect.y) << c.w << "x" << c.h;
        EXPECT_EQ(r.w, c.expect.w) << c.w << "x" << c.h;
        EXPECT_EQ(r.h, c.expect.h) << c.w << "x" << c.h;
    }
}

TEST(DesktopWindow, FitsAPortraitWindowToTheDisplay) {
    ScopedEnv video("SDL_VIDEODRIVER", "offscreen");  // its 1024x768 display stands in for one
    eng::Engine engine;
    eng::DesktopOptions opt;  // a window, sized to the display
    opt.audio = false;
    opt.title = "Wood Blocks";
    std::string error;
    auto desktop = eng::Desktop::create(engine, opt, error);
    ASSERT_TRUE(desktop) << error;
    SDL_Rect usable{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    int w = 0, h = 0;
    SDL_GetWindowSize(SDL_GetWindowFromID(desktop->window_id()), &w, &h);
    // Nine tenths of the usable height: 768 would give about 691, and a width of about 389. The
    // tolerance of one pixel leaves room for rounding.
    EXPECT_NEAR(h, usable.h * 0.9, 1.0);
    EXPECT_NEAR(static_cast<double>(w) / h, 9.0 / 16.0, 0.01);
    EXPECT_LE(w, usable.w);
    EXPECT_STREQ(SDL_GetWindowTitle(SDL_GetWindowFromID(desktop->window_id())), "Wood Blocks");
}

TEST(DesktopWindow, NoDisplayIsAClearErrorNamingHeadless) {
    // Asked for X11 without a server, and asked for nothing at all (SDL would fall back to its
    // invisible offscreen driver): both must refuse a window.
    for (std::optional<std::string> driver :
         {std::optional<std::string>("x11"), std::optional<std::string>()}) {
        // Both display variables are taken away, so a display on the machine running the test
        // cannot make the window open after all.
        ScopedEnv display("DISPLAY", std::nullopt);
        ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
        ScopedEnv video("SDL_VIDEODRIVER", driver);
        eng::Engine engine;
        eng::DesktopOptions opt;
        opt.audio = false;
        std::string error;
        auto desktop = eng::Desktop::create(engine, opt, error);
        EXPECT_FALSE(desktop) << driver.value_or("(none)");
        // Only the parts a user needs are checked, the cause and the option that avoids it, so the
        // rest of the wording may change.
        EXPECT_NE(error.find("no display"), std::string::npos) << error;
        EXPECT_NE(error.find("--headless"), std::string::npos) << error;
    }
    // And the failure left nothing behind: the next desktop opens normally.
    eng::Engine engine;
    // Offscreen asks for no display, so this opens even on a machine that has none.
    eng::DesktopOptions opt;
    opt.offscreen = true;
    opt.audio = false;
    std::string error;
    EXPECT_TRUE(eng::Desktop::create(engine, opt, error)) << error;
}

TEST(DesktopWindow, OnlyOneAtATime) {
    eng::Engine engine;
    eng::DesktopOptions opt;
    opt.offscreen = true;
    opt.audio = false;
    std::string error;
    auto first = eng::Desktop::create(engine, opt, error);
    ASSERT_TRUE(first) << error;
    // The first desktop is still alive here, so this must come back empty with a reason and leave
    // the first one as it was.
    EXPECT_FALSE(eng::Desktop::create(engine, opt, error));
    EXPECT_NE(error.find("already"), std::string::npos);
    // Destroying the first desktop has to free the place, or no later one in the process could
    // open.
    first.reset();
    EXPECT_TRUE(eng::Desktop::create(engine, opt, error)) << error;
}

}  // namespace
