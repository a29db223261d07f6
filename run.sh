#!/usr/bin/env bash
# Installs what is missing, builds in release mode (the "release" preset,
# build/release) and runs the client headless with the given arguments
# (./run.sh --help tells them).
set -euo pipefail
cd "$(dirname "$0")"
# Set-up and build talk on stderr so that stdout is the client's alone.
./scripts/install-deps.sh build >&2
cmake --preset release >/dev/null
cmake --build --preset release -j "${JOBS:-$(nproc)}" >&2
# --pvp and --coop N play a synchronous battle between client processes.
case "${1:-}" in
  --pvp | --coop) exec ./scripts/sync-battle.sh --client ./build/release/app/client "$@" ;;
esac
exec ./build/release/app/client "$@"
