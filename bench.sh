#!/usr/bin/env bash
# Builds in release mode (the "bench" preset, build/bench) and runs the
# benchmarks beside their peer libraries; arguments go to every benchmark
# (e.g. --benchmark_repetitions=3 --benchmark_report_aggregates_only=true).
# Ends with one table of every pair: ours / peer (min and max over the
# repetitions), allocations per operation of both sides, the aim and whether
# it is met. Exits non-zero when a benchmark failed (the two sides of a pair
# disagreed, or a run broke).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh bench
cmake --preset bench >/dev/null
cmake --build --preset bench -j "${JOBS:-$(nproc)}"
summary=build/bench/summary.tsv
: >"$summary"
failed=()
for b in build/bench/bench/bench_*; do
  [[ -x "$b" ]] || continue
  echo "== $(basename "$b")"
  if ! BENCH_SUMMARY="$PWD/$summary" "$b" "$@"; then
    failed+=("$(basename "$b")")
  fi
done
echo
echo "== Every pair (ours / peer per repetition, below 1 is faster)"
awk -F'\t' '
  { for (i = 1; i <= NF; ++i) { cell[NR, i] = $i; if (length($i) > w[i]) w[i] = length($i) } }
  END {
    split("ours\tpeer\tmin\tmax\tallocs/op\tpeer allocs\taim\tmet", head, "\t")
    for (i = 1; i <= 8; ++i) if (length(head[i]) > w[i]) w[i] = length(head[i])
    fmt = "%-" w[1] "s  %-" w[2] "s  %" w[3] "s  %" w[4] "s  %" w[5] "s  %" w[6] "s  %" w[7] "s  %s\n"
    printf fmt, head[1], head[2], head[3], head[4], head[5], head[6], head[7], head[8]
    for (r = 1; r <= NR; ++r)
      printf fmt, cell[r, 1], cell[r, 2], cell[r, 3], cell[r, 4], cell[r, 5], cell[r, 6], cell[r, 7], cell[r, 8]
  }' "$summary"
if (( ${#failed[@]} )); then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
