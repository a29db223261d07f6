#!/usr/bin/env bash
# Installs what is missing, builds with the sanitizers and runs every test.
#   ./test.sh          what CI runs: every test under AddressSanitizer,
#                      LeakSanitizer and UBSan from one clang build that also
#                      makes the fuzz targets (build/clang-asan), the tests
#                      that run threads again under ThreadSanitizer with g++
#                      (build/tsan), the recorded runs in g++'s release
#                      build, the app as ./run.sh builds and runs it (online
#                      and offline, its generated content made anew as on a
#                      fresh clone), then the fuzz targets for a short
#                      bounded time each. The TSan build runs beside the
#                      ASan tests, the release build beside the TSan tests.
#   ./test.sh --asan   only the ASan/LSan/UBSan tests
#   ./test.sh --tsan   only the ThreadSanitizer tests
#   ./test.sh --determinism  only the recorded runs replayed under g++'s release build
#   ./test.sh --app    only ./run.sh --app and ./run.sh --app --offline
#   ./test.sh --fuzz   only the fuzz targets
# JOBS caps the parallel build, test and fuzz jobs (default: every core). The
# sanitizer options come with the CMakePresets.json test presets.
set -euo pipefail
cd "$(dirname "$0")"

case "${1:-all}" in
  all) stages=(asan tsan determinism app fuzz) ;;
  --asan|asan) stages=(asan) ;;
  --tsan|tsan) stages=(tsan) ;;
  --determinism|determinism) stages=(determinism) ;;
  --app|app) stages=(app) ;;
  --fuzz|fuzz) stages=(fuzz) ;;
  *)
    echo "test.sh: unknown argument '$1' (use no argument, --asan, --tsan, --determinism, --app or --fuzz)" >&2
    exit 2
    ;;
esac

./scripts/install-deps.sh build
./scripts/check-layers.py

jobs=${JOBS:-$(nproc)}
# CPU seconds (user + system) of every process this script has waited for:
# compilers, linkers, tests and fuzzers alike, into $cpu. `times` must run in
# this shell (a subshell starts from zero), so it writes to a file.
times_file=$(mktemp)
cpu=0
read_cpu() {
  times >"$times_file"
  cpu=$(awk 'NR == 2 { s = 0
    for (i = 1; i <= NF; i++) { split($i, p, "m"); s += p[1] * 60 + p[2] }
    printf "%d", s }' "$times_file")
}
timings=()
open_stage=""
stage_start=0
stage_cpu=0
# begin_stage <name>; ...; end_stage: one line of the closing table.
begin_stage() { open_stage=$1; stage_start=$SECONDS; read_cpu; stage_cpu=$cpu; }
end_stage() {
  read_cpu
  timings+=("$(printf '%-44s %6ss wall %7ss CPU%s' "$open_stage" $((SECONDS - stage_start)) $((cpu - stage_cpu)) "${1:-}")")
  open_stage=""
}
# Stage times print on every exit, a failed run's too: CI's budget is watched.
print_timings() {
  [[ -n "$open_stage" ]] && end_stage " (failed)"
  read_cpu
  echo "== times (${jobs} jobs, $(nproc) cores)"
  (( ${#timings[@]} )) && printf '%s\n' "${timings[@]}"
  printf '%-44s %6ss wall %7ss CPU (%d CPU-minutes)\n' "whole run" "$SECONDS" "$cpu" $(( (cpu + 30) / 60 ))
  rm -f "$times_file"
  return 0
}

# The sanitizer builds take -Og -g1 from their presets: line tables are
# all the sanitizers' reports need, and a fuller -g slows the build by a third.
# -Og compiles the sanitized tree in about two thirds of -O1's time (UBSan's
# checks make -O1's extra passes dear) and runs the tests nearly as fast.
# build_preset <preset> [targets...]: configures and builds one preset's tree
# (build/<preset>). Each test executable runs as a few gtest shards rather
# than one process per test: thousands of sanitized process starts were about
# half of the tests' CPU.
build_preset() {
  local preset=$1
  shift
  local targets=()
  (( $# )) && targets=(--target "$@")
  cmake --preset "$preset" -DCLIENT_TEST_SHARDS=16 >/dev/null
  cmake --build --preset "$preset" -j "$jobs" "${targets[@]}" ${ninja_load:+-- -l "$ninja_load"}
}
ninja_load=""

# The determinism stage's g++ build is the tree ./run.sh builds
# (build/release, the release preset) with the tests configured in: the app
# stage then finds the client built. ./run.sh configures the tests out again,
# which leaves every object as it is.
release_build() {
  cmake --preset release -DCLIENT_TESTS=ON >/dev/null
  cmake --build build/release -j "$jobs" --target "$@" ${ninja_load:+-- -l "$ninja_load"}
}

# beside <name> <command...>: runs a build in the background while the
# caller's tests run, at a lower priority and starting no new compile while
# the load reaches the jobs (ninja -l), so that the tests keep their cores
# (some of them wait on frames and sockets in real time) and the build takes
# what their tail leaves idle. Its output goes to build/<name>.log.
beside_pid=""
beside_name=""
beside() {
  beside_name=$1
  shift
  mkdir -p build
  echo "== $beside_name, beside the tests (build/$beside_name.log)"
  (
    renice -n 10 "$BASHPID" >/dev/null
    # Idle scheduling on top: the build runs only on cores the tests leave
    # idle. Beside a build at nice 10 alone, tests that wait on sockets and
    # threads in real time (the meta login's, among them) missed their
    # bounds now and then.
    chrt --idle --pid 0 "$BASHPID" >/dev/null 2>&1 || true
    ninja_load=$jobs
    "$@"
  ) >"build/$beside_name.log" 2>&1 &
  beside_pid=$!
}
# wait_beside: the background build's end; its log's tail when it failed.
wait_beside() {
  [[ -n "$beside_pid" ]] || return 0
  local status=0
  wait "$beside_pid" || status=$?
  beside_pid=""
  if (( status != 0 )); then
    echo "$beside_name failed (build/$beside_name.log):" >&2
    tail -n 80 "build/$beside_name.log" >&2
    return 1
  fi
}
# A failed stage stops the build beside it, with its compilers.
kill_tree() {
  local child
  for child in $(pgrep -P "$1" || true); do kill_tree "$child"; done
  kill "$1" 2>/dev/null || true
}
stop_beside() {
  [[ -n "$beside_pid" ]] && kill_tree "$beside_pid"
  beside_pid=""
  return 0
}

run_ctest() {
  local preset=$1
  echo "== $preset: tests"
  local log
  log=$(mktemp)
  if ! ctest --preset "$preset" -j "$jobs" | tee "$log"; then
    # LeakSanitizer's tracer (clang 14's, on this glibc) can crash at a
    # process's exit after all its tests passed (scripts/lsan-suppressions.txt
    # says what the presets do against the known cause). When every failure is
    # such a crash, the failed tests run once more; any other failure fails.
    local failed crashed
    failed=$(grep -c . "build/$preset/Testing/Temporary/LastTestsFailed.log" || true)
    crashed=$(grep -c "LeakSanitizer has encountered a fatal error" "$log" || true)
    rm -f "$log"
    if (( failed == 0 || crashed < failed )); then
      return 1
    fi
    echo "== $preset: $failed test(s) ended in LeakSanitizer's tracer crash; once more"
    ctest --preset "$preset" -j "$jobs" --rerun-failed
  fi
  rm -f "$log"
}

has_stage() { [[ " ${stages[*]} " == *" $1 "* ]]; }

# What the app reads comes from what ./run.sh builds: the generated content
# goes first, as on a fresh clone, and the release build must make it again.
# Both runs play to their end ("done:", exit 0) and print the battle's result
# line.
run_app() {
  rm -rf build/release/content build/release/packaged build/release/bundles-server
  mkdir -p build/release
  for mode in "" "--offline"; do
    echo "== app: ./run.sh --app $mode"
    app_log=build/release/app${mode:+-offline}.log
    app_status=0
    # shellcheck disable=SC2086
    JOBS=$jobs ./run.sh --app $mode >"$app_log" 2>&1 || app_status=$?
    if (( app_status != 0 )) || ! grep -q '^done:' "$app_log" || ! grep -q '^result:' "$app_log"; then
      echo "app: ./run.sh --app $mode exited $app_status; its last lines ($app_log):" >&2
      tail -n 40 "$app_log" >&2
      exit 1
    fi
    grep -E '^(result:|done:)' "$app_log"
  done
}

# The recorded runs (each layer's Determinism*Tests.cpp, built also as
# <layer tests>_determinism) replayed bit for bit by g++'s optimised build:
# the ASan build has replayed them under clang.
run_replays() {
  local found=0
  while IFS= read -r exe; do
    found=1
    "$exe" --gtest_brief=1
  done < <(find build/release -type f -name '*_determinism' -perm -u+x | sort)
  (( found )) || { echo "determinism: no *_determinism executable was built" >&2; exit 1; }
}

run_fuzz() {
  # The targets were built with the ASan tests; alone, the stage builds them.
  if ! has_stage asan; then
    cmake --preset clang-asan >/dev/null
    cmake --build --preset clang-asan -j "$jobs" --target fuzz_all
  fi
  # 10 s a target (a few slow ones a multiple, "// fuzz-time:") keeps the
  # stage near two and a half minutes on 8 cores as targets grow.
  FUZZ_SECONDS=${FUZZ_SECONDS:-10} FUZZ_BUILD=build/clang-asan FUZZ_JOBS=${FUZZ_JOBS:-$jobs} \
    FUZZ_PARALLEL=${FUZZ_PARALLEL:-$jobs} ./scripts/run-fuzz.sh
}

trap 'stop_beside; print_timings' EXIT

# The builds that follow a test stage run beside it: a stage's tests leave
# cores idle in their tail, which the next build fills.
release_targets=()
has_stage determinism && release_targets+=(determinism_all)
has_stage app && release_targets+=(client)

if has_stage asan; then
  begin_stage "clang-asan: build"
  echo "== clang-asan: build"
  # The ASan tests and the fuzz targets come from one clang build: the
  # layers compile once, with libFuzzer's coverage, for both.
  build_preset clang-asan
  end_stage
  if has_stage tsan; then
    begin_stage "clang-asan: tests, beside it the tsan build"
    beside "tsan-build" build_preset tsan
  else
    begin_stage "clang-asan: tests"
  fi
  run_ctest clang-asan
  wait_beside
  end_stage
fi

if has_stage tsan; then
  if ! has_stage asan; then
    begin_stage "tsan: build"
    echo "== tsan: build"
    build_preset tsan
    end_stage
  fi
  if (( ${#release_targets[@]} )); then
    begin_stage "tsan: tests, beside them the release build"
    beside "release-build" release_build "${release_targets[@]}"
  else
    begin_stage "tsan: tests"
  fi
  run_ctest tsan
  wait_beside
  end_stage
elif (( ${#release_targets[@]} )) && has_stage determinism; then
  begin_stage "release build with the replays"
  echo "== release build with the replays"
  release_build "${release_targets[@]}"
  end_stage
fi

if has_stage determinism; then
  begin_stage "determinism: g++ release replays"
  echo "== determinism: g++ release replays"
  run_replays
  end_stage
fi

if has_stage app; then
  begin_stage "app: ./run.sh --app, online and offline"
  run_app
  end_stage
fi

if has_stage fuzz; then
  begin_stage "fuzz: build and runs"
  run_fuzz
  end_stage
fi

echo "all tests passed"
