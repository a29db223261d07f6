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
# Each target's line at the end gives the inputs it ran: those of its corpora
# and the mutated ones, which are what the run is for (a target that makes
# fewer than 2000 in its time is marked).
# A target whose source says "// fuzz-time: <n>x" runs n times FUZZ_SECONDS:
# one whose every input builds and plays a whole world, which no cut makes
# cheap enough for 2000 inputs in the common time. Such targets start first,
# so that the stage's length grows little.
# A target whose source says "// fuzz-corpus: <other>" (one cut of another
# target's body) reads and trims that target's corpora and saves its crashes
# with that target's, whose replay test runs the whole body over them.
#   scripts/run-fuzz.sh --trim [names]  trims the committed seed corpora
#                 instead: libFuzzer's merge keeps the inputs that add coverage
#                 (named seeds, which tests may write or read, always stay).
set -euo pipefail
cd "$(dirname "$0")/.."

trim=0
if [[ "${1:-}" == "--trim" ]]; then
  trim=1
  shift
  (( $# )) && FUZZ_TARGETS="$*"
fi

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

# The target whose corpora a target reads: its own, or the one its source names.
corpus_of() {
  local name=$1 family=""
  [[ -f "fuzz/fuzz_$name.cpp" ]] &&
    family=$(sed -n 's|^// fuzz-corpus: *\([A-Za-z0-9_]*\).*|\1|p' "fuzz/fuzz_$name.cpp" | head -n 1)
  echo "${family:-$name}"
}

# How many times FUZZ_SECONDS the target runs (1 unless its source says).
time_factor() {
  local factor=""
  [[ -f "fuzz/fuzz_$1.cpp" ]] && factor=$(sed -n 's|^// fuzz-time: *\([1-9][0-9]*\)x.*|\1|p' "fuzz/fuzz_$1.cpp" | head -n 1)
  echo "${factor:-1}"
}

# One corpus trimmed: the named seeds first, then of the inputs libFuzzer
# saved (named by their SHA-1) those that add coverage to them, for the
# target or any of its cuts.
trim_one() {
  local name=$1
  local corpus="fuzz/corpus/$name" merged="build/trim/$name"
  # A cut of another target leaves the corpus to that target's trim.
  [[ "$(corpus_of "$name")" == "$name" ]] || return 0
  [[ -d "$corpus" ]] || return 0
  rm -rf "$merged" "$merged".*
  mkdir -p "$merged.named" "$merged.in"
  local file base before after member members=("$name")
  for file in fuzz/fuzz_*.cpp; do
    member=$(basename "$file" .cpp | sed 's/^fuzz_//')
    [[ "$member" != "$name" && "$(corpus_of "$member")" == "$name" ]] && members+=("$member")
  done
  before=$(find "$corpus" -type f | wc -l)
  while IFS= read -r file; do
    base=$(basename "$file")
    if [[ "$base" =~ ^[0-9a-f]{40}$ ]]; then cp "$file" "$merged.in/"; else cp "$file" "$merged.named/"; fi
  done < <(find "$corpus" -type f)
  for member in "${members[@]}"; do
    mkdir -p "$merged.keep.$member"
    cp -r "$merged.named/." "$merged.keep.$member/"
    if ! "$dir/fuzz/fuzz_$member" -merge=1 -entropic=0 -detect_leaks=0 -timeout=5 -rss_limit_mb=2048 \
        "$merged.keep.$member" "$merged.in" >"$merged.$member.log" 2>&1; then
      { echo "== trim $member failed:"; tail -n 40 "$merged.$member.log"; } >&2
      return 1
    fi
  done
  while IFS= read -r file; do
    base=$(basename "$file")
    [[ "$base" =~ ^[0-9a-f]{40}$ ]] || continue
    compgen -G "$merged.keep.*/$base" >/dev/null || rm "$file"
  done < <(find "$corpus" -type f)
  after=$(find "$corpus" -type f | wc -l)
  echo "trim $name (${members[*]}): $before inputs, $after kept"
}

if (( trim )); then
  status=0
  for name in $targets; do trim_one "$name" || status=1; done
  rm -rf build/trim
  exit $status
fi

stats="$dir/stats"
rm -rf "$stats"
mkdir -p "$stats"

# One target: its run, then its verdict (0 clean, 1 failed).
fuzz_one() {
  local name=$1
  local exe="$dir/fuzz/fuzz_$name" work="$dir/work/$name" artifacts="$dir/artifacts/$name"
  local corpora=() failed=0 family own_seconds
  family=$(corpus_of "$name")
  own_seconds=$((seconds * $(time_factor "$name")))
  # Every run starts from the committed corpora, as a clean clone does.
  rm -rf "$artifacts" "$work"
  mkdir -p "$work" "$artifacts"
  corpora=("$work")
  [[ -d "fuzz/corpus/$family" ]] && corpora+=("fuzz/corpus/$family")
  [[ -d "fuzz/regressions/$family" ]] && corpora+=("fuzz/regressions/$family")
  local log="$dir/fuzz_$name.log" start=$SECONDS total loaded
  # Two of libFuzzer's defaults cost most targets nearly all their time, as
  # every input touches tens of thousands of coverage features: the entropic
  # schedule's bookkeeping of those features (up to 13 times fewer inputs
  # run), and the leak check it makes after every input that leaves more
  # allocations than it found, which the layers' object pools do as they grow
  # (up to 30 times fewer). Without them the targets run the inputs they are
  # for; LeakSanitizer still checks the whole run when the target exits
  # (ASAN_OPTIONS detect_leaks=1), and the replay tests run every committed
  # input under it one by one. A third default, naming each newly covered
  # function, runs the symbolizer over the debug data of every layer in the
  # one executable: a fifth to a third of a target's time. Crash reports are
  # still symbolized.
  if ! "$exe" -seed="$seed" -max_total_time="$own_seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
      -entropic=0 -detect_leaks=0 -print_funcs=0 -artifact_prefix="$artifacts/" "${corpora[@]}" >"$log" 2>&1; then
    failed=1
    { echo "== fuzz $name failed:"; tail -n 40 "$log"; } >&2
  fi
  # "#<n> INITED" ends the corpora's inputs; the final stats count every run.
  total=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | head -n 1)
  loaded=$(sed -n 's/^#\([0-9]*\)[[:space:]]*INITED.*/\1/p' "$log" | head -n 1)
  total=${total:-0}
  [[ -n "$loaded" ]] || loaded=$total
  echo "$name $((total - loaded)) $loaded $((SECONDS - start))" >"$stats/$name"
  if compgen -G "$artifacts/*" >/dev/null; then
    failed=1
    mkdir -p "fuzz/regressions/$family"
    cp "$artifacts"/* "fuzz/regressions/$family/"
    echo "fuzz $name: crashing inputs copied to fuzz/regressions/$family/" >&2
  fi
  return $failed
}

# The longest runs first (stable: otherwise in name order).
targets=$(for name in $targets; do echo "$(time_factor "$name") $name"; done | sort -s -k1,1nr | cut -d' ' -f2)

status=0
running=0
for name in $targets; do
  echo "== fuzz $name ($((seconds * $(time_factor "$name")))s)"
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

echo "== fuzz: inputs run per target (mutated, then those of the corpora)"
cat "$stats"/* 2>/dev/null | sort | while read -r name mutated loaded took; do
  note=""
  (( mutated < 2000 )) && note="  (fewer than 2000 mutated inputs)"
  printf 'fuzz %-24s %9d mutated %7d from corpora  %3ds%s\n' "$name" "$mutated" "$loaded" "$took" "$note"
done
exit $status
