// The placement test as the drag and the out-of-moves check call it: the held piece against a
// board cell. The counter per_call is the time of one test.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "board/block.h"
#include "platform/engine.h"
#include "scene/process_state.h"
#include "scene/scene_designer.h"
#include "screens/game_play.h"

namespace {

using namespace tess;

struct Board {
    eng::Engine engine;
    SceneHandles h;
    std::vector<eng::Node*> cells;  // every anchor, in board order

    Board() {
        ResetProcessState();
        h = BuildScene(engine, SceneOptions{});
        engine.step(1.0 / 60);  // the grid is built on the first frame
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                cells.push_back(h.board->node().find_child("Block_" + std::to_string(r) + "_" +
                                                           std::to_string(c)));
    }
    eng::Node& Piece(const std::vector<BlockShapeDetails>& offsets) {
        eng::Node& piece = engine.scene().create("BenchPiece");
        piece.add<Block>().ObjectDetails.objectBlocksids = offsets;
        return piece;
    }
};

const std::vector<BlockShapeDetails> kSquare3{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1},
                                              {1, 2}, {2, 0}, {2, 1}, {2, 2}};
const std::vector<BlockShapeDetails> kLine3{{0, 0}, {0, 1}, {0, 2}};

// Shown as the time of one call (e.g. "290ns").
void SetCallCounter(benchmark::State& state, std::int64_t calls_per_iteration) {
    state.counters["per_call"] = benchmark::Counter(
        static_cast<double>(calls_per_iteration),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One drop of a three-block line in the middle of an empty board.
void BM_Placement_EmptyBoard_OneAnchor(benchmark::State& state) {
    Board b;
    eng::Node& piece = b.Piece(kLine3);
    eng::Node* target = b.cells[3 * 8 + 2];
    for (auto _ : state)
        benchmark::DoNotOptimize(b.h.gamePlay->CheckForEmptyBlocks2(target, &piece));
    SetCallCounter(state, 1);
}
BENCHMARK(BM_Placement_EmptyBoard_OneAnchor);

// The 3 x 3 square at every anchor of an empty board.
void BM_Placement_EmptyBoard_EveryAnchor(benchmark::State& state) {
    Board b;
    eng::Node& piece = b.Piece(kSquare3);
    for (auto _ : state)
        for (eng::Node* target : b.cells)
            benchmark::DoNotOptimize(b.h.gamePlay->CheckForEmptyBlocks2(target, &piece));
    SetCallCounter(state, static_cast<std::int64_t>(b.cells.size()));
}
BENCHMARK(BM_Placement_EmptyBoard_EveryAnchor);

// The crowded end of a game: every cell filled but the last one in board order, so the one free
// anchor's lookups walk the whole list, and the 3 x 3 square tried at every anchor.
void BM_Placement_FullButOne_Square3_EveryAnchor(benchmark::State& state) {
    Board b;
    for (const auto& rec : b.h.board->BlockList)
        rec->isFilled = !(rec->rowId == 7 && rec->columnId == 7);
    eng::Node& piece = b.Piece(kSquare3);
    int fits = 0;
    for (auto _ : state)
        for (eng::Node* target : b.cells)
            fits += b.h.gamePlay->CheckForEmptyBlocks2(target, &piece);
    benchmark::DoNotOptimize(fits);
    if (fits != 0) state.SkipWithError("the square fitted on a full board");
    SetCallCounter(state, static_cast<std::int64_t>(b.cells.size()));
}
BENCHMARK(BM_Placement_FullButOne_Square3_EveryAnchor);

}  // namespace

BENCHMARK_MAIN();
