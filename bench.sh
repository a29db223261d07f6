#!/usr/bin/env bash
# Builds in release mode (the "bench" preset, build/bench) and runs the
# benchmarks beside their peer libraries; arguments go to every benchmark
# (e.g. --benchmark_repetitions=3 --benchmark_report_aggregates_only=true).
# Ends with one table of every pair: ours / peer (min, max and median over
# the repetitions), allocations per operation of both sides, the aim and
# whether it is met; then the figures without a peer that have aims of their
# own (the whole run of the sample mission: wall time, times real time,
# allocations per warm tick). Exits non-zero when a benchmark failed (the
# two sides of a pair disagreed, or a run broke).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh bench
cmake --preset bench >/dev/null
cmake --build --preset bench -j "${JOBS:-$(nproc)}"
summary=build/bench/summary.tsv
: >"$summary"
failed=()
# Benchmarks whose figure the scheduler of a shared machine sways between
# processes run in several (BENCH_PROCESSES, default 3); the table merges
# their rows: the extremes over every process and the median of the
# processes' medians.
several=" bench_queues "
for b in build/bench/bench/bench_*; do
  [[ -x "$b" ]] || continue
  name=$(basename "$b")
  runs=1
  [[ "$several" == *" $name "* ]] && runs=${BENCH_PROCESSES:-3}
  for ((run = 1; run <= runs; ++run)); do
    if ((runs > 1)); then echo "== $name (process $run of $runs)"; else echo "== $name"; fi
    if ! BENCH_SUMMARY="$PWD/$summary" "$b" "$@"; then
      failed+=("$name")
    fi
  done
done
echo
echo "== Every pair (ours / peer per repetition, below 1 is faster) and every figure against its aim"
awk -F'\t' '
  function num(t) { sub(/^[<>]=/, "", t); return t + 0 }
  function sortnum(v, m,    i, j, t) {
    for (i = 2; i <= m; ++i) { t = v[i]; for (j = i - 1; j >= 1 && v[j] + 0 > t + 0; --j) v[j + 1] = v[j]; v[j + 1] = t }
  }
  {
    key = $1 "\t" $2
    if (!(key in row)) { order[++n] = key; row[key] = 1; lo[key] = $3; hi[key] = $4; med[key] = $5
                         a1[key] = $6; a2[key] = $7; aim[key] = $8; met[key] = $9; count[key] = 1; meds[key] = $5; next }
    # The same pair from another process.
    count[key]++
    if ($3 != "-" && ($3 + 0 < lo[key] + 0 || lo[key] == "-")) lo[key] = $3
    if ($4 != "-" && ($4 + 0 > hi[key] + 0 || hi[key] == "-")) hi[key] = $4
    meds[key] = meds[key] " " $5
    if ($9 ~ /^FAIL/) met[key] = $9
  }
  END {
    for (i = 1; i <= n; ++i) {
      k = order[i]
      if (count[k] > 1) {
        m = split(meds[k], v, " "); sortnum(v, m)
        med[k] = (m % 2 == 1) ? v[(m + 1) / 2] : sprintf("%.2f", (v[m / 2] + v[m / 2 + 1]) / 2)
        if (met[k] !~ /^FAIL/ && aim[k] != "-") {
          a = num(aim[k])
          if (aim[k] ~ /^>=/) met[k] = (lo[k] + 0 >= a) ? "yes" : (hi[k] + 0 < a) ? "no" : "~"
          else met[k] = (hi[k] + 0 <= a) ? "yes" : (lo[k] + 0 > a) ? "no" : "~"
        }
      }
      split(k, name, "\t")
      cell[i, 1] = name[1]; cell[i, 2] = name[2]; cell[i, 3] = lo[k]; cell[i, 4] = hi[k]; cell[i, 5] = med[k]
      cell[i, 6] = a1[k]; cell[i, 7] = a2[k]; cell[i, 8] = aim[k]; cell[i, 9] = met[k]
      for (j = 1; j <= 9; ++j) if (length(cell[i, j]) > w[j]) w[j] = length(cell[i, j])
    }
    split("ours\tpeer\tmin\tmax\tmedian\tallocs/op\tpeer allocs\taim\tmet", head, "\t")
    for (j = 1; j <= 9; ++j) if (length(head[j]) > w[j]) w[j] = length(head[j])
    fmt = "%-" w[1] "s  %-" w[2] "s  %" w[3] "s  %" w[4] "s  %" w[5] "s  %" w[6] "s  %" w[7] "s  %" w[8] "s  %s\n"
    printf fmt, head[1], head[2], head[3], head[4], head[5], head[6], head[7], head[8], head[9]
    for (i = 1; i <= n; ++i)
      printf fmt, cell[i, 1], cell[i, 2], cell[i, 3], cell[i, 4], cell[i, 5], cell[i, 6], cell[i, 7], cell[i, 8], cell[i, 9]
  }' "$summary"
if (( ${#failed[@]} )); then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
