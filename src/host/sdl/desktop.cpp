#include "host/sdl/desktop.h"

#if !defined(__EMSCRIPTEN__)
#include <SDL_image.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "host/files/read_file.h"
#include "host/files/replace_file.h"
#include "host/sdl/sdl_internal.h"
#if defined(__EMSCRIPTEN__)
#include "host/web/browser.h"
#include "host/web/scene_probe.h"
#endif

namespace eng {

namespace {

bool g_desktop_alive = false;

// The game's shape (w / h). Other windows letterbox it: whatever the layout parks beyond its
// 720 x 1280 canvas stays out of sight, and the bars show the background's wood instead.
constexpr float kAspect = 9.0f / 16.0f;
constexpr double kMaxSlice = 0.1;         // longest step the loop hands out
constexpr double kPrepareBudgetMs = 3.0;  // per turn, readying what a cover hides
constexpr std::uintmax_t kMostIconBytes = 16u << 20;

// Which video driver the user asked for through the environment, if any.
bool environment_names_driver(const char* driver) {
    const char* env = std::getenv("SDL_VIDEODRIVER");
    return env && std::strstr(env, driver) != nullptr;
}

// SDL's drivers in its own order of trying, less Wayland where no Wayland display can be found:
// with neither WAYLAND_DISPLAY nor XDG_RUNTIME_DIR set, libwayland's probe can only fail, and it
// says so on stderr ahead of the game's own line. Empty: leave SDL to its usual order.
std::string drivers_to_try() {
#if defined(__EMSCRIPTEN__)
    return {};  // the page has the one driver
#else
    for (const char* name : {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
        if (const char* value = std::getenv(name); value && *value) return {};
    std::string list;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string_view name = SDL_GetVideoDriver(i);
        if (name == "wayland") continue;
        if (!list.empty()) list += ',';
        list += name;
    }
    return list;
#endif
}

// The keys the game listens to. Letters by their place on the keyboard, so WASD moves on any
// layout; the rest by what they say.
struct KeyBinding {
    SDL_Scancode place;  // SDL_SCANCODE_UNKNOWN: matched by `sym` instead
    SDL_Keycode sym;
    std::optional<Key> key;  // none: the back key, sent on release
};
// The places come first, so a letter's place wins over what it says.
constexpr KeyBinding kKeyBindings[] = {
    {SDL_SCANCODE_W, SDLK_UNKNOWN, Key::up},
    {SDL_SCANCODE_A, SDLK_UNKNOWN, Key::left},
    {SDL_SCANCODE_S, SDLK_UNKNOWN, Key::down},
    {SDL_SCANCODE_D, SDLK_UNKNOWN, Key::right},
    {SDL_SCANCODE_UNKNOWN, SDLK_UP, Key::up},
    {SDL_SCANCODE_UNKNOWN, SDLK_DOWN, Key::down},
    {SDL_SCANCODE_UNKNOWN, SDLK_LEFT, Key::left},
    {SDL_SCANCODE_UNKNOWN, SDLK_RIGHT, Key::right},
    {SDL_SCANCODE_UNKNOWN, SDLK_1, Key::slot1},
    {SDL_SCANCODE_UNKNOWN, SDLK_KP_1, Key::slot1},
    {SDL_SCANCODE_UNKNOWN, SDLK_2, Key::slot2},
    {SDL_SCANCODE_UNKNOWN, SDLK_KP_2, Key::slot2},
    {SDL_SCANCODE_UNKNOWN, SDLK_3, Key::slot3},
    {SDL_SCANCODE_UNKNOWN, SDLK_KP_3, Key::slot3},
    {SDL_SCANCODE_UNKNOWN, SDLK_RETURN, Key::enter},
    {SDL_SCANCODE_UNKNOWN, SDLK_KP_ENTER, Key::enter},
    {SDL_SCANCODE_UNKNOWN, SDLK_SPACE, Key::space},
    {SDL_SCANCODE_UNKNOWN, SDLK_TAB, Key::tab},  // with Shift: back_tab
    {SDL_SCANCODE_UNKNOWN, SDLK_ESCAPE, std::nullopt},
    {SDL_SCANCODE_UNKNOWN, SDLK_BACKSPACE, std::nullopt},
    {SDL_SCANCODE_UNKNOWN, SDLK_AC_BACK, std::nullopt},
};

// The game's key for a press; none for the back key and for keys the game does not use.
std::optional<Key> game_key(const SDL_Keysym& k) {
    for (const KeyBinding& b : kKeyBindings) {
        if (b.place != SDL_SCANCODE_UNKNOWN ? k.scancode != b.place : k.sym != b.sym) continue;
        if (b.key == Key::tab && (k.mod & KMOD_SHIFT)) return Key::back_tab;
        return b.key;
    }
    return std::nullopt;
}

// A release by what the key says alone, as no letter is the back key.
bool is_back_key(SDL_Keycode sym) {
    for (const KeyBinding& b : kKeyBindings)
        if (!b.key && b.sym == sym) return true;
    return false;
}

}  // namespace

ViewportRect fit_viewport(int window_w, int window_h) {
    window_w = std::max(1, window_w);
    window_h = std::max(1, window_h);
    float aspect = static_cast<float>(window_w) / static_cast<float>(window_h);
    ViewportRect r{0, 0, window_w, window_h};
    if (aspect > kAspect) {
        r.w = std::clamp(static_cast<int>(std::lround(window_h * kAspect)), 1, window_w);
        r.x = (window_w - r.w) / 2;
    } else if (aspect < kAspect) {
        r.h = std::clamp(static_cast<int>(std::lround(window_w / kAspect)), 1, window_h);
        r.y = (window_h - r.h) / 2;
    }
    return r;
}

struct Desktop::Impl {
    Engine* engine = nullptr;
    Desktop* owner = nullptr;
    DesktopOptions options;
    SDL_Window* window = nullptr;
    std::unique_ptr<DrawBackend> backend;
    std::unique_ptr<SceneRenderer> scene_renderer;
    MixerOut mixer;
    bool audio_tried = false;
    bool audio_installed = false;

    int out_w = 0, out_h = 0;  // renderer output, pixels
    int win_w = 0, win_h = 0;  // window, points
    ViewportRect vp;
    bool notified = false;  // on_viewport_changed has seen the current viewport

    bool mouse_held = false;
    bool finger_held = false;
    SDL_FingerID finger = 0;
    Vec2 last_px{};
    bool paused = false;
    bool quit_requested = false;
    bool headless_driver = false;  // offscreen or dummy video: no real event source
    int frames = 0;
    bool shown = false;

    ~Impl() {
#if defined(__EMSCRIPTEN__)
        web::expose_scene(nullptr, nullptr);
#endif
        engine->main_thread().set_wake(nullptr);
        if (audio_installed && engine->audio().output() == &mixer)
            engine->audio().set_output(nullptr);
        scene_renderer.reset();
        backend.reset();
        if (window) SDL_DestroyWindow(window);
        // The mixer closes its device in its own destructor, before SDL shuts down below.
    }

    void sync_viewport() {
        int ow = 0, oh = 0;
        backend->output_size(ow, oh);
        SDL_GetWindowSize(window, &win_w, &win_h);
        ViewportRect next = fit_viewport(ow, oh);
        bool changed = ow != out_w || oh != out_h || next.x != vp.x || next.y != vp.y ||
                       next.w != vp.w || next.h != vp.h;
        out_w = ow;
        out_h = oh;
        vp = next;
        if (changed) {
            engine->scene().set_screen_size(vp.w, vp.h);
            scene_renderer->invalidate();
            notified = false;
        }
        if (!notified && owner && owner->on_viewport_changed) {
            notified = true;
            owner->on_viewport_changed(vp.w, vp.h);
        }
    }

    // Window points -> viewport pixels.
    Vec2 to_viewport(float x, float y) const {
        float sx = win_w > 0 ? static_cast<float>(out_w) / win_w : 1.0f;
        float sy = win_h > 0 ? static_cast<float>(out_h) / win_h : 1.0f;
        return {x * sx - vp.x, y * sy - vp.y};
    }
    Vec2 to_viewport(const SDL_TouchFingerEvent& f) const {
        return to_viewport(f.x * win_w, f.y * win_h);  // the finger's place is 0..1 of the window
    }
    // Only what the viewport shows takes a press: beyond it lie the bars, and behind them
    // whatever the layout parks off the canvas.
    bool shows(Vec2 px) const {
        return px.x >= 0 && px.y >= 0 && px.x < vp.w && px.y < vp.h;
    }
    // A held pointer that wanders into the bars stays on the viewport's edge, and so does what
    // it drags.
    Vec2 kept_in(Vec2 px) const {
        return {std::clamp(px.x, 0.0f, static_cast<float>(vp.w)),
                std::clamp(px.y, 0.0f, static_cast<float>(vp.h))};
    }
    // The finger the pointer follows; SDL's stand-in touch for the mouse is none.
    bool held_finger(const SDL_TouchFingerEvent& f) const {
        return finger_held && f.fingerId == finger && f.touchId != SDL_MOUSE_TOUCHID;
    }

    void pointer(int kind, Vec2 px) {
        last_px = px;
        Input& in = engine->input();
        if (kind == 0) in.pointer_down(px);
        if (kind == 1) in.pointer_move(px);
        if (kind == 2) in.pointer_up(px);
    }

    void set_paused(bool p) {
        if (p == paused) return;
        paused = p;
        // The game hears of the pause first, so a press it interrupts can be undone rather than
        // completed. A press whose release will land in another window would otherwise hold the
        // pointer forever; end it where it was last seen.
        engine->input().application_pause(p);
        if (p && (mouse_held || finger_held)) {
            mouse_held = finger_held = false;
            pointer(2, last_px);
        }
    }

    // False when the event asks the game to close.
    bool handle(const SDL_Event& ev) {
        switch (ev.type) {
            case SDL_QUIT:
                return false;
            case SDL_WINDOWEVENT:
                switch (ev.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        return false;
                    // The background, on a desktop, is a window out of sight: minimised or
                    // hidden (the page's hidden tab arrives as hidden). Another window taking
                    // the keyboard is no pause: the game stays in view and plays on, and
                    // coming back to it is no return from the background.
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:
                        set_paused(true);
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                        set_paused(false);
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED:
                        sync_viewport();
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                        scene_renderer->invalidate();
                        break;
                    default:
                        break;
                }
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                // What the renderer kept of the last frame is gone: the next one is drawn whole.
                scene_renderer->invalidate();
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                set_paused(true);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                set_paused(false);
                break;
            case SDL_MOUSEBUTTONDOWN: {
                if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT)
                    break;
                if (mouse_held || finger_held) break;
                const Vec2 px =
                    to_viewport(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
                if (!shows(px)) break;
                mouse_held = true;
                pointer(0, px);
                break;
            }
            case SDL_MOUSEMOTION:
                if (ev.motion.which == SDL_TOUCH_MOUSEID || !mouse_held) break;
                pointer(1, kept_in(to_viewport(static_cast<float>(ev.motion.x),
                                               static_cast<float>(ev.motion.y))));
                break;
            case SDL_MOUSEBUTTONUP:
                if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT)
                    break;
                if (!mouse_held) break;
                mouse_held = false;
                pointer(2, kept_in(to_viewport(static_cast<float>(ev.button.x),
                                               static_cast<float>(ev.button.y))));
                break;
            case SDL_FINGERDOWN:
                if (ev.tfinger.touchId == SDL_MOUSE_TOUCHID || mouse_held || finger_held) break;
                if (!shows(to_viewport(ev.tfinger))) break;
                finger_held = true;
                finger = ev.tfinger.fingerId;
                pointer(0, to_viewport(ev.tfinger));
                break;
            case SDL_FINGERMOTION:
                if (!held_finger(ev.tfinger)) break;
                pointer(1, kept_in(to_viewport(ev.tfinger)));
                break;
            case SDL_FINGERUP:
                if (!held_finger(ev.tfinger)) break;
                finger_held = false;
                pointer(2, kept_in(to_viewport(ev.tfinger)));
                break;
            case SDL_KEYDOWN:
                if (std::optional<Key> key = game_key(ev.key.keysym)) {
                    // Held arrows walk on; everything else acts once per press.
                    const bool walks = *key == Key::left || *key == Key::right || *key == Key::up ||
                                       *key == Key::down;
                    if (!ev.key.repeat || walks) engine->input().key_down(*key);
                }
                break;
            case SDL_KEYUP:
                if (is_back_key(ev.key.keysym.sym)) engine->input().back_key();
                break;
            default:
                break;
        }
        return true;
    }

    // False when nothing that shows had changed, so nothing was drawn.
    bool draw_frame(bool whole = false) {
        if (!scene_renderer->draw(vp, whole || !options.redraw_damage_only)) return false;
        ++frames;
        return true;
    }

    // The window opens hidden and shows just before its first frame is drawn, so it is never
    // seen empty while the renderer starts and the sprites load.
    void show() {
        if (shown) return;
        shown = true;
        SDL_ShowWindow(window);
        sync_viewport();
    }

    bool open_backend(std::string& error) {
        RendererChoice choice = options.renderer;
        // The offscreen and dummy drivers have no GPU behind them, and neither has a machine
        // without a GPU device: GL there is a CPU rasteriser, slower to start (~90 ms) and to
        // draw (~10x) than the game's own software renderer.
        const bool no_gpu = options.offscreen || headless_driver || !gpu_device_present();
        if (choice == RendererChoice::automatic)
            choice = no_gpu ? RendererChoice::software : RendererChoice::accelerated;
        bool cpu_gl = no_gpu;
        if (choice == RendererChoice::accelerated) {
            std::string why;
            bool accept_cpu_gl = options.renderer == RendererChoice::accelerated;
            backend = make_gpu_backend(window, options.vsync, accept_cpu_gl, why);
            if (!backend) {
                cpu_gl = cpu_gl || why.find("CPU rasteriser") != std::string::npos;
                if (cpu_gl)
                    log_info("drawing in software: " + why);
                else
                    log_warning("no accelerated renderer (" + why + "); drawing in software");
            }
        }
        // SDL would otherwise put the window surface itself behind a GL texture, on that same
        // CPU rasteriser: an upload and a draw per frame for nothing.
        if (!backend && cpu_gl) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!backend) backend = make_soft_backend(window, options.render_threads, error);
        return backend != nullptr;
    }
};

Desktop::Desktop(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
    impl_->owner = this;
}

namespace {
// What create() started, let go in the reverse order; the next window may open after.
void ShutDownSdl() {
    TTF_Quit();
#if !defined(__EMSCRIPTEN__)
    IMG_Quit();
#endif
    SDL_Quit();
    g_desktop_alive = false;
}
}  // namespace

Desktop::~Desktop() {
    impl_.reset();
    ShutDownSdl();
}

std::unique_ptr<Desktop> Desktop::create(Engine& engine, const DesktopOptions& options,
                                         std::string& error) {
    if (g_desktop_alive) {
        error = "a desktop window is already open";
        return nullptr;
    }
    // The one-desktop guard is released by ~Desktop, or here on failure.
    struct Guard {
        bool armed = true;
        ~Guard() {
            if (armed) ShutDownSdl();
        }
    } guard;
    g_desktop_alive = true;

    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");  // an idle puzzle is no video
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (options.offscreen) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        // Keep the window surface in plain memory; a GL-backed one costs an upload per frame.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    } else {
        SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (const std::string drivers = drivers_to_try(); !drivers.empty())
            SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }

    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("no display available (") + SDL_GetError() +
                "); run with --headless to play without a window";
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string driver_name = driver ? driver : "";
    // Without a display SDL falls back to its offscreen driver; a window there is invisible.
    if (!options.offscreen && (driver_name == "offscreen" || driver_name == "dummy") &&
        !environment_names_driver(driver_name.c_str())) {
        error = "no display available; run with --headless to play without a window";
        return nullptr;
    }
    // Plain-memory window surfaces on drivers without a display (see the offscreen case above).
    if (driver_name == "offscreen" || driver_name == "dummy")
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (TTF_Init() != 0) {
        error = std::string("cannot start the font renderer: ") + TTF_GetError();
        return nullptr;
    }

    auto impl = std::make_unique<Impl>();
    impl->engine = &engine;
    impl->options = options;
    impl->headless_driver = driver_name == "offscreen" || driver_name == "dummy";

    // Window size in points.
    int w = options.width, h = options.height;
#if defined(__EMSCRIPTEN__)
    // The page is the window: the canvas fills it and the viewport letterboxes inside.
    if (w <= 0 && h <= 0 && !options.offscreen) web::page_size(w, h);
#endif
    if (w <= 0 && h <= 0) {
        if (options.offscreen) {
            w = 720;
            h = 1280;
        } else {
            SDL_Rect usable{0, 0, 0, 0};
            if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.h <= 0)
                usable = {0, 0, 1080, 1080};
            h = static_cast<int>(usable.h * 0.9);
            w = static_cast<int>(std::lround(h * 9.0 / 16.0));
            if (w > usable.w * 0.9) {
                w = static_cast<int>(usable.w * 0.9);
                h = static_cast<int>(std::lround(w * 16.0 / 9.0));
            }
        }
    } else if (w <= 0) {
        w = static_cast<int>(std::lround(h * 9.0 / 16.0));
    } else if (h <= 0) {
        h = static_cast<int>(std::lround(w * 16.0 / 9.0));
    }
    w = std::max(w, 1);
    h = std::max(h, 1);

    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
#if defined(__EMSCRIPTEN__)
    // A page's window surface is one pixel per CSS pixel whatever the screen's density; the
    // canvas must be too, or the picture fills only part of it. Only WebGL draws finer.
    if (!gpu_device_present()) flags &= ~static_cast<Uint32>(SDL_WINDOW_ALLOW_HIGHDPI);
#endif
    impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                    SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!impl->window) {
        error = std::string("cannot open a window (") + SDL_GetError() +
                "); run with --headless to play without a window";
        return nullptr;
    }
    // A player's window stays big enough to play in; an offscreen one is the size it was asked.
    if (!options.offscreen) SDL_SetWindowMinimumSize(impl->window, 180, 320);

    std::string icon =
        (options.asset_dir.empty() ? std::string() : options.asset_dir + "/") + "sprites/icon.png";
    // No icon is no fault; anything but a picture file at its name is worth a line.
    const FileRead probe = check_regular_file(icon, {.max_bytes = kMostIconBytes});
    if (!probe && probe.problem != FileRead::Problem::missing)
        log_warning("window icon " + probe.error);
    if (probe) {
        std::string why;
        if (SDL_Surface* s = load_png(icon, why)) {
            SDL_SetWindowIcon(impl->window, s);
            SDL_FreeSurface(s);
        } else {
            log_warning("window icon " + why);
        }
    }

    std::string backend_error;
    if (!impl->open_backend(backend_error)) {
        error = "cannot draw into the window: " + backend_error;
        return nullptr;
    }
    impl->scene_renderer = std::make_unique<SceneRenderer>(
        engine, *impl->backend, options.asset_dir, options.fonts, options.sprite_variant);

    // Work posted from another thread while the loop sleeps in wait_for_events wakes it.
    engine.main_thread().set_wake([] {
        SDL_Event wake{};
        wake.type = SDL_USEREVENT;
        SDL_PushEvent(&wake);
    });

    impl->sync_viewport();
#if defined(__EMSCRIPTEN__)
    web::expose_scene(&engine, [d = impl.get()](Vec2 px) {
        const float sx = d->out_w > 0 ? static_cast<float>(d->win_w) / d->out_w : 1.0f;
        const float sy = d->out_h > 0 ? static_cast<float>(d->win_h) / d->out_h : 1.0f;
        return Vec2{(px.x + d->vp.x) * sx, (px.y + d->vp.y) * sy};
    });
#endif
    guard.armed = false;
    return std::unique_ptr<Desktop>(new Desktop(std::move(impl)));
}

void Desktop::load_sprites(SpritePrefetch* prefetched) {
    impl_->scene_renderer->load_sprites(prefetched ? prefetched->state_.get() : nullptr);
}

void Desktop::load_first_sprites(SpritePrefetch* prefetched) {
    impl_->scene_renderer->load_sprites(prefetched ? prefetched->state_.get() : nullptr, false);
}

void Desktop::load_rest_in_background() {
    impl_->scene_renderer->load_rest_in_background();
}

void Desktop::sprite_files_arrived() {
    SceneRenderer::sprite_files_arrived();
}

void Desktop::load_sounds() {
    // The device opens here rather than at create: the first frame never waits for it, and a run
    // that ends before its first sound never waits for SDL to drain it (two buffers, ~50 ms).
    if (impl_->options.audio && !impl_->audio_tried) {
        impl_->audio_tried = true;
        std::string audio_error;
        if (!impl_->mixer.open(audio_error))
            log_warning("No sound: no audio device could be opened, the game is silent (" +
                        audio_error + ")");
    }
    if (!impl_->mixer.is_open()) return;
    impl_->mixer.load(impl_->engine->audio());
    impl_->engine->audio().set_output(&impl_->mixer);
    impl_->audio_installed = true;
}

bool Desktop::audio_open() const {
    return impl_->mixer.is_open();
}
int Desktop::sounds_playing() const {
    return impl_->mixer.playing();
}

bool Desktop::pump_events() {
    bool open = true;
    SDL_Event ev;
    while (SDL_PollEvent(&ev))
        if (!impl_->handle(ev)) open = false;
    impl_->sync_viewport();
    return open;
}

void Desktop::wait_for_events(double max_seconds) {
    constexpr double kForever = 3600.0 * 1000.0;
    double ms = max_seconds < 0 ? kForever : std::min(std::ceil(max_seconds * 1000.0), kForever);
    if (!impl_->headless_driver) {
        SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
        return;
    }
    // The offscreen and dummy drivers have nothing to block on, and SDL would poll them every
    // millisecond. Only pushed events and quit signals arrive there: a check every 10 ms will do.
    Uint64 start = SDL_GetTicks64();
    for (;;) {
        SDL_PumpEvents();
        if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return;
        double left = ms - static_cast<double>(SDL_GetTicks64() - start);
        if (left <= 0) return;
        SDL_Delay(static_cast<Uint32>(std::min(left, 10.0)));
    }
}

bool Desktop::render_if_changed() {
    impl_->show();
    impl_->sync_viewport();
    const bool changed = impl_->scene_renderer->collect(impl_->vp) && impl_->draw_frame();
    if (changed) impl_->backend->present();
    impl_->scene_renderer->load_background(kPrepareBudgetMs);
    impl_->scene_renderer->prepare_hidden(impl_->vp, kPrepareBudgetMs);
    impl_->scene_renderer->prepare_expected(impl_->vp, kPrepareBudgetMs);
    return changed;
}

void Desktop::render() {
    impl_->show();
    impl_->sync_viewport();
    impl_->scene_renderer->collect(impl_->vp);
    impl_->draw_frame(/*whole=*/true);
    impl_->backend->present();
}

int Desktop::frames_drawn() const {
    return impl_->frames;
}

bool Desktop::capture(Image& out, bool whole_window) {
    Impl& d = *impl_;
    d.show();
    d.sync_viewport();
    d.scene_renderer->collect(d.vp);
    d.draw_frame();
    // Read before presenting: an accelerated back buffer is undefined afterwards.
    const SDL_Rect rect =
        whole_window ? SDL_Rect{0, 0, d.out_w, d.out_h} : SDL_Rect{d.vp.x, d.vp.y, d.vp.w, d.vp.h};
    out.width = rect.w;
    out.height = rect.h;
    out.rgba.assign(static_cast<std::size_t>(rect.w) * rect.h * 4, 0);
    bool ok = d.backend->read(rect, out.rgba.data());
    d.backend->present();
    if (!ok) {
        log_warning(std::string("cannot read the frame back: ") + SDL_GetError());
        out = {};
        return false;
    }
    return true;
}

#if !defined(__EMSCRIPTEN__)
namespace {
// An SDL_RWops that appends to a byte vector, so the PNG is whole in memory before any of it
// reaches the disk.
struct ByteSink {
    std::vector<std::uint8_t>* out;
    Sint64 pos = 0;
};
ByteSink& sink_of(SDL_RWops* rw) {
    return *static_cast<ByteSink*>(rw->hidden.unknown.data1);
}
Sint64 sink_size(SDL_RWops* rw) {
    return static_cast<Sint64>(sink_of(rw).out->size());
}
Sint64 sink_seek(SDL_RWops* rw, Sint64 offset, int whence) {
    ByteSink& s = sink_of(rw);
    const Sint64 base = whence == RW_SEEK_SET   ? 0
                        : whence == RW_SEEK_CUR ? s.pos
                                                : static_cast<Sint64>(s.out->size());
    if (offset < -base) return SDL_SetError("seek before the start");
    s.pos = base + offset;
    return s.pos;
}
std::size_t sink_read(SDL_RWops*, void*, std::size_t, std::size_t) {
    return 0;
}
std::size_t sink_write(SDL_RWops* rw, const void* data, std::size_t size, std::size_t count) {
    ByteSink& s = sink_of(rw);
    if (size == 0 || count == 0) return 0;
    if (count > SIZE_MAX / size) return 0;
    const std::size_t bytes = size * count;
    const std::size_t end = static_cast<std::size_t>(s.pos) + bytes;
    if (end > s.out->size()) s.out->resize(end);
    std::memcpy(s.out->data() + s.pos, data, bytes);
    s.pos = static_cast<Sint64>(end);
    return count;
}
int sink_close(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}
}  // namespace

#endif

bool Desktop::encode_png(std::vector<std::uint8_t>& png, bool whole_window) {
    png.clear();
    Image img;
    if (!capture(img, whole_window)) return false;
#if defined(__EMSCRIPTEN__)
    // The page carries no SDL_image: the picture codec the program installed writes it.
    std::string error;
    if (!impl_->options.pictures) {
        log_warning("screenshot: no picture codec to encode the PNG with");
        return false;
    }
    png = impl_->options.pictures->encode_png(img, error);
    if (png.empty()) log_warning("screenshot: cannot encode the PNG (" + error + ")");
    return !png.empty();
#else
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(img.rgba.data(), img.width, img.height, 32,
                                                        img.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        log_warning(std::string("screenshot: ") + SDL_GetError());
        return false;
    }
    ByteSink sink{&png};
    SDL_RWops* rw = SDL_AllocRW();
    int rc = -1;
    if (rw) {
        rw->type = SDL_RWOPS_UNKNOWN;
        rw->size = sink_size;
        rw->seek = sink_seek;
        rw->read = sink_read;
        rw->write = sink_write;
        rw->close = sink_close;
        rw->hidden.unknown.data1 = &sink;
        rc = IMG_SavePNG_RW(s, rw, 1);
    }
    SDL_FreeSurface(s);
    if (rc != 0 || png.empty()) {
        log_warning(std::string("screenshot: cannot encode the PNG (") + IMG_GetError() + ")");
        png.clear();
        return false;
    }
    return true;
#endif
}

bool Desktop::save_screenshot(const std::string& png_path) {
    std::string error;
    auto file = ReplaceFile::begin(png_path, error);
    std::vector<std::uint8_t> png;
    if (file && encode_png(png) && file->commit(png, error)) return true;
    if (!error.empty()) log_warning("screenshot: " + error);
    return false;
}

void Desktop::run_loop(const std::function<void(double dt)>& step) {
    using clock = std::chrono::steady_clock;
    auto seconds = [](clock::duration d) { return std::chrono::duration<double>(d).count(); };
    Engine& engine = *impl_->engine;
    impl_->quit_requested = false;
#if defined(__EMSCRIPTEN__)
    // The browser paces the frames (and stops them in a hidden tab); each one is a turn.
    // The last step's time, shared with the wakes that step without a frame.
    auto last_step = std::make_shared<clock::time_point>(clock::now());
    auto leave_if_asked = [this] {
        // A page cannot close itself: quitting goes back to where the player came from, and
        // the game goes on if there is nowhere to go.
        if (impl_->quit_requested) {
            impl_->quit_requested = false;
            web::leave_page();
        }
    };
    web::run_frames(
        [this, &engine, step, last = last_step, seconds, leave_if_asked, first = true]() mutable {
            const auto now = clock::now();
            pump_events();
            for (int n = web::take_back_presses(); n > 0; --n)
                engine.input().back_key();
            if (web::take_sprite_arrivals()) sprite_files_arrived();
            double dt = std::min(seconds(now - *last), kMaxSlice);
            *last = now;
            if (step)
                step(dt);
            else
                engine.step(dt);
            const bool drawn = render_if_changed();
            web::note_frame(seconds(clock::now() - now) * 1000.0, first, drawn);
            first = false;
            leave_if_asked();
            return true;
        },
        [this, &engine, step, last = last_step, leave_if_asked](double dt) {
            *last = clock::now();
            if (step)
                step(dt);
            else
                engine.step(dt);
            leave_if_asked();
            // Only what would draw something calls for a frame.
            impl_->sync_viewport();
            return engine.animating() || impl_->scene_renderer->collect(impl_->vp);
        });
#endif
    auto last = clock::now();
    double idle = 0;  // time spent waiting on purpose since the last step
    while (!impl_->quit_requested) {
        if (!pump_events()) break;
        auto frame_start = clock::now();
        double busy = std::max(0.0, seconds(frame_start - last) - idle);
        double dt = std::min(busy, kMaxSlice) + idle;
        last = frame_start;
        idle = 0;
        // Hand out the time in slices, so per-frame code never sees a huge step.
        do {
            double slice = std::min(dt, kMaxSlice);
            if (step)
                step(slice);
            else
                engine.step(slice);
            dt -= slice;
        } while (dt > 1e-9 && !impl_->quit_requested);
        if (impl_->quit_requested) break;
        render_if_changed();

        if (engine.animating()) {
            int fps = std::max(1, engine.target_frame_rate);
            double left = 1.0 / fps - seconds(clock::now() - frame_start);
            // Paced by sleeping, not by waiting for events: a burst of mouse motion must not
            // turn into a burst of frames. Input waits in SDL's queue until the next turn.
            if (left > 0.001) SDL_Delay(static_cast<Uint32>(left * 1000.0));
        } else {
            double wake = engine.routines().next_wake_in();
            auto before = clock::now();
            wait_for_events(wake);
            double waited = seconds(clock::now() - before);
            // Idle time counts in full up to the wake-up it waited for.
            idle = wake < 0 ? std::min(waited, kMaxSlice) : std::min(waited, wake + kMaxSlice);
        }
    }
}

bool Desktop::copy_to_clipboard(const std::string& text) {
#if defined(__EMSCRIPTEN__)
    if (web::copy_text(text)) return true;
    log_warning("cannot copy to the clipboard: the browser has none for this page");
    return false;
#endif
    if (SDL_SetClipboardText(text.c_str()) == 0) return true;
    log_warning(std::string("cannot copy to the clipboard: ") + SDL_GetError());
    return false;
}

void Desktop::request_quit() {
    impl_->quit_requested = true;
}

ViewportRect Desktop::viewport() const {
    return impl_->vp;
}
int Desktop::output_width() const {
    return impl_->out_w;
}
int Desktop::output_height() const {
    return impl_->out_h;
}
std::uint32_t Desktop::window_id() const {
    return SDL_GetWindowID(impl_->window);
}
bool Desktop::software() const {
    return impl_->backend->software();
}

}  // namespace eng
