#include "host/web/browser.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

#include "engine/engine.h"
#include "engine/log.h"
#include "host/files/text_store.h"

// web/library_tessaroo.js: pulls in the browser helpers SDL's audio needs.
extern "C" void tess_web_link_helpers();

namespace {

using eng::Engine;
using eng::Image;
using eng::SpriteRegistry;

std::function<bool()>* g_turn = nullptr;
std::function<bool(double)>* g_settle = nullptr;
std::function<void(const std::string&)> g_storage_listener;
int g_back_presses = 0;
SpriteRegistry* g_sprites = nullptr;
bool g_resting = false;
double g_rest_began_ms = 0;
double g_turn_began_ms = 0;  // when the last frame started, as its own clock saw it
double g_rest_wake_in = -1;  // seconds to the routine the resting loop waits for; -1: none

// Pictures handed to the registry per frame once the game runs: each is uploaded when first
// drawn, so a frame takes a few rather than all of them.
constexpr std::size_t kSpriteBytesPerFrame = 2u << 20;
// The longest step a frame hands the engine (as the desktop loop's): a longer sleep for a
// routine is handed out in steps of this size before the frame that wakes.
constexpr double kLongestStep = 0.1;
// A rest shorter than a frame needs no catching up.
constexpr double kFrameMs = 1000.0 / 60.0;

// clang-format off
EM_JS(void, js_page_size, (int* w, int* h), {
    HEAP32[w >> 2] = Math.max(1, Math.round(window.innerWidth));
    HEAP32[h >> 2] = Math.max(1, Math.round(window.innerHeight));
});

EM_JS(int, js_open_url, (const char* url), {
    try {
        return window.open(UTF8ToString(url), "_blank", "noopener") ? 1 : 0;
    } catch (e) {
        return 0;
    }
});

EM_JS(int, js_copy_text, (const char* text), {
    const t = UTF8ToString(text);
    try {
        if (navigator.clipboard && navigator.clipboard.writeText) {
            navigator.clipboard.writeText(t).catch((e) => console.warn("clipboard: " + e));
            return 1;
        }
        const area = document.createElement("textarea");
        area.value = t;
        document.body.appendChild(area);
        area.select();
        const ok = document.execCommand("copy");
        area.remove();
        return ok ? 1 : 0;
    } catch (e) {
        return 0;
    }
});

EM_JS(int, js_online, (), { return navigator.onLine === false ? 0 : 1; });

// Two steps: the page keeps one entry of its own above where it was opened (web/shell.js).
EM_JS(void, js_leave_page, (), { history.go(-2); });

// The answer is kept: the window asks more than once, and each probe is a context of its own.
// The probe's context is let go at once, so it holds nothing the game's own needs.
EM_JS(int, js_webgl, (), {
    if (Module.tessWebgl === undefined) {
        let gl = null;
        try {
            const c = document.createElement("canvas");
            gl = c.getContext("webgl2") || c.getContext("webgl");
        } catch (e) {
            gl = null;
        }
        Module.tessWebgl = gl ? 1 : 0;
        const lose = gl && gl.getExtension("WEBGL_lose_context");
        if (lose) lose.loseContext();
    }
    return Module.tessWebgl;
});

EM_JS(char*, js_take_storage_problem, (), {
    const why = Module.tessStorage && Module.tessStorage.problem;
    if (!why || Module.tessStorage.told) return 0;
    Module.tessStorage.told = true;
    const bytes = lengthBytesUTF8(why) + 1;
    const out = _malloc(bytes);
    stringToUTF8(why, out, bytes);
    return out;
});

EM_JS(void, js_note_frame, (double draw_ms, int first, int drawn), {
    const s = Module.tessFrames ||
              (Module.tessFrames = {count: 0, blank: 0, busiest: 0, first: null, slowest: []});
    if (first && s.first === null) {
        s.first = performance.now();
        if (Module.tessAfterFirstFrame) setTimeout(Module.tessAfterFirstFrame, 0);
    }
    if (s.first !== null) {
        s.count++;
        if (!drawn) s.blank++;
        s.busiest = Math.max(s.busiest, draw_ms);
        // The five slowest, with when they happened, to tell a one-off from a habit.
        s.slowest.push({ms: draw_ms, at: Math.round(performance.now())});
        s.slowest.sort((a, b) => b.ms - a.ms);
        s.slowest.length = Math.min(s.slowest.length, 5);
    }
});

EM_JS(char*, js_language, (), {
    const tag = (navigator.languages && navigator.languages[0]) || navigator.language || "";
    const bytes = lengthBytesUTF8(tag) + 1;
    const out = _malloc(bytes);
    stringToUTF8(tag, out, bytes);
    return out;
});

EM_JS(void, js_publish_state, (const char* line), { Module.tessState = UTF8ToString(line); });

// The next decoded picture waiting for the game: its name (malloc'd), width and height; null
// when none waits (web/sprites.js fills the queue).
EM_JS(char*, js_sprite_waiting, (int* w, int* h), {
    const q = Module.tessSprites && Module.tessSprites.queue;
    if (!q || !q.length) return 0;
    HEAP32[w >> 2] = q[0].width;
    HEAP32[h >> 2] = q[0].height;
    const bytes = lengthBytesUTF8(q[0].name) + 1;
    const out = _malloc(bytes);
    stringToUTF8(q[0].name, out, bytes);
    return out;
});

// Takes the waiting picture off the queue, its pixels copied to `into` (`size` bytes) when they
// fit exactly.
EM_JS(int, js_sprite_take, (std::uint8_t* into, double size), {
    const st = Module.tessSprites;
    const s = st.last = st.queue.shift();
    if (!into || s.pixels.length !== size) return 0;
    HEAPU8.set(s.pixels, into);
    return 1;
});

// Notes whether the game took the picture last taken, by name and language, for the page's test.
EM_JS(void, js_sprite_landed, (int ok), {
    const st = Module.tessSprites;
    if (ok) st.given[st.last.name] = st.last.korean ? "ko" : "en";
    st.last = null;
});

// While the loop rests, any input, a change of the page's size or visibility, and the timer wake
// it: in the capture phase, before SDL's own listeners queue the event.
EM_JS(void, js_listen_for_wake, (), {
    const wake = () => {
        if (Module.tessResting) Module._tess_web_wake(0);
    };
    for (const type of ["pointerdown", "pointermove", "pointerup", "pointercancel", "touchstart",
                        "touchmove", "touchend", "touchcancel", "mousedown", "mousemove",
                        "mouseup", "wheel", "keydown", "keyup", "resize", "orientationchange",
                        "visibilitychange", "focus", "blur", "fullscreenchange"]) {
        window.addEventListener(type, wake, {capture: true, passive: true});
    }
});

EM_JS(void, js_rest, (int resting, double wake_ms), {
    Module.tessResting = !!resting;
    if (Module.tessWakeTimer) clearTimeout(Module.tessWakeTimer);
    Module.tessWakeTimer = null;
    if (resting && wake_ms >= 0) {
        Module.tessWakeTimer = setTimeout(() => {
            Module.tessWakeTimer = null;
            if (Module.tessResting) Module._tess_web_wake(1);
        }, wake_ms);
    }
});

// A store's write waits: the page's storage sync writes it (web/storage.js).
EM_JS(void, js_files_waiting, (), {
    if (Module.tessFilesWaiting) Module.tessFilesWaiting();
});
// clang-format on

// Up to `budget` bytes of waiting pictures into the registry (at least one picture).
void hand_over_sprites(std::size_t budget) {
    if (!g_sprites) return;
    std::size_t given = 0;
    while (given < budget) {
        int w = 0, h = 0;
        char* name = js_sprite_waiting(&w, &h);
        if (!name) return;
        const std::string sprite(name);
        std::free(name);
        Image image;
        const int most = SpriteRegistry::kMaxPixelSide;
        if (w > 0 && h > 0 && w <= most && h <= most) {
            image.width = w;
            image.height = h;
            image.rgba.resize(static_cast<std::size_t>(w) * h * 4);
        }
        if (!js_sprite_take(image.rgba.empty() ? nullptr : image.rgba.data(),
                            static_cast<double>(image.rgba.size())))
            image = {};
        given += image.rgba.size() + 1;
        // Pixels that do not fit their size are refused with a warning; the sprite keeps its tint.
        js_sprite_landed(g_sprites->add_pixels(sprite, std::move(image)) != 0 ? 1 : 0);
    }
}

// Sleeps when nothing moves and nothing is due; the timer wakes it for a routine due. False
// when the loop is to go on.
bool rest_if_still() {
    Engine* engine = Engine::current_or_null();
    if (!engine || engine->animating()) return false;
    if (EM_ASM_INT({ return Module.tessSprites && Module.tessSprites.queue.length ? 1 : 0; }))
        return false;
    const double wake_in = engine->routines().next_wake_in();
    g_rest_wake_in = wake_in;
    g_resting = true;
    g_rest_began_ms = emscripten_get_now();
    emscripten_pause_main_loop();
    js_rest(1, wake_in < 0 ? -1.0 : wake_in * 1000.0);
    return true;
}

void tell_storage_problem() {
    char* why = js_take_storage_problem();
    if (!why) return;
    const std::string text(why);
    std::free(why);
    eng::log_warning("storage: " + text);
    if (g_storage_listener) g_storage_listener(text);
}

void one_turn() {
    hand_over_sprites(kSpriteBytesPerFrame);
    tell_storage_problem();
    g_turn_began_ms = emscripten_get_now();
    if (!(*g_turn)()) {
        emscripten_cancel_main_loop();
        return;
    }
    rest_if_still();
}

}  // namespace

// Why the page wakes a resting loop (tess_web_wake's argument).
enum Wake { kWakeInput = 0, kWakeTimer = 1, kWakeWork = 2 };

// The page calls this when the resting loop is to go on: for input (or new sprites, a storage
// problem), for the routine it waited for, or for work posted from outside. A frame steps the
// time since the one before it, at most a tenth of a second. The time slept counts in full up
// to the routine the loop waited for, as on the desktop: the engine first gets it in steps of a
// tenth, so the routine comes due when it should. Woken by input after a longer rest, one frame
// then catches the clock up before the input is queued, so that what the input starts begins
// from now rather than a tenth of a second into its motion. Work posted from outside is already
// queued: its frame simply comes.
extern "C" EMSCRIPTEN_KEEPALIVE void tess_web_wake(int why) {
    if (!g_resting || !g_turn) return;
    g_resting = false;
    js_rest(0, -1);
    const double now = emscripten_get_now();
    const double slept = (now - g_turn_began_ms) / 1000.0;
    Engine* engine = Engine::current_or_null();
    if (why == kWakeWork || why == kWakeTimer) {
        // Stepped here, as the frame would have stepped: the frame only comes when something
        // shows a change.
        double left = why == kWakeTimer && g_rest_wake_in >= 0
                          ? std::min(slept, g_rest_wake_in + kLongestStep)
                          : std::min(slept, kLongestStep);
        bool changed = false;
        for (; left > kLongestStep + 1e-6; left -= kLongestStep)
            if (engine) engine->step(kLongestStep);
        changed = (*g_settle)(std::max(left, 0.0));
        g_turn_began_ms = now;
        if (!changed && rest_if_still()) return;
        emscripten_resume_main_loop();
        return;
    }
    if (engine && g_rest_wake_in >= 0) {
        // The waking frame itself steps the last tenth.
        double left = std::min(slept, g_rest_wake_in + kLongestStep) - kLongestStep;
        for (; left > 1e-6; left -= kLongestStep)
            engine->step(std::min(left, kLongestStep));
    }
    if (why == kWakeInput && now - g_rest_began_ms > kFrameMs) {
        g_turn_began_ms = now;
        if (!(*g_turn)()) {
            emscripten_cancel_main_loop();
            return;
        }
    }
    emscripten_resume_main_loop();
}

// The page's storage sync calls this first: the stores' waiting writes land in the folder it
// copies out (web/storage.js).
extern "C" EMSCRIPTEN_KEEPALIVE void tess_web_write_files() {
    eng::write_put_off_files();
}

// The page calls this when the browser goes back (web/shell.js).
extern "C" EMSCRIPTEN_KEEPALIVE void tess_web_back() {
    tess_web_wake(0);  // before the press counts: the catching-up frame must not take it
    ++g_back_presses;
}

namespace eng::web {

int take_back_presses() {
    const int n = g_back_presses;
    g_back_presses = 0;
    return n;
}

bool take_sprite_arrivals() {
    return false;
}

void feed_sprites(SpriteRegistry& sprites) {
    g_sprites = &sprites;
    hand_over_sprites(std::numeric_limits<std::size_t>::max());
}

void run_frames(std::function<bool()> turn, std::function<bool(double dt)> settle) {
    // Lives for the page: the frames call it until the tab closes.
    tess_web_link_helpers();
    g_turn = new std::function<bool()>(std::move(turn));
    g_settle = new std::function<bool(double)>(std::move(settle));
    eng::put_off_text_writes([] { js_files_waiting(); });
    js_listen_for_wake();
    // Work posted from outside (a download's answer) wakes a resting loop too.
    if (Engine* engine = Engine::current_or_null()) {
        engine->main_thread().set_wake([] {
            EM_ASM({
                if (Module.tessResting)
                    setTimeout(
                        function() { Module._tess_web_wake(2); }, 0);
            });
        });
    }
    emscripten_set_main_loop(one_turn, 0, 1);
    std::abort();  // not reached: the browser owns the loop from here
}

void leave_page() {
    js_leave_page();
}

void page_size(int& w, int& h) {
    js_page_size(&w, &h);
}

bool open_url(const std::string& url) {
    return js_open_url(url.c_str()) != 0;
}

bool copy_text(const std::string& text) {
    return js_copy_text(text.c_str()) != 0;
}

bool online() {
    return js_online() != 0;
}

bool webgl_available() {
    return js_webgl() != 0;
}

std::string language() {
    char* tag = js_language();
    std::string out(tag ? tag : "");
    std::free(tag);
    return out;
}

void on_storage_problem(std::function<void(const std::string& why)> listener) {
    g_storage_listener = std::move(listener);
}

double page_ms() {
    return emscripten_get_now();
}

void note_frame(double draw_ms, bool first, bool drawn) {
    js_note_frame(draw_ms, first ? 1 : 0, drawn ? 1 : 0);
}

void publish_state(const std::string& line) {
    js_publish_state(line.c_str());
}

}  // namespace eng::web
