// One frame of the real game scene, headless: Engine::step(1/60) with nothing animating, and
// with 50 tweens running on the board's cells.
#include <benchmark/benchmark.h>

#include "game/build/scene_designer.h"
#include "game/play/game_play.h"
#include "game/rules/block.h"

namespace {

constexpr double kFrame = 1.0 / 60;

struct GameScene {
    eng::Engine engine;
    tess::SceneHandles h;
    GameScene() {
        engine.scene().set_screen_size(720, 1280);
        h = tess::BuildScene(engine, {});
        for (int i = 0; i < 12; ++i)
            engine.step(kFrame);  // the home screen is up
        h.gamePlay->OnStartButton();
        for (int i = 0; i < 120; ++i)
            engine.step(kFrame);  // the playing screen is in and the first deal has landed
    }
};

void BM_GameFrameIdle(benchmark::State& state) {
    GameScene g;
    for (auto _ : state)
        g.engine.step(kFrame);
    state.counters["nodes"] = g.engine.scene().node_count();
}
BENCHMARK(BM_GameFrameIdle)->Unit(benchmark::kMicrosecond);

// Keeps one colour tween alive on a cell, starting a new one each time it completes.
void Pulse(eng::Engine& engine, eng::Node& cell, bool up) {
    engine.tweens()
        .color(cell, up ? eng::Color{1, 1, 1, 1} : eng::Color{1, 1, 1, 0.5f}, 0.5f)
        .on_complete([&engine, &cell, up] { Pulse(engine, cell, !up); });
}

void BM_GameFrame50Tweens(benchmark::State& state) {
    GameScene g;
    for (int i = 0; i < 50; ++i)
        Pulse(g.engine, *g.h.board->BlockList[static_cast<std::size_t>(i)]->block, true);
    for (auto _ : state)
        g.engine.step(kFrame);
    state.counters["tweens"] = g.engine.tweens().active_count();
}
BENCHMARK(BM_GameFrame50Tweens)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
