// Frame time of the desktop renderer on a synthetic busy scene at 720x1280, software renderer
// (the offscreen path, and the fallback on machines without acceleration).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/game_settings.h"
#include "engine/engine.h"
#include "host/sdl/desktop.h"

namespace {

// A soft-edged rounded tile, like a block sprite.
eng::Image tile_image(int size, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    eng::Image img{size, size,
                   std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
    // For size 96 the centre is 47.5 and the radius 43.2. The shape is a core square reaching
    // 25.92 from the centre, grown by a rounded border of 17.28, which leaves a few clear pixels
    // at each side.
    float c = (size - 1) / 2.0f, radius = size * 0.45f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // How far the pixel lies outside the core square on each axis, 0 within it; only where
            // both are above 0 does the edge curve, which rounds the corners.
            float dx = std::max(std::abs(x - c) - radius * 0.6f, 0.0f);
            float dy = std::max(std::abs(y - c) - radius * 0.6f, 0.0f);
            float d = std::sqrt(dx * dx + dy * dy);
            // Alpha falls from 1 to 0 over the last two pixels: at size 96 it is full up to d =
            // 15.28 and gone at 17.28. The colour is not multiplied by it.
            float a = std::clamp((radius * 0.4f - d) / 2.0f, 0.0f, 1.0f);
            std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            // From 1.0 in the top row to just above 0.8 in the bottom one, so the products below
            // stay within a byte.
            float shade = 0.8f + 0.2f * (1 - static_cast<float>(y) / size);
            p[0] = static_cast<std::uint8_t>(r * shade);
            p[1] = static_cast<std::uint8_t>(g * shade);
            p[2] = static_cast<std::uint8_t>(b * shade);
            p[3] = static_cast<std::uint8_t>(a * 255);
        }
    return img;
}

eng::Image wood_image(int w, int h) {
    eng::Image img{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            // The inner sine bends the stripes from row to row by up to 4 radians. Grain stays
            // within 0 to 1, so the brightest pixel is 160, 105, 60 and no channel overflows.
            float grain = 0.5f + 0.5f * std::sin(x * 0.15f + std::sin(y * 0.02f) * 4);
            p[0] = static_cast<std::uint8_t>(120 + 40 * grain);
            p[1] = static_cast<std::uint8_t>(80 + 25 * grain);
            p[2] = static_cast<std::uint8_t>(45 + 15 * grain);
            p[3] = 255;
        }
    return img;
}

struct BusyScene {
    // Declared before the desktop, so it is destroyed after the desktop made from it.
    eng::Engine engine;
    std::unique_ptr<eng::Desktop> desktop;

    BusyScene(bool rotated, int threads) {
        eng::DesktopOptions opt{.offscreen = true,
                                .asset_dir = "",
                                .fonts = tess::GameFonts(),
                                .render_threads = threads,
                                .audio = false};
        std::string error;
        desktop = eng::Desktop::create(engine, opt, error);
        if (!desktop) {
            std::fprintf(stderr, "bench_render: %s\n", error.c_str());
            std::exit(1);
        }
        eng::Scene& scene = engine.scene();
        eng::SpriteRegistry& sprites = engine.sprites();
        eng::SpriteId wood = sprites.add_pixels("bench_wood", wood_image(256, 512));
        eng::SpriteId tiles[3] = {sprites.add_pixels("bench_tile_a", tile_image(96, 230, 120, 60)),
                                  sprites.add_pixels("bench_tile_b", tile_image(96, 90, 180, 220)),
                                  sprites.add_pixels("bench_tile_c", tile_image(96, 240, 210, 80))};

        eng::Node& bg = scene.create("background");
        bg.size = {720, 1280};
        bg.image = eng::ImagePart{{1, 1, 1, 1}, wood, false};

        for (int i = 0; i < 150; ++i) {
            eng::Node& n = scene.create("tile");
            n.size = {84, 84};
            // Ten columns from -315 to 315 and fifteen rows from -560 to 560. The steps of 70 and
            // 80 are smaller than a tile's 84, so neighbours overlap.
            n.anchored_position = {static_cast<float>((i % 10) * 70 - 315),
                                   static_cast<float>((i / 10) * 80 - 560), 0};
            // 37 shares no factor with 360, so the 150 tiles get 150 different angles; tile 10,
            // for example, gets 370 % 360 = 10.
            n.rotation = rotated ? static_cast<float>((i * 37) % 360) : 0.0f;
            n.image = eng::ImagePart{{1, 1, 1, 0.9f}, tiles[i % 3], true};
        }
        const char* labels[] = {"12840", "BEST 99120", "Combo x3", "Good!"};
        for (int i = 0; i < 4; ++i) {
            eng::Node& t = scene.create("label");
            t.size = {500, 90};
            t.anchored_position = {0, 500.0f - i * 140, 0};
            t.text = eng::TextPart{labels[i], 64, {1, 1, 1, 1}, 0, eng::TextAlign::center};
        }
    }
};

// Args: rotated (0/1), render threads (0: automatic, as the game runs).
void BM_BusyFrame(benchmark::State& state) {
    BusyScene s(state.range(0) != 0, static_cast<int>(state.range(1)));
    s.desktop->render();  // text textures made once, as in play
    for (auto _ : state)
        s.desktop->render();
    state.counters["software"] = s.desktop->software();
    state.SetLabel(state.range(0) ? "150 rotated blended sprites + bg + 4 texts"
                                  : "150 upright blended sprites + bg + 4 texts");
}
// Wall-clock time is measured because work done on render threads would not show in the calling
// thread's CPU time.
BENCHMARK(BM_BusyFrame)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->ArgNames({"rotated", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A frame where nothing moved: the change check alone.
void BM_UnchangedFrame(benchmark::State& state) {
    BusyScene s(true, 0);
    // Drawn once before timing, so the loop starts from a frame already rendered. The 155 in the
    // label are the background, 150 tiles and 4 texts.
    s.desktop->render();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.desktop->render_if_changed());
    state.SetLabel("fingerprint of 155 entries, no draw");
}
BENCHMARK(BM_UnchangedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
