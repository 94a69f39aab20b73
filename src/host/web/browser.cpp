#include "host/web/browser.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <utility>

#include "engine/log.h"

// web/library_tessaroo.js: pulls in the browser helpers SDL's audio needs.
extern "C" void tess_web_link_helpers();

namespace {

std::function<bool()>* g_turn = nullptr;
std::function<void(const std::string&)> g_storage_listener;
int g_back_presses = 0;
bool g_sprites_arrived = false;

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

EM_JS(int, js_webgl, (), {
    try {
        const c = document.createElement("canvas");
        return c.getContext("webgl2") || c.getContext("webgl") ? 1 : 0;
    } catch (e) {
        return 0;
    }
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

EM_JS(void, js_note_frame, (double draw_ms, int first), {
    const s = Module.tessFrames ||
              (Module.tessFrames = {count: 0, busiest: 0, first: null, slowest: []});
    if (first && s.first === null) s.first = performance.now();
    if (s.first !== null) {
        s.count++;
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
// clang-format on

void tell_storage_problem() {
    char* why = js_take_storage_problem();
    if (!why) return;
    const std::string text(why);
    std::free(why);
    eng::log_warning("storage: " + text);
    if (g_storage_listener) g_storage_listener(text);
}

void one_turn() {
    tell_storage_problem();
    if (!(*g_turn)()) emscripten_cancel_main_loop();
}

}  // namespace

// The page calls this when the browser goes back (web/shell.js).
extern "C" EMSCRIPTEN_KEEPALIVE void tess_web_back() {
    ++g_back_presses;
}

// The page calls this once the dark wood's pictures are in place (web/sprites.js).
extern "C" EMSCRIPTEN_KEEPALIVE void tess_web_sprites_arrived() {
    g_sprites_arrived = true;
}

namespace eng::web {

int take_back_presses() {
    const int n = g_back_presses;
    g_back_presses = 0;
    return n;
}

bool take_sprite_arrivals() {
    return std::exchange(g_sprites_arrived, false);
}

void run_frames(std::function<bool()> turn) {
    // Lives for the page: the frames call it until the tab closes.
    tess_web_link_helpers();
    g_turn = new std::function<bool()>(std::move(turn));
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

void note_frame(double draw_ms, bool first) {
    js_note_frame(draw_ms, first ? 1 : 0);
}

void publish_state(const std::string& line) {
    js_publish_state(line.c_str());
}

}  // namespace eng::web
