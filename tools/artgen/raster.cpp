/*
 * Evaluates a shader over a grid of sample points on several threads and turns an averaged image
 * into a PNG. Colour stays linear and premultiplied from the shader through the Image; save_png()
 * divides the alpha out and encodes sRGB just before writing. hex() goes the other way, bringing
 * authored colours into linear light. Render workers share a row counter and the output image, but
 * each row belongs to a single worker, so pixel writes need no lock.
 */
#include "raster.h"

#include <SDL.h>
#include <SDL_image.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace artgen {

float srgb_to_linear(float v) {
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

float linear_to_srgb(float v) {
    // Values above 1 saturate here instead of encoding past white.
    v = clamp01(v);
    return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

Rgb hex(uint32_t rgb) {
    return {srgb_to_linear(float((rgb >> 16) & 0xff) / 255.0f),
            srgb_to_linear(float((rgb >> 8) & 0xff) / 255.0f),
            srgb_to_linear(float(rgb & 0xff) / 255.0f)};
}

void parallel_rows(int rows, const std::function<void(int)>& fn) {
    // hardware_concurrency() may report 0; without the floor of one, no worker would start and no
    // row would run.
    const unsigned n = std::max(1u, std::thread::hardware_concurrency());
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    pool.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        pool.emplace_back([&] {
            // The atomic counter hands each row to one thread, so slow rows don't hold up a fixed
            // share. fn runs concurrently and must not throw: an exception leaving a thread ends
            // the program.
            for (int row = next++; row < rows; row = next++)
                fn(row);
        });
    }
    for (auto& t : pool)
        t.join();
}

Image render(int w, int h, int ss, const Shader& shade) {
    Image img(w, h);
    const float step = 1.0f / float(ss);
    const float norm = 1.0f / float(ss * ss);
    parallel_rows(h, [&](int y) {
        for (int x = 0; x < w; ++x) {
            Rgba sum;
            for (int sy = 0; sy < ss; ++sy) {
                for (int sx = 0; sx < ss; ++sx) {
                    // Samples sit at the centres of the sub-cells: with ss = 2, pixel 0 is sampled
                    // at 0.25 and 0.75 on each axis.
                    const Vec2 p{float(x) + (float(sx) + 0.5f) * step,
                                 float(y) + (float(sy) + 0.5f) * step};
                    sum = sum + shade(p, step);
                }
            }
            img.at(x, y) = sum * norm;
        }
    });
    return img;
}

bool save_png(const Image& img, const std::string& path) {
    const size_t n = size_t(img.w) * size_t(img.h);
    std::vector<float> rgb(n * 3, 0.0f);
    std::vector<uint8_t> alpha(n), known(n);
    for (size_t i = 0; i < n; ++i) {
        const Rgba& c = img.px[i];
        alpha[i] = uint8_t(std::lround(clamp01(c.a) * 255.0f));
        // Tests the rounded byte, not the float: alpha under about 0.002 stores as 0, so its
        // colour counts as unknown and is grown from neighbours.
        if (alpha[i] == 0) continue;
        const Rgb straight = unpremul(c);
        rgb[i * 3 + 0] = linear_to_srgb(straight.r);
        rgb[i * 3 + 1] = linear_to_srgb(straight.g);
        rgb[i * 3 + 2] = linear_to_srgb(straight.b);
        known[i] = 1;
    }
    // The game scales sprites with bilinear filtering on straight alpha, so the colour hidden
    // under transparent pixels leaks into edges. Grow the edge colours outwards a few pixels so
    // scaled edges keep their own hue instead of fringing to black.
    for (int pass = 0; pass < 6; ++pass) {
        // Reads known, marks next, so growth moves one pixel per pass. Marking in place would
        // smear colour right and down within a single scan.
        std::vector<uint8_t> next = known;
        for (int y = 0; y < img.h; ++y) {
            for (int x = 0; x < img.w; ++x) {
                const size_t i = size_t(y) * size_t(img.w) + size_t(x);
                if (known[i]) continue;
                float sum[3] = {0, 0, 0};
                int count = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= img.w || ny >= img.h) continue;
                        const size_t j = size_t(ny) * size_t(img.w) + size_t(nx);
                        if (!known[j]) continue;
                        for (int k = 0; k < 3; ++k)
                            sum[k] += rgb[j * 3 + k];
                        ++count;
                    }
                }
                if (count == 0) continue;
                for (int k = 0; k < 3; ++k)
                    rgb[i * 3 + k] = sum[k] / float(count);
                next[i] = 1;
            }
        }
        known.swap(next);
    }

    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, img.w, img.h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        std::fprintf(stderr, "artgen: cannot allocate %dx%d surface: %s\n", img.w, img.h,
                     SDL_GetError());
        return false;
    }
    SDL_LockSurface(s);
    for (int y = 0; y < img.h; ++y) {
        // pitch is the row stride in bytes and may exceed w * 4, so the rows can't be treated as
        // one packed block.
        auto* row = static_cast<uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch);
        for (int x = 0; x < img.w; ++x) {
            const size_t i = size_t(y) * size_t(img.w) + size_t(x);
            for (int k = 0; k < 3; ++k) {
                row[x * 4 + k] = uint8_t(std::lround(clamp01(rgb[i * 3 + k]) * 255.0f));
            }
            row[x * 4 + 3] = alpha[i];
        }
    }
    SDL_UnlockSurface(s);
    const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) std::fprintf(stderr, "artgen: cannot write %s: %s\n", path.c_str(), IMG_GetError());
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace artgen
