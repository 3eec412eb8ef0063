// A benchmark that stops with an error beside one that runs. Its program must fail, so a
// benchmark that no longer measures anything cannot pass `make bench` or `make test`.
#include <benchmark/benchmark.h>

#include "bench_main.h"

namespace {

void BM_Runs(benchmark::State &state) {
    for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
}
BENCHMARK(BM_Runs);

void BM_StopsWithAnError(benchmark::State &state) {
    state.SkipWithError("stopped on purpose");
    for (auto _ : state) {
    }
}
BENCHMARK(BM_StopsWithAnError);

}  // namespace

BENCH_MAIN()
