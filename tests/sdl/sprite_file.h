#pragma once
// A shipped sprite's pixels, read as the art generator wrote them, for tests that look at the art.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tess::test {

struct Sprite {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;  // rows top down, 4 bytes a pixel
};

// assets/sprites/<name>.png; an empty sprite and a failure where it cannot be read.
inline Sprite LoadSprite(const std::string& name) {
    Sprite out;
    const std::string path = std::string(TESS_ASSET_DIR) + "/sprites/" + name + ".png";
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) {
        ADD_FAILURE() << "cannot read " << path << ": " << IMG_GetError();
        return out;
    }
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!s) {
        ADD_FAILURE() << "cannot convert " << path << ": " << SDL_GetError();
        return out;
    }
    out.w = s->w;
    out.h = s->h;
    out.rgba.resize(static_cast<std::size_t>(s->w) * s->h * 4);
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y)
        std::copy_n(
            static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch,
            s->w * 4, &out.rgba[static_cast<std::size_t>(y) * s->w * 4]);
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return out;
}

}  // namespace tess::test
