#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# over its seed corpus (fuzz/corpus/<name>/) and its past crashes
# (fuzz/regressions/<name>/). New corpus entries go to build/fuzz/work/, not
# the tree. A crash fails the script and its input is copied to
# fuzz/regressions/<name>/ so that it can be committed; a regression test
# replays those inputs through the same entry function.
#   FUZZ_SECONDS  seconds per target (default 20; never below 10, the whole
#                 test run must stay well inside its time budget)
#   FUZZ_TARGETS  names to run (default: every fuzz/fuzz_<name>.cpp)
#   FUZZ_PARALLEL targets run at once (default: every core; each is one process)
#   FUZZ_SEED     libFuzzer seed (default 1)
#   FUZZ_BUILD    a build tree that already holds the targets (test.sh passes
#                 its clang-asan tree); without it the "fuzz" preset builds them
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-20}
# A fixed seed: a run explores the same inputs in the same order each time,
# so a slower machine sees a prefix of what a faster one saw.
seed=${FUZZ_SEED:-1}
dir=${FUZZ_BUILD:-build/fuzz}
mkdir -p "$dir"
if [[ -z "${FUZZ_BUILD:-}" ]]; then
  # The "fuzz" preset: clang, -Og -g1 (clang reads it as -O1), no tests; its build preset makes fuzz_all.
  build_start=$SECONDS
  cmake --preset fuzz >"$dir/configure.log" 2>&1 ||
    { cat "$dir/configure.log"; exit 1; }
  cmake --build --preset fuzz -j "${FUZZ_JOBS:-$(nproc)}" >"$dir/build.log" 2>&1 ||
    { tail -n 60 "$dir/build.log"; exit 1; }
  echo "== fuzz: built in $((SECONDS - build_start))s"
fi

targets=${FUZZ_TARGETS:-$(for f in fuzz/fuzz_*.cpp; do basename "$f" .cpp | sed 's/^fuzz_//'; done)}
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Each libFuzzer run is one process on one core: run several at once.
parallel=${FUZZ_PARALLEL:-$(nproc)}

# One target: its run, then its verdict (0 clean, 1 failed).
fuzz_one() {
  local name=$1
  local exe="$dir/fuzz/fuzz_$name" work="$dir/work/$name" artifacts="$dir/artifacts/$name"
  local corpora=() failed=0
  # Every run starts from the committed corpora, as a clean clone does.
  rm -rf "$artifacts" "$work"
  mkdir -p "$work" "$artifacts"
  corpora=("$work")
  [[ -d "fuzz/corpus/$name" ]] && corpora+=("fuzz/corpus/$name")
  [[ -d "fuzz/regressions/$name" ]] && corpora+=("fuzz/regressions/$name")
  if ! "$exe" -seed="$seed" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=0 \
      -artifact_prefix="$artifacts/" "${corpora[@]}" >"$dir/fuzz_$name.log" 2>&1; then
    failed=1
    { echo "== fuzz $name failed:"; tail -n 40 "$dir/fuzz_$name.log"; } >&2
  fi
  if compgen -G "$artifacts/*" >/dev/null; then
    failed=1
    mkdir -p "fuzz/regressions/$name"
    cp "$artifacts"/* "fuzz/regressions/$name/"
    echo "fuzz $name: crashing inputs copied to fuzz/regressions/$name/" >&2
  fi
  return $failed
}

status=0
running=0
for name in $targets; do
  echo "== fuzz $name (${seconds}s)"
  fuzz_one "$name" &
  running=$((running + 1))
  if (( running >= parallel )); then
    wait -n || status=1
    running=$((running - 1))
  fi
done
while (( running > 0 )); do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
