// SDL_mixer is loaded with the first sound, not with the program. Its codecs, and theirs, are a
// third of the libraries the game would otherwise map before its first frame, and the game only
// ever mixes its own clips. These are the few calls the mixer makes, each passed on to the
// library once it is loaded; without it they fail the way SDL_mixer fails, with an SDL error.
#include <SDL.h>
#include <SDL_mixer.h>

#include "host/sdl/lazy_library.h"

namespace {

constinit eng::LazyLibrary g_library("SDL_mixer");

}  // namespace

int Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunksize) {
    static auto* f = g_library.entry<decltype(Mix_OpenAudio)>("Mix_OpenAudio");
    return f ? f(frequency, format, channels, chunksize) : -1;
}

void Mix_CloseAudio(void) {
    static auto* f = g_library.entry<decltype(Mix_CloseAudio)>("Mix_CloseAudio");
    if (f) f();
}

int Mix_QuerySpec(int* frequency, Uint16* format, int* channels) {
    static auto* f = g_library.entry<decltype(Mix_QuerySpec)>("Mix_QuerySpec");
    return f ? f(frequency, format, channels) : 0;
}

int Mix_AllocateChannels(int numchans) {
    static auto* f = g_library.entry<decltype(Mix_AllocateChannels)>("Mix_AllocateChannels");
    return f ? f(numchans) : 0;
}

int Mix_Volume(int channel, int volume) {
    static auto* f = g_library.entry<decltype(Mix_Volume)>("Mix_Volume");
    return f ? f(channel, volume) : 0;
}

Mix_Chunk* Mix_QuickLoad_RAW(Uint8* mem, Uint32 len) {
    static auto* f = g_library.entry<decltype(Mix_QuickLoad_RAW)>("Mix_QuickLoad_RAW");
    return f ? f(mem, len) : nullptr;
}

void Mix_FreeChunk(Mix_Chunk* chunk) {
    static auto* f = g_library.entry<decltype(Mix_FreeChunk)>("Mix_FreeChunk");
    if (f) f(chunk);
}

int Mix_PlayChannel(int channel, Mix_Chunk* chunk, int loops) {
    static auto* f = g_library.entry<decltype(Mix_PlayChannel)>("Mix_PlayChannel");
    return f ? f(channel, chunk, loops) : -1;
}

int Mix_HaltChannel(int channel) {
    static auto* f = g_library.entry<decltype(Mix_HaltChannel)>("Mix_HaltChannel");
    return f ? f(channel) : 0;
}

int Mix_GroupOldest(int tag) {
    static auto* f = g_library.entry<decltype(Mix_GroupOldest)>("Mix_GroupOldest");
    return f ? f(tag) : -1;
}

int Mix_Playing(int channel) {
    static auto* f = g_library.entry<decltype(Mix_Playing)>("Mix_Playing");
    return f ? f(channel) : 0;
}
