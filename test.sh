#!/usr/bin/env bash
# Installs what is missing, builds with the sanitizers and runs every test.
#   ./test.sh          what CI runs: every test under AddressSanitizer,
#                      LeakSanitizer and UBSan from one clang build that also
#                      makes the fuzz targets (build/clang-asan), the tests
#                      that run threads again under ThreadSanitizer with g++
#                      (build/tsan), the recorded runs in g++ and clang
#                      release builds, the app as ./run.sh builds and runs
#                      it (online and offline, its generated content made
#                      anew as on a fresh clone),
#                      then the fuzz targets for a short bounded time each
#   ./test.sh --asan   only the ASan/LSan/UBSan tests
#   ./test.sh --tsan   only the ThreadSanitizer tests
#   ./test.sh --determinism  only the recorded runs replayed under g++ and clang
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
trap print_timings EXIT

# The sanitizer builds take -Og -g1 from their presets: line tables are
# all the sanitizers' reports need, and a fuller -g slows the build by a third.
# -Og compiles the sanitized tree in about two thirds of -O1's time (UBSan's
# checks make -O1's extra passes dear) and runs the tests nearly as fast.
run_tests() {
  local preset=$1
  echo "== $preset: build"
  begin_stage "$preset: build"
  # Each test executable runs as a few gtest shards rather than one process
  # per test: thousands of sanitized process starts were about half of the
  # tests' CPU.
  cmake --preset "$preset" -DCLIENT_TEST_SHARDS=16 >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  end_stage
  echo "== $preset: tests"
  begin_stage "$preset: tests"
  local log
  log=$(mktemp)
  if ! ctest --preset "$preset" -j "$jobs" | tee "$log"; then
    # LeakSanitizer's tracer (clang 14's, on this glibc) now and then crashes
    # at a process's exit after all its tests passed. When every failure is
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
  end_stage
}

for stage in "${stages[@]}"; do
  case "$stage" in
    # The ASan tests and the fuzz targets come from one clang build: the
    # layers compile once, with libFuzzer's coverage, for both.
    asan) run_tests clang-asan ;;
    tsan) run_tests tsan ;;
    determinism)
      # The recorded runs (each layer's Determinism*Tests.cpp) must replay bit
      # for bit under both compilers too, optimised: only they and the layers
      # they need are built. The two builds run side by side, each filling the
      # cores the other leaves idle at its end (three quarters of the jobs
      # each keeps memory within bounds); their output goes to a log that is
      # shown when a build fails.
      begin_stage "determinism: g++ and clang++ release builds"
      det_jobs=$(( (jobs * 3 + 3) / 4 ))
      det_pids=()
      for compiler in gcc:g++ clang:clang++; do
        cc=${compiler%%:*}
        cxx=${compiler##*:}
        echo "== determinism: $cxx release build (build/$cc-determinism.log)"
        mkdir -p build
        (
          # -O2 rather than CMake's -O3: the same IEEE arithmetic in less build time.
          # The generators and the content compiler, which only make data, are
          # not optimised, nor the transports and the meta databases
          # (CLIENT_REPLAY_BUILD, cmake/ClientLayers.cmake).
          CC=$cc CXX=$cxx cmake -S . -B "build/$cc-determinism" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
            -DCLIENT_TESTS=ON -DCLIENT_TOOLS_UNOPTIMISED=ON -DCLIENT_REPLAY_BUILD=ON >/dev/null &&
            cmake --build "build/$cc-determinism" -j "$det_jobs" --target determinism_all
        ) >"build/$cc-determinism.log" 2>&1 &
        det_pids+=("$cc:$!")
      done
      det_status=0
      for entry in "${det_pids[@]}"; do
        wait "${entry##*:}" || {
          det_status=1
          echo "determinism: the ${entry%%:*} build failed:" >&2
          tail -n 80 "build/${entry%%:*}-determinism.log" >&2
        }
      done
      end_stage
      (( det_status == 0 )) || exit 1
      for cc in gcc clang; do
        begin_stage "determinism: $cc replays"
        echo "== determinism: $cc replays"
        found=0
        while IFS= read -r exe; do
          found=1
          "$exe" --gtest_brief=1
        done < <(find "build/$cc-determinism" -type f -name '*_determinism' -perm -u+x | sort)
        (( found )) || { echo "determinism: no *_determinism executable was built with $cc" >&2; exit 1; }
        end_stage
      done
      ;;
    app)
      # What the app reads comes from what ./run.sh builds: the generated
      # content goes first, as on a fresh clone, and the release build must
      # make it again. Both runs play to their end ("done:", exit 0) and
      # print the battle's result line.
      begin_stage "app: ./run.sh --app, online and offline"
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
      end_stage
      ;;
    fuzz)
      begin_stage "fuzz: build and runs"
      fuzz_status=0
      # The targets were built with the ASan tests; alone, the stage builds them.
      if [[ ! " ${stages[*]} " =~ " asan " ]]; then
        cmake --preset clang-asan >/dev/null
        cmake --build --preset clang-asan -j "$jobs" --target fuzz_all
      fi
      # 12 s a target (a few slow ones a multiple, "// fuzz-time:") keeps the
      # stage near two minutes on 8 cores as targets grow.
      FUZZ_SECONDS=${FUZZ_SECONDS:-12} FUZZ_BUILD=build/clang-asan FUZZ_JOBS=${FUZZ_JOBS:-$jobs} \
        FUZZ_PARALLEL=${FUZZ_PARALLEL:-$jobs} ./scripts/run-fuzz.sh || fuzz_status=$?
      end_stage
      (( fuzz_status == 0 )) || exit "$fuzz_status"
      ;;
  esac
done

echo "all tests passed"
