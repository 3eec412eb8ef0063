// The run of a benchmark program's benchmarks, failing on a benchmark's error.
#include "bench_main.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The display the flags ask for, counting the runs that ended with an error.
struct ErrorCount : benchmark::BenchmarkReporter {
    explicit ErrorCount(benchmark::BenchmarkReporter *shown) : display(shown) {}
    bool ReportContext(const Context &context) override { return display->ReportContext(context); }
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs)
            if (run.error_occurred) errors++;
        display->ReportRuns(runs);
    }
    void Finalize() override { display->Finalize(); }

    std::unique_ptr<benchmark::BenchmarkReporter> display;
    int errors = 0;
};

}  // namespace

bool run_benchmarks(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
    ErrorCount reporter(benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.errors) std::fprintf(stderr, "%d benchmark run(s) reported an error\n", reporter.errors);
    return reporter.errors == 0;
}
