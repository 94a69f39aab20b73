// The real game in windows of other shapes than its own, through both drawing backends: the
// bars around its 9:16 viewport show the background's wood and nothing of the panels the flow
// parks off the canvas, and a press in them reaches no button.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "app/game_settings.h"
#include "bot/autoplay.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "game/build/scene_designer.h"
#include "game/play/game_play.h"
#include "host/sdl/desktop.h"

namespace {

// Opens the game offscreen in a window of a given shape, drives it with events and frames, and
// checks what is drawn and what can be clicked outside the centred 9:16 rectangle. GameWindow
// holds the engine, the desktop and the scene handles; open must return true before its other
// members are used, since they go through the desktop. The drawing test captures each screen
// twice, the second time with its pictures and texts transparent, and compares only the bar
// pixels. The input test wraps the buttons' handlers in recorders and pushes SDL events at window
// points. Both convert world positions to window pixels the same way, and call settle to let
// animations run out before they measure.
struct Shape {
    const char* name;
    int w, h;
};
// The first shape is exactly 9:16 and has no bars, the next two are taller and get bars above and
// below, the last two are wider and get them at the sides. Names become part of test names, where
// gtest takes letters, digits and underscores, hence 9x19_5 rather than a dot.
constexpr Shape kShapes[] = {{"9x16", 1080, 1920},
                             {"9x19_5", 1080, 2340},
                             {"9x21", 1080, 2520},
                             {"3x4", 1200, 1600},
                             {"16x9", 1920, 1080}};

struct Box {
    float x0, y0, x1, y1;  // window pixels
};

class GameWindow {
  public:
    // False (with the reason) when that renderer cannot be had here.
    bool open(Shape shape, eng::RendererChoice renderer, std::string& why) {
        // Must come before the desktop is created, as SDL reads the driver name when its video
        // starts.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // A fixed seed, set before the scene is built, keeps the random draws the same from run to
        // run.
        engine.random().seed(5);
        eng::DesktopOptions opt{.offscreen = true,
                                .width = shape.w,
                                .height = shape.h,
                                .asset_dir = TESS_ASSET_DIR,
                                .fonts = tess::GameFonts(),
                                .renderer = renderer,
                                .audio = false};
        {
            eng::LogCapture quiet;  // "no accelerated renderer" on bare machines
            desktop = eng::Desktop::create(engine, opt, why);
        }
        if (!desktop) return false;
        // Asking for acceleration can still end in a software desktop. Counting that as a failure
        // to open keeps the accelerated cases from repeating the software ones under another name.
        if (renderer == eng::RendererChoice::accelerated && desktop->software()) {
            why = "no accelerated renderer here";
            return false;
        }
        h = tess::BuildScene(engine);
        // Refits the canvas whenever the viewport changes; the instance is looked up at call time,
        // so the callback does nothing while there is no GamePlay.
        desktop->on_viewport_changed = [](int, int) {
            if (tess::GamePlay::instance) tess::GamePlay::instance->FitCanvasToScreen();
        };
        desktop->load_sprites();
        settle();
        return true;
    }

    // Frames, through the window's own events, until nothing moves.
    void settle(double most_seconds = 8) {
        // Seconds here are counted in steps of 1/60, not by the clock. Reaching the limit is not
        // an error: the loop just ends, even if something still moves.
        for (double t = 0; t < most_seconds; t += 1.0 / 60) {
            desktop->pump_events();
            engine.step(1.0 / 60);
            // The first half second always runs, so an animation that starts a few frames late is
            // not mistaken for a scene at rest.
            if (t > 0.5 && !engine.animating()) break;
        }
    }

    eng::ViewportRect vp() const { return desktop->viewport(); }
    // The game's own shape in the window: the largest centred 9:16 rectangle. Everything beyond
    // it is letterbox.
    eng::ViewportRect game_rect() const {
        // Worked out from the window's size alone, so the desktop's own viewport can be checked
        // against it. For 1080x2340, 17280 is not above 21060, so the height is 1920 and the top
        // 210. For 1920x1080 the width is 607.5, rounded to 608, and the left edge 656.
        const int W = desktop->output_width(), H = desktop->output_height();
        if (W * 16 > H * 9) {
            const int w = static_cast<int>(std::lround(H * 9.0 / 16.0));
            return {(W - w) / 2, 0, w, H};
        }
        const int h = static_cast<int>(std::lround(W * 16.0 / 9.0));
        return {0, (H - h) / 2, W, h};
    }
    bool in_bars(int x, int y) const {
        const eng::ViewportRect v = game_rect();
        // The right and bottom edges are exclusive: with a top of 210 and a height of 1920, row
        // 2129 is still game and row 2130 is bar.
        return x < v.x || y < v.y || x >= v.x + v.w || y >= v.y + v.h;
    }
    eng::Vec2 to_window(eng::Vec2 world) {
        // The scene's screen coordinates start at the viewport's corner, so its offset is added to
        // get window pixels.
        const eng::Vec2 px = engine.scene().world_to_screen(world);
        return {px.x + static_cast<float>(vp().x), px.y + static_cast<float>(vp().y)};
    }
    Box bounds(const eng::DrawEntry& e) {
        const eng::Vec2 lo = e.node->rect_min(), hi = e.node->rect_max();
        // Starts inside out, so the first corner sets all four sides. All four corners are taken
        // because a rotated node's extremes need not be its rect_min and rect_max.
        Box b{1e9f, 1e9f, -1e9f, -1e9f};
        for (eng::Vec2 c : {lo, hi, eng::Vec2{lo.x, hi.y}, eng::Vec2{hi.x, lo.y}}) {
            const eng::Vec2 p = to_window(e.world.apply(c));
            b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x),
                 std::max(b.y1, p.y)};
        }
        return b;
    }

    // Names of the pictures drawn now that reach into the bars: the flow's parked panels.
    std::vector<std::string> drawn_in_bars() {
        std::vector<eng::DrawEntry> order;
        engine.scene().collect_draw_order(order);
        std::vector<std::string> names;
        const eng::ViewportRect v = game_rect();
        const float W = static_cast<float>(desktop->output_width()),
                    H = static_cast<float>(desktop->output_height());
        for (const eng::DrawEntry& e : order) {
            const eng::Node& n = *e.node;
            // Skips what leaves no mark, and the Background, which is meant to fill the bars.
            // Nodes with text but no image are not listed.
            if (e.alpha <= 0 || !n.image || n.image->color.a <= 0 || n.name == "Background")
                continue;
            const Box b = bounds(e);
            // A picture counts when it overlaps the window and also crosses an edge of the game's
            // rectangle. At 1080x2340, one spanning rows 2000 to 2200 counts, as 2200 is past
            // 2130; one starting at row 2400 does not, being wholly outside the window.
            const bool in_window = b.x1 > 0 && b.y1 > 0 && b.x0 < W && b.y0 < H;
            const bool beyond = b.x0 < static_cast<float>(v.x) || b.y0 < static_cast<float>(v.y) ||
                                b.x1 > static_cast<float>(v.x + v.w) ||
                                b.y1 > static_cast<float>(v.y + v.h);
            if (in_window && beyond) names.push_back(n.name);
        }
        return names;
    }

    // The frame with every picture and text but the background's made transparent for it: the
    // fill the bars should hold.
    eng::Image fill_only() {
        std::vector<eng::DrawEntry> order;
        engine.scene().collect_draw_order(order);
        // Points into the live nodes, so no node may go away before the alphas are restored. Every
        // alpha is saved before the first is zeroed, so even a colour listed twice gets its real
        // value back.
        std::vector<std::pair<eng::Color*, float>> kept;
        for (const eng::DrawEntry& e : order) {
            eng::Node& n = *e.node;
            if (n.name == "Background") continue;
            if (n.image) kept.push_back({&n.image->color, n.image->color.a});
            if (n.text) kept.push_back({&n.text->color, n.text->color.a});
        }
        for (auto& [c, a] : kept)
            c->a = 0;
        eng::Image img;
        EXPECT_TRUE(desktop->capture(img, true));
        // Put back before returning, as the same scene goes on to the next screen.
        for (auto& [c, a] : kept)
            c->a = a;
        return img;
    }

    eng::Image frame() {
        eng::Image img;
        EXPECT_TRUE(desktop->capture(img, true));
        return img;
    }

    // The desktop is created on this engine, so the engine is declared first and destroyed after
    // it.
    eng::Engine engine;
    std::unique_ptr<eng::Desktop> desktop;
    tess::SceneHandles h;
};

// Counts the bar pixels whose red, green or blue differs by more than 2: 100 against 102 passes,
// 100 against 103 counts. A pixel counts once however many channels differ, and alpha is ignored.
// Both images must have the same size, since a's width and height index b too.
int differing_bar_pixels(const GameWindow& w, const eng::Image& a, const eng::Image& b) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (!w.in_bars(x, y)) continue;
            const std::size_t i = (static_cast<std::size_t>(y) * a.width + x) * 4;
            for (int k = 0; k < 3; ++k)
                if (std::abs(a.rgba[i + k] - b.rgba[i + k]) > 2) {
                    ++n;
                    break;
                }
        }
    return n;
}

class LetterboxFill : public ::testing::TestWithParam<std::tuple<eng::RendererChoice, Shape>> {};

TEST_P(LetterboxFill, TheBarsShowTheWoodAndNothingParked) {
    const auto [renderer, shape] = GetParam();
    GameWindow w;
    std::string why;
    if (!w.open(shape, renderer, why)) {
        // A missing accelerated renderer skips the case, while the software one is expected
        // everywhere, so its absence fails.
        if (renderer == eng::RendererChoice::accelerated) GTEST_SKIP() << why;
        FAIL() << why;
    }
    const eng::ViewportRect vp = w.vp(), game = w.game_rect();
    EXPECT_EQ(std::tie(vp.x, vp.y, vp.w, vp.h), std::tie(game.x, game.y, game.w, game.h));
    EXPECT_EQ(w.engine.scene().screen_size(),
              (eng::Vec2{static_cast<float>(vp.w), static_cast<float>(vp.h)}));
    // The same 9:16 test by cross-multiplication, without rounding: 2340 * 9 = 21060 is above 1080
    // * 16 = 17280, whereas 1080x1920 gives equality and is not tall.
    const bool tall = shape.h * 9 > shape.w * 16;

    // The screens share one window and run in this order, each starting from the state the one
    // before left; nothing is closed in between.
    tess::Autoplayer bot(w.engine, w.h);
    const struct {
        const char* screen;
        std::function<void()> reach;
    } screens[] = {
        {"home", [] {}},
        {"play",
         [&] {
             ASSERT_TRUE(bot.StartGame());
             bot.WaitUntilReady();
             // Up to four moves, so the board holds pieces; a round with no move to choose is
             // passed over.
             for (int i = 0; i < 4; ++i)
                 if (auto move = bot.Choose()) {
                     bot.Perform(*move);
                     bot.WaitUntilReady();
                 }
         }},
        {"pause", [&] { w.h.gamePlay->OnOpenPause(); }},
        {"stats", [&] { w.h.gamePlay->OpenStatsPop(); }},
    };
    int parked_seen = 0;
    for (const auto& s : screens) {
        SCOPED_TRACE(s.screen);
        s.reach();
        w.settle();
        const std::vector<std::string> parked = w.drawn_in_bars();
        parked_seen += static_cast<int>(parked.size());
        // No frame is stepped between this capture and the fill's, so the two differ only by what
        // fill_only hides.
        const eng::Image frame = w.frame();
        ASSERT_EQ(frame.width, shape.w);
        ASSERT_EQ(frame.height, shape.h);
        const eng::Image fill = w.fill_only();
        EXPECT_EQ(differing_bar_pixels(w, frame, fill), 0)
            << parked.size() << " pictures reach into the bars, the first "
            << (parked.empty() ? "-" : parked[0]);
    }
    // The panels that would have shown are there to hide: on tall phones some reach the bars.
    if (tall) {
        // Without this, the comparison would also pass if no panel ever came near the bars, and
        // would prove nothing.
        EXPECT_GT(parked_seen, 0);
    }
}

// Two renderers by five shapes make ten cases, with names such as Software_9x19_5.
INSTANTIATE_TEST_SUITE_P(Shapes, LetterboxFill,
                         ::testing::Combine(::testing::Values(eng::RendererChoice::software,
                                                              eng::RendererChoice::accelerated),
                                            ::testing::ValuesIn(kShapes)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ==
                                                        eng::RendererChoice::software
                                                    ? "Software_"
                                                    : "Accelerated_") +
                                    std::get<1>(info.param).name;
                         });

// A press goes in as the window's mouse and touch events do. The buttons the flow parks beyond
// the canvas (the pause panel's, below the home screen) sit in the bars of a tall window, where
// a press reaches none of them; a button on the screen still takes one.
TEST(LetterboxInput, APressInTheBarsReachesNoParkedButton) {
    GameWindow w;
    std::string why;
    ASSERT_TRUE(w.open({"9x19_5", 1080, 2340}, eng::RendererChoice::software, why)) << why;
    SDL_Window* window = SDL_GetWindowFromID(w.desktop->window_id());
    ASSERT_NE(window, nullptr);

    // Every button tells when it fires.
    std::vector<std::string> clicks;
    std::vector<eng::Node*> buttons;
    // Walks the whole tree, inactive nodes included; which buttons can be pressed is decided
    // further down.
    std::vector<eng::Node*> stack{&w.engine.scene().root()};
    while (!stack.empty()) {
        eng::Node* n = stack.back();
        stack.pop_back();
        if (n->button && n->button->on_click) {
            buttons.push_back(n);
            // The init capture copies the old handler before the assignment replaces it, so a
            // recorded button still does its work.
            n->button->on_click = [&clicks, n, click = n->button->on_click] {
                clicks.push_back(n->name);
                click();
            };
        }
        for (const auto& c : n->children())
            stack.push_back(c.get());
    }
    auto centre = [&](eng::Node& b) {
        const eng::Vec2 mid = (b.rect_min() + b.rect_max()) * 0.5f;
        return w.to_window(b.world_matrix().apply(mid));
    };
    // The window point of each button nearest its centre, and whether it lies in the bars.
    struct Target {
        eng::Node* button;
        eng::Vec2 at;
    };
    std::vector<Target> in_bars, on_screen;
    for (eng::Node* b : buttons) {
        if (!b->active_in_hierarchy() || !b->button->interactable) continue;
        const eng::Vec2 c = centre(*b);
        // Pulls a centre outside the 1080x2340 window back to just within its edge: a button
        // centred at row 2500 is tried at 2338, which lies in the bottom bar. The limits follow
        // the size passed to open.
        const eng::Vec2 at{std::clamp(c.x, 1.0f, 1078.0f), std::clamp(c.y, 1.0f, 2338.0f)};
        const eng::ViewportRect vp = w.vp();
        // The inverse of to_window: the viewport's offset comes off first, so row 2338 becomes
        // 2128 in a viewport 1920 high.
        const eng::Vec2 world = w.engine.scene().screen_to_world(
            {at.x - static_cast<float>(vp.x), at.y - static_cast<float>(vp.y)});
        // Only points that would reach the button, were the press let through.
        if (eng::press_receiver(w.engine.scene(), world) != b) continue;
        (w.in_bars(static_cast<int>(at.x), static_cast<int>(at.y)) ? in_bars : on_screen)
            .push_back({b, at});
    }
    // With no target the loop below would press nothing and pass.
    ASSERT_FALSE(in_bars.empty()) << "no parked button lies in the bars to press";

    auto push = [&](Uint32 type, eng::Vec2 at) {
        SDL_Event ev{};
        ev.type = type;
        if (type == SDL_FINGERDOWN || type == SDL_FINGERUP) {
            ev.tfinger.touchId = 7;
            ev.tfinger.fingerId = 1;
            // SDL gives finger positions as fractions of the window, unlike the mouse's pixels, so
            // these divisors must match the window's size.
            ev.tfinger.x = at.x / 1080.0f;
            ev.tfinger.y = at.y / 2340.0f;
            ev.tfinger.windowID = w.desktop->window_id();
        } else {
            ev.button.windowID = w.desktop->window_id();
            ev.button.button = SDL_BUTTON_LEFT;
            ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            ev.button.x = static_cast<int>(at.x);
            ev.button.y = static_cast<int>(at.y);
        }
        // SDL_PushEvent returns 1 when the event is queued, 0 when a filter drops it. Each event
        // is then pumped and given its own frame, so a press and its release never fall in the
        // same step.
        ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
        w.desktop->pump_events();
        w.engine.step(1.0 / 60);
    };
    for (const Target& t : in_bars) {
        SCOPED_TRACE(t.button->name);
        push(SDL_MOUSEBUTTONDOWN, t.at);
        push(SDL_MOUSEBUTTONUP, t.at);
        push(SDL_FINGERDOWN, t.at);
        push(SDL_FINGERUP, t.at);
        w.settle(2);
        // The list is not cleared between targets, so a click on one also fails those after it.
        // The message, with its clicks[0], is evaluated only on failure, when the list has an
        // entry.
        EXPECT_TRUE(clicks.empty()) << clicks.size() << " clicks, the first on " << clicks[0];
    }
    // After all those presses and releases, no pointer may be left down.
    EXPECT_FALSE(w.engine.input().pointer_held());

    // The statistics button on the home screen takes the same press.
    auto stats = std::find_if(on_screen.begin(), on_screen.end(),
                              [](const Target& t) { return t.button->name == "btn_stats"; });
    ASSERT_NE(stats, on_screen.end());
    push(SDL_FINGERDOWN, stats->at);
    push(SDL_FINGERUP, stats->at);
    // Exactly one click in the whole test. It also shows that pushed events and the recorders
    // work, without which the empty lists above would mean little.
    EXPECT_EQ(clicks, std::vector<std::string>{"btn_stats"});
}

}  // namespace
