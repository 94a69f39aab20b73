// The move loop in simulated time: one whole move through the pointer handlers, the out-of-moves
// test at its most expensive, and the bot's throughput. Counters are CPU time per unit of work.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_scene.h"
#include "bot/autoplay.h"
#include "game/play/game_play.h"
#include "game/records/game_data_manager.h"
#include "game/rules/block.h"

namespace {

using namespace tess;
using bench::Game;
using bench::kFrame;

// CPU time per unit of work; the report prints it with its own unit (us, ns).
void CpuPer(benchmark::State& state, const char* name, std::int64_t units) {
    state.counters[name] = benchmark::Counter(
        static_cast<double>(units), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Press on the slot, drag over the board, let go where the slab completes rows 0 and 1 (it is
// held by its lower row's leftmost block, so that block goes to row 1, column 5), and run
// until the placement routine is over: the fill, the 16-cell clear, the tray check, the
// out-of-moves test.
void BM_Move_TwoLineClear(benchmark::State& state) {
    Game g;
    Autoplayer bot(g.engine, g.h, kFrame);
    const std::vector<std::string> board = {"#####...", "#####...", "",         "",
                                            "..#.....", "",         ".....#..", ""};
    std::int64_t moves = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g.SetBoard(board);
        g.Deal({"slab-wide", "square2", "line3-h"});
        int before = g.h.gamePlay->scoring.TotalMoves;
        state.ResumeTiming();

        bot.Perform({0, 1, 5, 2});

        state.PauseTiming();
        if (g.h.gamePlay->scoring.TotalMoves != before + 1 || FindCell(0, 0)->isFilled) {
            state.SkipWithError("the move did not land and clear");
            break;
        }
        ++moves;
        g.Step(60);  // the copies fly off and go, as they would before the next move
        state.ResumeTiming();
    }
    CpuPer(state, "cpu_per_move", moves);
}
BENCHMARK(BM_Move_TwoLineClear)->Unit(benchmark::kMicrosecond);

// What each completed move adds: the state read off the board and tray, written into a fresh
// game document through its editing operations, printed and stored. 48 filled cells; compare
// with the move above.
void BM_Move_RecordGameDocument(benchmark::State& state) {
    Game g;
    g.SetBoard(std::vector<std::string>(8, "######.."));
    g.Deal({"slab-wide", "square2", "line3-h"});
    GamePlay& gp = *g.h.gamePlay;
    gp.scoring.Score = 120;
    GameDataManager& doc = *GameDataManager::instance;
    for (auto _ : state)
        doc.RecordMove(gp.CurrentGame(), "move=1 piece=0 row=0 col=0 score=1");
    if (doc.ReadGame()->cells.size() != 48) state.SkipWithError("the board was not recorded");
    CpuPer(state, "cpu_per_record", state.iterations());
}
BENCHMARK(BM_Move_RecordGameDocument)->Unit(benchmark::kMicrosecond);

// Nothing fits: columns 2 and 5 filled leave 48 empty anchors and no room three cells wide, and
// every slot holds the 3 x 3 square. Each call tries every anchor for every piece and then
// starts the game over.
void BM_OutOfMoves_NothingFits(benchmark::State& state) {
    Game g;
    g.SetBoard(std::vector<std::string>(8, "..#..#.."));
    g.Deal({"square3", "square3", "square3"});
    GamePlay& gp = *g.h.gamePlay;
    std::int64_t calls = 0;
    for (auto _ : state) {
        gp.CheckForRestObjectPlacing();
        state.PauseTiming();
        if (g.engine.routines().stop(nullptr, "LoadGameOver") != 1) {
            state.SkipWithError("the game over did not start");
            break;
        }
        // The dimming it started: cancelled and swept, so the next call starts from the same state.
        for (const auto& c : g.h.board->BlockList)
            g.engine.tweens().cancel(*c->block);
        g.engine.tweens().step(0);
        ++calls;
        state.ResumeTiming();
    }
    CpuPer(state, "cpu_per_call", calls);
}
BENCHMARK(BM_OutOfMoves_NothingFits)->Unit(benchmark::kMicrosecond);

// The longest search that still finds a move: only the last slot's single fits, at the last cell.
void BM_OutOfMoves_LastChance(benchmark::State& state) {
    Game g;
    std::vector<std::string> board(8, "########");
    board[7] = "#######.";
    g.SetBoard(board);
    g.Deal({"square3", "square3", "single"});
    GamePlay& gp = *g.h.gamePlay;
    for (auto _ : state)
        gp.CheckForRestObjectPlacing();
    if (gp.LoadingGameOver()) state.SkipWithError("the single should fit");
    CpuPer(state, "cpu_per_call", state.iterations());
}
BENCHMARK(BM_OutOfMoves_LastChance)->Unit(benchmark::kMicrosecond);

// The bot plays whole games through the pointer handlers: moves per CPU second, everything
// between the moves (the deals, the clears, the game over and its count-up) included.
void BM_Autoplay_Throughput(benchmark::State& state) {
    Game g(7);
    Autoplayer bot(g.engine, g.h, kFrame);
    std::int64_t moves = 0;
    for (auto _ : state)
        moves += bot.PlayGame().moves;
    state.counters["moves_per_cpu_second"] =
        benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate);
    state.counters["moves_per_game"] =
        benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Autoplay_Throughput)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
