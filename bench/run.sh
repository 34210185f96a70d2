#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them; extra arguments go to the benchmark binary,
# e.g. bench/run.sh --benchmark_filter=ClearScreen --benchmark_repetitions=10
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVORN_BENCH=ON -DVORN_TESTS=OFF >/dev/null
cmake --build build-bench -j 6 --target vorn_bench >/dev/null
cd build-bench && exec ./vorn_bench "$@"
