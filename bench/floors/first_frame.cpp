// The floor for the game's cold start: a bare SDL program that opens the window the game opens,
// with the same driver, presents one frame and exits. The game's start-up is timed against it.
//
//   floor_first_frame --offscreen   720 x 1280 on the offscreen driver
//   floor_first_frame               the game's visible window size, drawn in software
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    bool offscreen = argc > 1 && std::strcmp(argv[1], "--offscreen") == 0;
    if (offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    // A plain-memory window surface: software rendering, with no GL behind the surface.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "floor_first_frame: %s\n", SDL_GetError());
        return 1;
    }
    // The game's window size rule: 720 x 1280 offscreen, else 90% of the usable height at 9:16.
    int w = 720, h = 1280;
    if (!offscreen) {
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
    SDL_Window* window =
        SDL_CreateWindow("Tessaroo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface) {
        std::fprintf(stderr, "floor_first_frame: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 28, 20, 14));
    SDL_UpdateWindowSurface(window);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
