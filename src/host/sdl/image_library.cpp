// SDL_image is loaded the first time a file needs it, not with the program: the quick PNG reader
// takes the sprites the game ships, so the codec library and its own (JPEG, TIFF, WebP and what
// those need) usually wait until a screenshot is written. These are the calls the game makes,
// passed on to the library once loaded; without it they fail with an SDL error.
//
// The PNG codec is set up once, under a lock, before a file is read: loads run on several
// threads at start-up and its set-up is not safe to race.
#include <SDL.h>
#include <SDL_image.h>

#include <mutex>

#include "host/sdl/lazy_library.h"

namespace {

constinit eng::LazyLibrary g_library("SDL_image");

std::mutex g_mutex;
bool g_codec_ready = false;  // under g_mutex

// False (SDL error set) without the library.
bool codec_ready() {
    std::lock_guard lock(g_mutex);
    if (g_codec_ready) return true;
    static auto* init = g_library.entry<decltype(IMG_Init)>("IMG_Init");
    if (!init) return false;
    init(IMG_INIT_PNG);
    g_codec_ready = true;
    return true;
}

}  // namespace

int IMG_Init(int flags) {
    static auto* f = g_library.entry<decltype(IMG_Init)>("IMG_Init");
    if (!f) return 0;
    std::lock_guard lock(g_mutex);
    int done = f(flags);
    if (done & IMG_INIT_PNG) g_codec_ready = true;
    return done;
}

void IMG_Quit(void) {
    std::lock_guard lock(g_mutex);
    if (!g_codec_ready) return;  // never loaded, or already quit: nothing to undo
    static auto* f = g_library.entry<decltype(IMG_Quit)>("IMG_Quit");
    if (f) f();
    g_codec_ready = false;
}

SDL_Surface* IMG_Load(const char* file) {
    static auto* f = g_library.entry<decltype(IMG_Load)>("IMG_Load");
    return f && codec_ready() ? f(file) : nullptr;
}

SDL_Surface* IMG_Load_RW(SDL_RWops* src, int freesrc) {
    static auto* f = g_library.entry<decltype(IMG_Load_RW)>("IMG_Load_RW");
    if (f && codec_ready()) return f(src, freesrc);
    if (src && freesrc) SDL_RWclose(src);
    return nullptr;
}

int IMG_SavePNG(SDL_Surface* surface, const char* file) {
    static auto* f = g_library.entry<decltype(IMG_SavePNG)>("IMG_SavePNG");
    return f && codec_ready() ? f(surface, file) : -1;
}

int IMG_SavePNG_RW(SDL_Surface* surface, SDL_RWops* dst, int freedst) {
    static auto* f = g_library.entry<decltype(IMG_SavePNG_RW)>("IMG_SavePNG_RW");
    if (f && codec_ready()) return f(surface, dst, freedst);
    if (dst && freedst) SDL_RWclose(dst);
    return -1;
}
