#pragma once
// The desktop backend: a window (or an offscreen one), a renderer for the scene's draw list,
// mouse, touch and keys into eng::Input, and a mixer behind eng::AudioOut. SDL stays in the .cpp
// files; game code only sees this header.
//
// Typical use:
//   std::string error;
//   auto desktop = eng::Desktop::create(engine, options, error);
//   if (!desktop) { print error; return 1; }
//   desktop->on_viewport_changed = [&](int w, int h) { /* re-apply the canvas rule */ };
//   build the scene; desktop->load_sprites(); desktop->render();  // the first frame
//   desktop->load_sounds(); desktop->run_loop();
//
// The engine must outlive the desktop. Only one desktop exists at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/media.h"
#include "engine/node.h"
#include "seams/pictures.h"

namespace eng {

class Engine;
class SpriteRegistry;

// PNG decoding started early, on worker threads, while the window opens. Hand it to
// Desktop::load_sprites, which takes what is decoded and waits for the rest.
class SpritePrefetch {
  public:
    static std::unique_ptr<SpritePrefetch> start(const SpriteRegistry& sprites,
                                                 const std::string& asset_dir,
                                                 const std::string& variant = {});
    // Only what the scene's first frame draws, as it stands: top down to the first image that
    // covers the screen (the intro), for Desktop::load_first_sprites.
    static std::unique_ptr<SpritePrefetch> start_first_frame(Engine& engine,
                                                             const std::string& asset_dir,
                                                             const std::string& variant = {});
    void wait();  // until every file is decoded
    ~SpritePrefetch();
    SpritePrefetch(const SpritePrefetch&) = delete;
    SpritePrefetch& operator=(const SpritePrefetch&) = delete;
    struct State;

  private:
    friend class Desktop;
    explicit SpritePrefetch(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// The faces behind the font ids that text parts name. A text whose id the table does not name
// uses the first entry's face; with an empty table texts are not drawn.
struct FontFace {
    FontId id = 0;
    std::string label;               // for log lines: "no font for <label> texts"
    std::vector<std::string> files;  // tried in order
};
using FontTable = std::vector<FontFace>;

// automatic: the accelerated renderer for a visible window (software if there is none), the
// software one offscreen. accelerated: try it even offscreen (tests compare both).
enum class RendererChoice { automatic, software, accelerated };

struct DesktopOptions {
    bool offscreen = false;  // no visible window: SDL's offscreen driver and the software renderer
    // Window size in points. 0 fits the display (portrait 9:16, about 90% of the usable height);
    // offscreen windows default to 720x1280. Giving one side derives the other at 9:16.
    int width = 0, height = 0;
    std::string asset_dir;  // sprites/<name>.png and sprites/icon.png live under it
    // A second set of some sprites: sprites/<name>.<variant>.png is drawn for <name> where it
    // exists (the game's lettering in another language). Empty: none.
    std::string sprite_variant{};
    std::string title{};
    FontTable fonts{};
    RendererChoice renderer = RendererChoice::automatic;
    bool vsync = true;       // accelerated renderer only
    int render_threads = 0;  // software renderer: 0 picks from the core count, 1 = caller only
    bool audio = true;       // false: never open an audio device
    // Frames after the first draw only what differs from the frame before (false: every frame
    // whole, as the damage tests compare).
    bool redraw_damage_only = true;
    // Writes the screenshots where SDL_image is not linked (the page); may stay null elsewhere.
    PictureCodec* pictures = nullptr;
};

// The game's part of the window, in renderer output pixels.
struct ViewportRect {
    int x = 0, y = 0, w = 0, h = 0;
};

class Desktop {
  public:
    // Null with `error` set when there is no display (or SDL cannot make a window/renderer).
    static std::unique_ptr<Desktop> create(Engine& engine, const DesktopOptions& options,
                                           std::string& error);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Called with the viewport size in pixels on the first pump_events or render after it is set,
    // and whenever the viewport changes. The scene's screen size is already updated by then.
    std::function<void(int w, int h)> on_viewport_changed;

    // Loads sprites/<name>.png for every sprite registered so far. Sprites registered later load
    // on first draw. A missing file logs one warning; the sprite then draws as its tint colour.
    // Pixels given through SpriteRegistry::add_pixels need no call: they upload on first draw.
    void load_sprites(SpritePrefetch* prefetched = nullptr);
    // Takes what `prefetched` decoded and nothing else: every other sprite loads on its first
    // draw, or from load_rest_in_background.
    void load_first_sprites(SpritePrefetch* prefetched);
    // Decodes the sprites not loaded yet on worker threads (where there are none, a little each
    // turn of the loop), those of the screen under a cover first; a draw that needs one sooner
    // decodes it or waits for it. Drawn frames are the same as with everything loaded up front.
    void load_rest_in_background();
    // Sprite files that were missing may be there now (the page fetches the dark wood after the
    // first frame): each sprite still without a picture is tried again on its next draw, and the
    // next render_if_changed draws.
    static void sprite_files_arrived();

    // Opens the audio device (the first call only, unless options.audio is false), converts
    // every clip in engine.audio() for it and installs the mixer as the engine's audio output.
    // Clips added later convert on their first play. Silent (one warning) when no audio device
    // could be opened.
    void load_sounds();
    bool audio_open() const;     // after load_sounds
    int sounds_playing() const;  // mixer channels sounding now

    // Drains pending window, mouse, touch and key events into engine.input().
    // False once the user closed the window.
    bool pump_events();
    // Sleeps until an event arrives or max_seconds pass; negative waits for an event only.
    void wait_for_events(double max_seconds);

    // Draws and presents the scene if anything visible changed since the last drawn frame.
    bool render_if_changed();
    // Draws the whole frame and presents it, unconditionally.
    void render();
    int frames_drawn() const;

    // Draws the current frame and reads it back as RGBA: the viewport, or the whole window with
    // its bars.
    bool capture(Image& out, bool whole_window = false);
    // The current frame (the viewport, or the whole window) as PNG bytes. False, with a warning,
    // if it cannot be made.
    bool encode_png(std::vector<std::uint8_t>& png, bool whole_window = false);
    // Writes that PNG to png_path whole or not at all (see platform/replace_file.h); a warning
    // with the system's reason when it cannot.
    bool save_screenshot(const std::string& png_path);

    // The frame loop. Each turn: pump events, step, render if changed. While the engine is
    // animating, turns are paced to engine.target_frame_rate; when it is not, the loop sleeps in
    // wait_for_events until input arrives or the scheduler's next wake-up. Real time is handed to
    // `step` (engine.step when empty) in slices of at most 0.1 s: time lost to a stall counts as
    // at most 0.1 s, while time spent deliberately idle is caught up in full, so a routine's
    // two-second wait still ends after two seconds. Returns when the window is closed or
    // request_quit() was called.
    void run_loop(const std::function<void(double dt)>& step = {});
    void request_quit();
    // Puts UTF-8 text on the system clipboard; false, with a warning, when it cannot.
    bool copy_to_clipboard(const std::string& text);

    ViewportRect viewport() const;
    int output_width() const;  // renderer output in pixels (differs from points on high DPI)
    int output_height() const;
    std::uint32_t window_id() const;
    bool software() const;  // the renderer in use is the software one

  private:
    struct Impl;
    explicit Desktop(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The letterboxed game rectangle inside a window of that many pixels: the largest centred 9:16
// rectangle (the whole window when it is 9:16).
ViewportRect fit_viewport(int window_w, int window_h);

}  // namespace eng
