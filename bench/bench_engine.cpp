// One engine frame, Engine::step(1/60), on a scene the size of the game's: an 8x8 board of
// cells with colliders, a top bar, a tray of three pieces and a hidden game-over panel. The
// frame budget at 60 Hz is 16.7 ms; the engine's share of it should stay in microseconds.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/engine.h"

namespace {

constexpr double kFrame = 1.0 / 60;

// Stands in for the game's controllers: something to call every frame.
struct Ticker : eng::Behaviour {
    float seconds = 0;
    void update(float dt) override { seconds += dt; }
};

eng::Node& image(eng::Node& parent, std::string name, eng::Vec2 size, eng::Vec2 at) {
    eng::Node& n = parent.add_child(std::move(name));
    n.size = size;
    n.anchored_position = {at.x, at.y, 0};
    n.image.emplace();
    return n;
}

struct BoardScene {
    eng::Engine engine;
    std::vector<eng::Node*> cells;

    BoardScene() {
        eng::Node& canvas = engine.scene().root();
        image(canvas, "Background", {720, 1560}, {0, 0}).image->raycast_target = false;

        eng::Node& board = image(canvas, "Board", {640, 640}, {0, 120});
        board.add<Ticker>();
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                eng::Node& cell =
                    image(board, "Block_" + std::to_string(r) + "_" + std::to_string(c), {76, 76},
                          {-280.0f + c * 80, 280.0f - r * 80});
                cell.collider.emplace();
                cells.push_back(&cell);
            }

        eng::Node& top = image(canvas, "TopBar", {720, 140}, {0, 560});
        for (const char* label : {"Score", "BestScore"}) {
            eng::Node& t = top.add_child(label);
            t.text = eng::TextPart{"0", 48};
            top.add_child(std::string(label) + "Caption").text = eng::TextPart{label, 24};
        }
        eng::Node& pause = image(top, "Pause", {90, 90}, {290, 0});
        pause.button.emplace().on_click = [] {};
        image(pause, "Icon", {50, 50}, {0, 0});

        eng::Node& tray = image(canvas, "Tray", {720, 240}, {0, -420});
        tray.add<Ticker>();
        for (int s = 0; s < 3; ++s) {
            eng::Node& slot = tray.add_child("Slot" + std::to_string(s));
            slot.anchored_position = {-240.0f + s * 240, 0, 0};
            eng::Node& piece = slot.add_child("Piece");
            piece.local_scale = {0.5f, 0.5f, 1};
            piece.sorting = eng::SortOverride{false, 10};
            for (int b = 0; b < 4; ++b)
                image(piece, "Block", {76, 76}, {b * 80.0f - 120, 0});
        }

        eng::Node& over = image(canvas, "GameOver", {720, 1280}, {0, 0});
        for (const char* child : {"Title", "Score", "Best", "Replay", "Home"})
            image(over, child, {300, 80}, {0, 0});
        over.set_active(false);

        engine.step(kFrame);  // the first frame runs the start() calls
    }
};

void BM_StepIdleBoard(benchmark::State& state) {
    BoardScene s;
    for (auto _ : state)
        s.engine.step(kFrame);
    state.counters["nodes"] = s.engine.scene().node_count();
}
BENCHMARK(BM_StepIdleBoard)->Unit(benchmark::kMicrosecond);

// Each cell pulses colour or scale; a finished tween starts the next one, so 50 keep running.
struct Pulses {
    eng::TweenEngine* tweens;
    void run(eng::Node& n, int i, bool up) {
        auto again = [this, &n, i, up] { run(n, i, !up); };
        float seconds = 0.2f + 0.01f * static_cast<float>(i % 17);
        if (i % 2 == 0) {
            tweens->color(n, up ? eng::Color{1, 1, 1, 0.5f} : eng::Color{1, 1, 1, 1}, seconds)
                .on_complete(again);
        } else {
            float k = up ? 1.1f : 1.0f;
            tweens->scale(n, {k, k, 1}, seconds).set_ease(eng::ease::out_back).on_complete(again);
        }
    }
};

void BM_StepBoardWith50Tweens(benchmark::State& state) {
    BoardScene s;
    Pulses pulses{&s.engine.tweens()};
    for (int i = 0; i < 50; ++i)
        pulses.run(*s.cells[static_cast<std::size_t>(i)], i, true);
    for (auto _ : state)
        s.engine.step(kFrame);
    state.counters["tweens"] = s.engine.tweens().active_count();
    state.counters["nodes"] = s.engine.scene().node_count();
}
BENCHMARK(BM_StepBoardWith50Tweens)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
