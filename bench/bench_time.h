// How long a benchmark's own timing loop runs. `make test` runs every benchmark once in
// a short mode by setting BENCHMARK_MIN_TIME (Google Benchmark takes it as its
// --benchmark_min_time); a loop of a benchmark's own keeps to it too.
#pragma once
#include <cstdlib>

inline double bench_seconds(double seconds) {
    const char *v = std::getenv("BENCHMARK_MIN_TIME");
    const double short_mode = v ? std::atof(v) : 0.0;
    return short_mode > 0 && short_mode < seconds ? short_mode : seconds;
}
