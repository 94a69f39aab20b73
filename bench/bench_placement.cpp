// The rules' questions as the game asks them, each beside its floor: the same question put to a
// bare 64-bit board with nothing of the game around it, measured in the same run. The report ends
// with the ratios. Counters named per_call are the time of one question.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench_scene.h"
#include "game/play/game_play.h"
#include "game/rules/block.h"
#include "game/rules/board_rules.h"

namespace {

using namespace tess;

struct Board : bench::Game {
    std::vector<eng::Node*> cells;  // every anchor, in board order

    Board() {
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
const std::vector<std::string> kFullButOne = {"########", "########", "########", "########",
                                              "########", "########", "########", "#######."};
// Columns 2 and 5 filled: 48 empty cells and no room three cells wide.
const std::vector<std::string> kPosts(8, "..#..#..");

// Shown as the time of one call (e.g. "290ns").
void SetCallCounter(benchmark::State& state, std::int64_t calls_per_iteration) {
    state.counters["per_call"] = benchmark::Counter(
        static_cast<double>(calls_per_iteration),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// --- floors: a bare 64-bit board (bit row * 8 + column set for a free cell) --------------------

std::uint64_t FreeBits(const std::vector<std::string>& rows) {
    std::uint64_t free = 0;
    for (std::size_t r = 0; r < 8; ++r)
        for (std::size_t c = 0; c < 8; ++c)
            if (r >= rows.size() || c >= rows[r].size() || rows[r][c] != '#')
                free |= std::uint64_t{1} << (r * 8 + c);
    return free;
}

// Corners where a 3 x 3 box lies on the board: rows 0-5, columns 0-5.
constexpr std::uint64_t kSquareCorners = 0x00003f3f3f3f3f3full;

inline bool BareSquare3Anywhere(std::uint64_t free) {
    const std::uint64_t across = free & (free >> 1) & (free >> 2);
    return (across & (across >> 8) & (across >> 16) & kSquareCorners) != 0;
}

void BM_Floor_OneAnchor(benchmark::State& state) {
    std::uint64_t free = FreeBits({});
    std::uint64_t line = 0b111, corners = 0x3f3f3f3f3f3f3f3full;  // columns 0-5 of every row
    int row = 3, column = 2;
    for (auto _ : state) {
        benchmark::DoNotOptimize(free);
        benchmark::DoNotOptimize(row);
        benchmark::DoNotOptimize(column);
        const unsigned at = static_cast<unsigned>(row * 8 + column);
        bool fits = ((corners >> at) & 1) && ((line << at) & ~free) == 0;
        benchmark::DoNotOptimize(fits);
    }
    SetCallCounter(state, 1);
}
BENCHMARK(BM_Floor_OneAnchor);

// The 3 x 3 square asked "any anchor?" once per piece: one piece on the full-but-one board; three,
// none fitting, for the out-of-moves question when the answer is "out".
void BM_Floor_Square3AnyAnchor(benchmark::State& state, const std::vector<std::string>* rows,
                               int pieces) {
    std::uint64_t free = FreeBits(*rows);
    for (auto _ : state) {
        bool any = false;
        for (int piece = 0; piece < pieces; ++piece) {
            benchmark::DoNotOptimize(free);
            any = any || BareSquare3Anywhere(free);
        }
        benchmark::DoNotOptimize(any);
    }
    SetCallCounter(state, 1);
}
BENCHMARK_CAPTURE(BM_Floor_Square3AnyAnchor, FullButOne, &kFullButOne, 1);
BENCHMARK_CAPTURE(BM_Floor_Square3AnyAnchor, OutOfMoves_NothingFits, &kPosts, 3);

// --- the game's own questions -----------------------------------------------------------------

// One drop of a three-block line in the middle of an empty board, as the release asks it.
void BM_Placement_EmptyBoard_OneAnchor(benchmark::State& state) {
    Board b;
    b.SetBoard({});
    eng::Node& piece = b.Piece(kLine3);
    eng::Node* target = b.cells[3 * 8 + 2];
    for (auto _ : state)
        benchmark::DoNotOptimize(b.h.gamePlay->CheckForEmptyBlocks2(target, &piece));
    SetCallCounter(state, 1);
}
BENCHMARK(BM_Placement_EmptyBoard_OneAnchor);

// The 3 x 3 square at every anchor of an empty board, one placement test each.
void BM_Placement_EmptyBoard_EveryAnchor(benchmark::State& state) {
    Board b;
    b.SetBoard({});
    eng::Node& piece = b.Piece(kSquare3);
    for (auto _ : state)
        for (eng::Node* target : b.cells)
            benchmark::DoNotOptimize(b.h.gamePlay->CheckForEmptyBlocks2(target, &piece));
    SetCallCounter(state, static_cast<std::int64_t>(b.cells.size()));
}
BENCHMARK(BM_Placement_EmptyBoard_EveryAnchor);

// The crowded end of a game, every cell filled but the last: the 3 x 3 square tried at every
// anchor, one placement test each.
void BM_Placement_FullButOne_Square3_EveryAnchor(benchmark::State& state) {
    Board b;
    b.SetBoard(kFullButOne);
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

// The same board and square, asked as the tray check asks it: does it fit at any anchor?
void BM_Placement_FullButOne_Square3_AnyAnchor(benchmark::State& state) {
    Board b;
    b.SetBoard(kFullButOne);
    eng::Node& piece = b.Piece(kSquare3);
    int fits = 0;
    for (auto _ : state) {
        const Block* block = BlockOf(&piece);
        fits += ShapeFitsAnywhere(block->ObjectDetails.objectBlocksids);
    }
    benchmark::DoNotOptimize(fits);
    if (fits != 0) state.SkipWithError("the square fitted on a full board");
    SetCallCounter(state, 1);
}
BENCHMARK(BM_Placement_FullButOne_Square3_AnyAnchor);

// The out-of-moves test with nothing fitting: the tray's three squares, each at every anchor, as
// CheckForRestObjectPlacing asks before it starts the game over (which is not timed here).
void BM_OutOfMoves_Test_NothingFits(benchmark::State& state) {
    Board b;
    b.SetBoard(kPosts);
    b.Deal({"square3", "square3", "square3"});
    GamePlay& gp = *b.h.gamePlay;
    int fits = 0;
    for (auto _ : state)
        fits += AnyPieceFitsAnywhere(gp.TrayPieces());
    benchmark::DoNotOptimize(fits);
    if (fits != 0 || gp.TrayPieces().size() != 3) state.SkipWithError("the tray is not as set");
    SetCallCounter(state, 1);
}
BENCHMARK(BM_OutOfMoves_Test_NothingFits);

// --- the ratios, from this run ----------------------------------------------------------------

struct Ratio {
    const char* what;
    const char* measured;
    const char* floor;
    double target;
};
const Ratio kRatios[] = {
    {"placement test, one anchor", "BM_Placement_EmptyBoard_OneAnchor", "BM_Floor_OneAnchor", 10},
    {"3 x 3 at every anchor, full-but-one board", "BM_Placement_FullButOne_Square3_AnyAnchor",
     "BM_Floor_Square3AnyAnchor/FullButOne", 20},
    {"out-of-moves test, nothing fits", "BM_OutOfMoves_Test_NothingFits",
     "BM_Floor_Square3AnyAnchor/OutOfMoves_NothingFits", 10},
};

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Colours only on a terminal, so the lines can be read by a script.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                ns_[r.benchmark_name()] =
                    r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e9;
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const Ratio& q : kRatios) {
            auto m = ns_.find(q.measured), f = ns_.find(q.floor);
            if (m == ns_.end() || f == ns_.end()) continue;  // filtered out of this run
            const double ratio = m->second / f->second;
            std::printf("ratio %-42s %9.2f ns / %6.2f ns = %7.1fx (target <= %.0fx)%s\n", q.what,
                        m->second, f->second, ratio, q.target, ratio <= q.target ? "" : "  OVER");
        }
    }

  private:
    std::map<std::string, double> ns_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
