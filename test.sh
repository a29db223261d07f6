#!/usr/bin/env bash
# Installs what is missing, builds with the sanitizers and runs every test.
#   ./test.sh          AddressSanitizer, LeakSanitizer and UBSan (what CI runs)
#   ./test.sh --tsan   the same tests under ThreadSanitizer
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh build
./scripts/check-layers.py

jobs=$(nproc)
mode=${1:-asan}
case "$mode" in
  --tsan|tsan)
    dir=build/tsan
    flags=(-DCLIENT_TSAN=ON)
    export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
    ;;
  *)
    dir=build/test
    flags=(-DCLIENT_SANITIZE=ON)
    export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    ;;
esac

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DCMAKE_C_FLAGS_DEBUG="-O1 -g" "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600

if [[ "$mode" != "--tsan" && "$mode" != "tsan" && -x scripts/run-fuzz.sh ]]; then
  ./scripts/run-fuzz.sh
fi
echo "all tests passed"
