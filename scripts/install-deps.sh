#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Usage: scripts/install-deps.sh [build|bench|slurm|net]
set -euo pipefail

build_pkgs=(
  cmake ninja-build g++ clang lld libclang-rt-14-dev python3
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libssl-dev nlohmann-json3-dev libpugixml-dev libpng-dev libicu-dev libzip-dev
  libasio-dev ccache
  libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core xvfb xauth
  libcurl4-openssl-dev libsecret-1-dev libcpp-httplib-dev libimgui-dev
  # A Secret Service of the tests' own for the keyring credential store.
  gnome-keyring dbus-daemon
)
# Peer libraries the benchmarks compare against.
bench_pkgs=(
  libspdlog-dev libconcurrentqueue-dev libboost-dev libmsgpack-cxx-dev libcereal-dev libbox2d-dev libenet-dev
  libmuparser-dev libreaderwriterqueue-dev libzmq3-dev
  libfmt-dev libminizip-dev libabsl-dev rapidjson-dev
)

# The scheduler of balance runs on a cluster, for scripts/slurm/local-cluster.sh:
# a controller and compute daemons, munge's credentials, network namespaces.
slurm_pkgs=(slurm-wlm munge iproute2)

# scripts/net-battle.sh: network namespaces, nftables for loss and partitions,
# vde2's switch and wirefilter for delay and jitter (kernels without netem).
net_pkgs=(iproute2 nftables vde2)

pkgs=("${build_pkgs[@]}")
if [[ "${1:-build}" == "bench" ]]; then
  pkgs+=("${bench_pkgs[@]}")
elif [[ "${1:-build}" == "slurm" ]]; then
  pkgs+=("${slurm_pkgs[@]}")
elif [[ "${1:-build}" == "net" ]]; then
  pkgs+=("${net_pkgs[@]}")
fi

missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if (( ${#missing[@]} )); then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
