#!/usr/bin/env bash
# Builds in release mode and runs the benchmarks beside their peer libraries.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh bench
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCLIENT_TESTS=OFF -DCLIENT_BENCH=ON >/dev/null
cmake --build build/bench -j "$(nproc)"
for b in build/bench/bench/bench_*; do
  [[ -x "$b" ]] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
