#!/usr/bin/env bash
# Builds in release mode (the "bench" preset, build/bench) and runs the
# benchmarks beside their peer libraries; arguments go to every benchmark.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh bench
cmake --preset bench >/dev/null
cmake --build --preset bench -j "${JOBS:-$(nproc)}"
for b in build/bench/bench/bench_*; do
  [[ -x "$b" ]] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
