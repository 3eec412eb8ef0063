// The run of a benchmark program's benchmarks. Google Benchmark's own main exits 0 when a
// benchmark stops with an error (SkipWithError, "ERROR OCCURRED"), so `make bench` and the
// short runs of `make test` would pass a benchmark that no longer measures anything: every
// program runs its benchmarks here and fails when one reported an error.
#pragma once

// Runs the benchmarks the command line asks for, shown as its flags say; false when an
// argument is not a benchmark flag or a benchmark reported an error.
bool run_benchmarks(int argc, char **argv);

// The main of a program that is only its benchmarks.
#define BENCH_MAIN() \
    int main(int argc, char **argv) { return run_benchmarks(argc, argv) ? 0 : 1; }
