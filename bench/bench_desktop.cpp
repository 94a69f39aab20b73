// The desktop game's costs: frame time of the busiest scene with the software renderer, an idle
// game screen, and the cold start of the program.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/game_settings.h"
#include "board/block.h"
#include "bot/autoplay.h"
#include "platform/sdl/desktop.h"
#include "scene/piece_table.h"
#include "scene/process_state.h"
#include "scene/scene_designer.h"
#include "screens/game_play.h"

namespace {

using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

void Fill(int row, int column) {
    if (tess::BlockData* c = tess::FindCell(row, column)) {
        c->isFilled = true;
        if (c->block && c->block->image) c->block->image->color = {1, 1, 1, 1};
    }
}

// Row 3 and column 4 full but for their crossing; a single block in slot 0 finishes both.
void SetUpTwoLineClear(eng::Engine& engine, tess::SceneHandles& h) {
    for (int i = 0; i < 8; ++i) {
        if (i != 4) Fill(3, i);
        if (i != 3) Fill(i, 4);
    }
    eng::Node* slot = h.gamePlay->TrayContainer()->child(0);
    if (eng::Node* old = slot->first_child()) old->destroy();
    eng::Node& single = engine.scene().instantiate(
        *h.tray->blockList[static_cast<std::size_t>(tess::KindNamed("single"))]);
    single.set_parent(slot, true);
    single.anchored_position = {0, 0, 0};
    single.local_scale = {0.5f, 0.5f, 1};
    single.set_active(true);
    engine.step(1.0 / 60);
}

void BM_BusiestFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    tess::ResetProcessState();
    eng::Engine engine;
    engine.random().seed(11);
    eng::DesktopOptions opt{
        .offscreen = true, .asset_dir = TESS_ASSET_DIR, .fonts = tess::GameFonts(), .audio = false};
    std::string error;
    auto desktop = eng::Desktop::create(engine, opt, error);
    if (!desktop) {
        state.SkipWithError(error.c_str());
        return;
    }
    tess::SceneHandles h = tess::BuildScene(engine, {});
    desktop->load_sprites();
    tess::Autoplayer bot(engine, h);
    bot.Step(6);
    bot.WaitUntilReady();

    std::vector<double> ms;
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (frame % 50 == 0) {
            // Start a fresh two-line clear, then hold another piece over the board.
            h.board->ReInitializeBlocks();
            SetUpTwoLineClear(engine, h);
            bot.Perform({0, 3, 4, 2});
            h.board->ReInitializeBlocks();
            SetUpTwoLineClear(engine, h);
            engine.input().pointer_down(engine.scene().world_to_screen(
                h.gamePlay->TrayContainer()->child(0)->world_position().xy()));
            engine.step(1.0 / 60);
            engine.input().pointer_up({0, 0});
            engine.step(1.0 / 60);
            if (auto move = bot.Choose()) bot.Hold(*move);
        }
        engine.step(1.0 / 60);
        ++frame;
        state.ResumeTiming();
        auto t0 = Clock::now();
        desktop->render();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    state.counters["median_ms"] = Percentile(ms, 0.5);
    state.counters["p99_ms"] = Percentile(ms, 0.99);
    state.counters["software"] = desktop->software() ? 1 : 0;
}
BENCHMARK(BM_BusiestFrame)->Iterations(600)->Unit(benchmark::kMillisecond);

// Runs the game binary and returns its wall time in ms (and its stdout).
double RunGame(const std::string& args, std::string* out) {
    std::string cmd =
        std::string(
            "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TESSAROO_DATA_DIR=/tmp/tess-bench ") +
        TESS_BINARY + " " + args + " 2>/dev/null";
    auto t0 = Clock::now();
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[512];
    std::string text;
    while (fgets(buf, sizeof buf, p))
        text += buf;
    pclose(p);
    if (out) *out = text;
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void BM_ColdStart(benchmark::State& state) {
    std::vector<double> ms;
    for (auto _ : state)
        ms.push_back(RunGame("--first-frame-exit", nullptr));
    state.counters["median_ms"] = Percentile(ms, 0.5);
}
BENCHMARK(BM_ColdStart)->Iterations(9)->Unit(benchmark::kMillisecond);

void BM_IdleGameScreen(benchmark::State& state) {
    for (auto _ : state) {
        std::string out;
        RunGame("--idle-bench 10", &out);
        int frames = -1;
        double cpu = -1;
        if (auto at = out.find("idle_seconds="); at != std::string::npos)
            std::sscanf(out.c_str() + at, "idle_seconds=%*d frames_drawn=%d cpu_seconds=%lf",
                        &frames, &cpu);
        state.counters["frames_drawn"] = frames;
        state.counters["cpu_seconds"] = cpu;
    }
}
BENCHMARK(BM_IdleGameScreen)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
