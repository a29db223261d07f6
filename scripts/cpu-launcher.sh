#!/usr/bin/env bash
# Compiler and linker launcher that logs each step's CPU time (user + system
# seconds of the compiler and all its children) and wall time, one line per
# step, to $CPU_LOG: "<cpu> <wall> <output>". The compile itself goes through
# the rest of the command line unchanged (ccache, the compiler).
#   cmake --preset clang-asan -DCMAKE_CXX_COMPILER_LAUNCHER="$PWD/scripts/cpu-launcher.sh;ccache" \
#     -DCMAKE_CXX_LINKER_LAUNCHER="$PWD/scripts/cpu-launcher.sh"
#   CCACHE_DISABLE=1 CPU_LOG=/tmp/cold.cpu cmake --build --preset clang-asan -j 8
#   scripts/cpu-summary.py /tmp/cold.cpu
set -u
out=unknown
prev=
for arg in "$@"; do
  [[ $prev == -o ]] && out=$arg
  prev=$arg
done
log=${CPU_LOG:-/dev/null}
tf=$(mktemp)
/usr/bin/time -o "$tf" -f '%U %S %e' "$@"
rc=$?
# time puts "Command exited with non-zero status" first on a failure.
read -r u s e < <(tail -n 1 "$tf") || { u=0 s=0 e=0; }
rm -f "$tf"
awk -v u="$u" -v s="$s" -v e="$e" -v o="$out" 'BEGIN { printf "%.2f %.2f %s\n", u + s, e, o }' >>"$log"
exit $rc
