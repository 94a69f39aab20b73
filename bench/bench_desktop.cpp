// The desktop game's costs: frame time of the busiest scene with the software renderer, an idle
// game screen, and the cold start of the program. Whole-process timings run the game and a bare
// SDL program (bench/floors/first_frame.cpp) in pairs, run by run, and report the ratio; the
// visible-window measures run on a private Xvfb (or $DISPLAY) and are skipped without either.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/game_settings.h"
#include "bot/autoplay.h"
#include "engine/log.h"
#include "game/build/piece_table.h"
#include "game/build/scene_designer.h"
#include "game/play/game_play.h"
#include "game/rules/block.h"
#include "host/sdl/desktop.h"

// Frames are timed inside this process, by building the scene and measuring each render call; cold
// starts and the idle screen are timed from outside, by running the game binary to its exit. main
// creates the Display before any benchmark runs and registers the visible-window measures only if
// it has a name, so those two may dereference g_display without a check. The in-process measures
// change SDL_VIDEODRIVER for the whole process, which is why each way of launching a child sets or
// removes that variable itself. Samples are gathered in vectors and reduced by Percentile to the
// reported counters.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Nearest-rank percentile on a private copy, so the caller's order survives the sort. With 600
// samples, p = 0.99 gives 593.01 + 0.5, cut to index 593; p = 0.5 gives index 300, the upper of
// the two middle values. An empty set gives 0, which callers also see after a failed run.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// Sums the CPU time of all threads in the process, so rendering work handed to worker threads
// counts while time spent blocked does not. Only differences between two calls are meaningful.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The environment of this process with some variables set and some removed.
std::vector<std::string> EnvWith(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        std::string key = kv.substr(0, kv.find('='));
        // A changed variable is dropped here even when it gets a new value below, so the result
        // never holds both the old and the new entry.
        bool changed = std::any_of(changes.begin(), changes.end(),
                                   [&](const auto& c) { return c.first == key; });
        if (!changed) env.push_back(kv);
    }
    // A change without a value adds nothing, which leaves that variable removed.
    for (const auto& [key, value] : changes)
        if (value) env.push_back(key + "=" + *value);
    return env;
}

// What one run of a program cost: wall and CPU (every thread) ms, peak resident MiB.
struct RunCost {
    double wall_ms = -1, cpu_ms = -1, peak_mib = -1;
};

// Runs a program to its end with output discarded; its costs, wall_ms -1 when it failed.
RunCost RunTimed(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<char*> argv, envp;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // Spawned, not forked: a forked child would count this process's memory as its own peak.
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
    auto t0 = Clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &io, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&io);
    if (spawned != 0) return {};
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    RunCost cost;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return cost;
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    cost.wall_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    cost.cpu_ms = ms(usage.ru_utime) + ms(usage.ru_stime);
    cost.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return cost;
}

// The game and the floor, alternately first, `pairs` times: medians and the median ratio.
void PairedColdStart(benchmark::State& state, const std::vector<std::string>& game,
                     const std::vector<std::string>& floor, const std::vector<std::string>& env) {
    std::vector<double> game_ms, floor_ms, ratio, game_cpu, floor_cpu, game_mib;
    bool odd = false;
    for (auto _ : state) {
        RunCost f, g;
        if ((odd = !odd)) {
            f = RunTimed(floor, env);
            g = RunTimed(game, env);
        } else {
            g = RunTimed(game, env);
            f = RunTimed(floor, env);
        }
        if (f.wall_ms <= 0 || g.wall_ms <= 0) {
            state.SkipWithError("a program failed to run");
            return;
        }
        game_ms.push_back(g.wall_ms);
        floor_ms.push_back(f.wall_ms);
        ratio.push_back(g.wall_ms / f.wall_ms);
        game_cpu.push_back(g.cpu_ms);
        floor_cpu.push_back(f.cpu_ms);
        game_mib.push_back(g.peak_mib);
    }
    state.counters["game_ms"] = Percentile(game_ms, 0.5);
    state.counters["floor_ms"] = Percentile(floor_ms, 0.5);
    state.counters["ratio"] = Percentile(ratio, 0.5);
    // CPU: the floor's few ms are measured in whole clock ticks, so the ratio is of the medians.
    const double cpu = Percentile(game_cpu, 0.5), cpu_floor = Percentile(floor_cpu, 0.5);
    state.counters["game_cpu_ms"] = cpu;
    state.counters["floor_cpu_ms"] = cpu_floor;
    state.counters["cpu_ratio"] = cpu_floor > 0 ? cpu / cpu_floor : 0;
    state.counters["game_peak_mib"] = Percentile(game_mib, 0.5);
}

// A private X server for the visible-window measures, or the one in $DISPLAY.
class Display {
  public:
    Display() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            std::string fd = std::to_string(fds[1]);
            // -noreset: by default the server resets whenever its last client leaves, and the
            // next window, opened during the reset, finds no display. These measures open one
            // window after another.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset",
                   nullptr);
            _exit(127);
        }
        close(fds[1]);
        char buf[32] = {};
        ssize_t n = pid_ > 0 ? read(fds[0], buf, sizeof buf - 1) : 0;
        close(fds[0]);
        if (n > 0) {
            name_ = ":" + std::string(buf, static_cast<std::size_t>(n));
            while (!name_.empty() && (name_.back() == '\n' || name_.back() == ' '))
                name_.pop_back();
            what_ = "a private Xvfb on " + name_;
            return;
        }
        stop();
        if (const char* d = std::getenv("DISPLAY"); d && *d) {
            name_ = d;
            what_ = "the display " + name_;
        }
    }
    ~Display() { stop(); }
    const std::string& name() const { return name_; }
    const std::string& what() const { return what_; }

  private:
    // The guard matters because kill with 0 or -1 would signal a whole group of processes.
    // Resetting pid_ makes a second call, from the destructor, do nothing.
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    pid_t pid_ = -1;
    std::string name_, what_;
};

Display* g_display = nullptr;

// Marks the cell directly, without a placement, and makes its image opaque to match. A cell that
// is not found is skipped.
void Fill(int row, int column) {
    if (tess::BlockData* c = tess::FindCell(row, column)) {
        c->isFilled = true;
        if (c->block && c->block->image) c->block->image->color = {1, 1, 1, 1};
    }
}

// Row 3 and column 4 full but for their crossing; a single block in slot 0 finishes both.
void SetUpTwoLineClear(eng::Engine& engine, tess::SceneHandles& h) {
    // Fills 14 cells: seven in row 3 and seven in column 4, leaving (3, 4) empty.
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

// Renders `frames` frames of the busiest scene: a two-line clear flying off while another piece
// is held over the board, started over every 50 frames. CPU ms (every thread) of each render, or
// its wall ms.
std::vector<double> BusiestFrames(const eng::DesktopOptions& opt, int frames, bool& software,
                                  std::string& error, bool wall = false) {
    struct Quiet {
        Quiet() { eng::set_log_quiet(true); }
        ~Quiet() { eng::set_log_quiet(false); }
    } quiet;
    eng::Engine engine;
    engine.random().seed(11);
    auto desktop = eng::Desktop::create(engine, opt, error);
    if (!desktop) return {};
    desktop->on_viewport_changed = [](int, int) {
        if (tess::GamePlay::instance) tess::GamePlay::instance->FitCanvasToScreen();
    };
    tess::SceneHandles h = tess::BuildScene(engine, {});
    desktop->load_sprites();
    tess::Autoplayer bot(engine, h);
    bot.StartGame();
    bot.WaitUntilReady();

    std::vector<double> ms;
    for (int frame = 0; frame < frames; ++frame) {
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
        const double t0 = CpuMs();
        const auto w0 = Clock::now();
        desktop->render();
        ms.push_back(wall ? std::chrono::duration<double, std::milli>(Clock::now() - w0).count()
                          : CpuMs() - t0);
    }
    software = desktop->software();
    return ms;
}

void BM_BusiestFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    eng::DesktopOptions opt{
        .offscreen = true, .asset_dir = TESS_ASSET_DIR, .fonts = tess::GameFonts(), .audio = false};
    std::vector<double> ms;
    bool software = false;
    for (auto _ : state) {
        std::string error;
        ms = BusiestFrames(opt, 600, software, error);
        if (ms.empty()) state.SkipWithError(error.c_str());
    }
    state.counters["median_cpu_ms"] = Percentile(ms, 0.5);
    state.counters["p99_cpu_ms"] = Percentile(ms, 0.99);
    state.counters["software"] = software ? 1 : 0;
}
// One iteration is enough, since the statistics come from its 600 frames.
BENCHMARK(BM_BusiestFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// The busiest frame drawn whole at phone sizes on one thread, against one thread filling every
// pixel of the same window (the least a frame can cost), in the same run: a frame's cost should
// grow with its pixels.
void BM_BusiestFrameAtSize(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const int w = static_cast<int>(state.range(0)), h = w * 16 / 9;
    eng::DesktopOptions opt{.offscreen = true,
                            .width = w,
                            .height = h,
                            .asset_dir = TESS_ASSET_DIR,
                            .fonts = tess::GameFonts(),
                            .render_threads = 1,  // one core, as the fill below
                            .audio = false};
    std::vector<double> ms;
    bool software = false;
    for (auto _ : state) {
        std::string error;
        ms = BusiestFrames(opt, 300, software, error, /*wall=*/true);
        if (ms.empty()) state.SkipWithError(error.c_str());
    }
    // The floor: one thread filling the window's pixels, as the bars' fill does.
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    std::vector<double> fill;
    for (int i = 0; i < 200; ++i) {
        const auto t0 = Clock::now();
        std::fill(px.begin(), px.end(), 0xFF1C140Eu + static_cast<std::uint32_t>(i & 1));
        benchmark::DoNotOptimize(px.data());
        fill.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    const double frame = Percentile(ms, 0.5), floor = Percentile(fill, 0.5);
    state.counters["frame_ms"] = frame;
    state.counters["fill_ms"] = floor;
    state.counters["ratio"] = floor > 0 ? frame / floor : 0;
    // As the game draws it, on its helper threads too: CPU ms of every thread.
    opt.render_threads = 0;
    std::string error;
    const double cpu = Percentile(BusiestFrames(opt, 300, software, error), 0.5);
    state.counters["threads_cpu_ms"] = cpu;
    state.counters["threads_cpu_ratio"] = floor > 0 ? cpu / floor : 0;
    state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
}
BENCHMARK(BM_BusiestFrameAtSize)
    ->Arg(720)
    ->Arg(1080)
    ->Arg(1440)
    ->Arg(2160)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The same frames in a visible window on a machine without a GPU: the renderer the game picks
// against its own software renderer in the same window, and (for the record) OpenGL forced onto
// the CPU rasteriser.
void BM_BusiestFrameVisible(benchmark::State& state) {
    // BM_BusiestFrame leaves the offscreen driver set in this process; without this no window
    // would appear.
    unsetenv("SDL_VIDEODRIVER");
    setenv("DISPLAY", g_display->name().c_str(), 1);
    // Each call builds a new engine and window. After a failure it returns 0, the percentile of an
    // empty set, which the ratio below guards against.
    auto run = [&](eng::RendererChoice choice, bool& software) {
        eng::DesktopOptions opt{.asset_dir = TESS_ASSET_DIR,
                                .fonts = tess::GameFonts(),
                                .renderer = choice,
                                .vsync = false,
                                .audio = false};
        std::string error;
        std::vector<double> ms = BusiestFrames(opt, 300, software, error);
        if (ms.empty()) state.SkipWithError(error.c_str());
        return Percentile(ms, 0.5);
    };
    for (auto _ : state) {
        bool picked_software = false, floor_software = false, gl_software = false;
        double picked = run(eng::RendererChoice::automatic, picked_software);
        double floor = run(eng::RendererChoice::software, floor_software);
        double gl = run(eng::RendererChoice::accelerated, gl_software);
        state.counters["game_cpu_ms"] = picked;
        state.counters["floor_cpu_ms"] = floor;
        state.counters["ratio"] = floor > 0 ? picked / floor : 0;
        state.counters["picked_software"] = picked_software ? 1 : 0;
        // If the accelerated choice ended up on the software renderer, its time says nothing about
        // OpenGL, so 0 is recorded.
        state.counters["forced_gl_cpu_ms"] = gl_software ? 0 : gl;
    }
    state.SetLabel(g_display->what());
}

// Cold start to the first frame, the whole process, against the bare SDL program.
void BM_ColdStartOffscreen(benchmark::State& state) {
    std::vector<std::string> env = EnvWith({{"SDL_VIDEODRIVER", "offscreen"},
                                            {"SDL_AUDIODRIVER", "dummy"},
                                            {"TESSAROO_DATA_DIR", "/tmp/tess-bench"}});
    // The first argument is used as the path, with no search through PATH. Both programs must exit
    // on their own, as RunTimed waits without a limit.
    PairedColdStart(state, {TESS_BINARY, "--first-frame-exit"},
                    {TESS_FLOOR_FIRST_FRAME, "--offscreen"}, env);
}
// An odd count makes each median a single measured value, index 10 of 21.
BENCHMARK(BM_ColdStartOffscreen)->Iterations(21)->Unit(benchmark::kMillisecond);

// Removes the video driver that an earlier benchmark may have set, so that SDL chooses one for the
// given display.
void BM_ColdStartVisible(benchmark::State& state) {
    std::vector<std::string> env = EnvWith({{"SDL_VIDEODRIVER", std::nullopt},
                                            {"DISPLAY", g_display->name()},
                                            {"SDL_AUDIODRIVER", "dummy"},
                                            {"TESSAROO_DATA_DIR", "/tmp/tess-bench"}});
    PairedColdStart(state, {TESS_BINARY, "--first-frame-exit"}, {TESS_FLOOR_FIRST_FRAME}, env);
    state.SetLabel(g_display->what());
}

// Runs the game binary and returns its stdout: offscreen, or in a window on `display`.
std::string RunGame(const std::string& args, const std::string& display = {}) {
    std::string cmd = (display.empty() ? std::string("SDL_VIDEODRIVER=offscreen ")
                                       : "env -u SDL_VIDEODRIVER DISPLAY=" + display + " ") +
                      "SDL_AUDIODRIVER=dummy TESSAROO_DATA_DIR=/tmp/tess-bench " + TESS_BINARY +
                      " " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {};
    char buf[512];
    std::string text;
    while (fgets(buf, sizeof buf, p))
        text += buf;
    pclose(p);
    return text;
}

// The home screen at rest for 10 s (its buttons wiggle now and then): what the frames cost.
void IdleHome(benchmark::State& state, const std::string& display) {
    for (auto _ : state) {
        std::string out = RunGame("--idle-bench 10", display);
        int frames = -1;
        double cpu = -1;
        if (auto at = out.find("idle_seconds="); at != std::string::npos)
            std::sscanf(out.c_str() + at, "idle_seconds=%*d frames_drawn=%d cpu_seconds=%lf",
                        &frames, &cpu);
        state.counters["frames_drawn"] = frames;
        state.counters["cpu_seconds"] = cpu;
    }
}
void BM_IdleGameScreen(benchmark::State& state) {
    IdleHome(state, {});
}
BENCHMARK(BM_IdleGameScreen)->Iterations(1)->Unit(benchmark::kSecond);

void BM_IdleHomeVisible(benchmark::State& state) {
    IdleHome(state, g_display->name());
    state.SetLabel(g_display->what());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Display display;
    g_display = &display;
    if (display.name().empty()) {
        std::fprintf(stderr,
                     "bench_desktop: no Xvfb (scripts/setup.sh installs it) and no $DISPLAY: the "
                     "visible-window measures are skipped\n");
    } else {
        benchmark::RegisterBenchmark("BM_BusiestFrameVisible", BM_BusiestFrameVisible)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_ColdStartVisible", BM_ColdStartVisible)
            ->Iterations(21)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_IdleHomeVisible", BM_IdleHomeVisible)
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
