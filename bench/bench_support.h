// What the benchmark programs share: wall-clock timing and the run of the
// registered benchmarks followed by a program's own summary.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

using Bench_clock = std::chrono::steady_clock;

// Milliseconds since `start`.
inline double ms_since(Bench_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Bench_clock::now() - start).count();
}

// Runs what is registered with the command line's options, then prints the
// summary; the exit status of main (1 for an option benchmark does not know).
inline int run_benchmarks(int& argc, char** argv, void (*print_summary)()) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  print_summary();
  benchmark::Shutdown();
  return 0;
}
