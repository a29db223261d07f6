#!/usr/bin/env bash
# Installs what is missing, builds in release mode and runs the client headless.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh build
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCLIENT_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target client
exec ./build/release/app/client "$@"
