// The floor the page's load and frames are measured against (web/browser_test.js): a page built
// as the game's is, on the same SDL, that opens its canvas and presents one frame and does
// nothing else. What the game takes beyond it is the game's own.
#include <SDL.h>
#include <emscripten.h>

namespace {
SDL_Renderer* g_renderer = nullptr;
}  // namespace

// clang-format off
// When the frame is up, and what it took.
EM_JS(void, floor_note_frame, (double ms), {
    const s = Module.floorFrames;
    s.first = performance.now();
    s.busiest = ms;
    s.count++;
});
// clang-format on

namespace {
void frame() {
    const double start = emscripten_get_now();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    SDL_SetRenderDrawColor(g_renderer, 43, 26, 14, 255);
    SDL_RenderClear(g_renderer);
    SDL_RenderPresent(g_renderer);
    floor_note_frame(emscripten_get_now() - start);
    emscripten_cancel_main_loop();
}
}  // namespace

int main() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          390, 844, SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) return 1;
    g_renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!g_renderer) g_renderer = SDL_CreateRenderer(window, -1, 0);
    if (!g_renderer) return 1;
    emscripten_set_main_loop(frame, 0, 1);
    return 0;
}
