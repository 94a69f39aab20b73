// The whole clip set is made at start-up, so it has to stay a small slice of the cold start.
#include <benchmark/benchmark.h>

#include "game/audio/sound_synth.h"
#include "game/play/sounds.h"

static void BM_SynthesizeSounds(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto clips = tess::synthesize_sounds(tess::Sounds(), rate);
        benchmark::DoNotOptimize(clips.data());
    }
}
BENCHMARK(BM_SynthesizeSounds)->Arg(44100)->Arg(48000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
