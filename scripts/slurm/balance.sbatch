#!/usr/bin/env bash
# A battle grid of the client (--async-test or --balance) as a Slurm job
# array, and the job that merges its shards. Two submissions, from the
# checkout (or with CLIENT naming the client), RESULTS a folder every node
# sees:
#
#   jobs=$(sbatch --parsable --array=0-15 --cpus-per-task=8 scripts/slurm/balance.sbatch \
#            RESULTS --async-test WardenBlades --seeds 1-10000 --clock "$(date +%s)")
#   sbatch --dependency=afterok:$jobs scripts/slurm/balance.sbatch --merge RESULTS
#
# Task K of an array of N (--array=0-(N-1)) plays shard K/N of the grid with
# the task's cores (SLURM_CPUS_PER_TASK as --jobs) into RESULTS/shard-K-of-N.grid.
# SHARDS=N in the submitting shell names N instead of the array's task count:
# to play shard 5 of 16 again, SHARDS=16 sbatch --array=5 ... with the same
# arguments.
# The merge job checks that the shards make the whole grid and writes what one
# run of it prints to RESULTS/grid.txt (rows, then the statistics), its failed
# battles to RESULTS/failures.txt. Every task must give the grid the same
# --clock, which is why the client refuses --shard without one.
#SBATCH --job-name=battle-grid
#SBATCH --cpus-per-task=1
set -euo pipefail

client=${CLIENT:-${SLURM_SUBMIT_DIR:-$PWD}/build/release/app/client}
if [[ ! -x "$client" ]]; then
  echo "balance.sbatch: no client at '$client' (build it with ./run.sh --help, or set CLIENT)" >&2
  exit 2
fi

usage() {
  echo "usage: sbatch --array=0-(N-1) balance.sbatch RESULTS GRID-OPTIONS..." >&2
  echo "       sbatch --dependency=afterok:JOB balance.sbatch --merge RESULTS" >&2
  exit 2
}

if [[ "${1:-}" == "--merge" ]]; then
  (( $# == 2 )) || usage
  results=$2
  shopt -s nullglob
  shards=("$results"/shard-*-of-*.grid)
  if (( ${#shards[@]} == 0 )); then
    echo "balance.sbatch: no shard files in '$results'" >&2
    exit 3
  fi
  # The client names missing, doubled and foreign shards itself.
  status=0
  "$client" --merge "${shards[@]}" >"$results/grid.txt.part" 2>"$results/failures.txt" || status=$?
  if (( status == 0 || status == 1 )); then
    mv "$results/grid.txt.part" "$results/grid.txt"
    echo "balance.sbatch: $results/grid.txt written (${#shards[@]} shards)"
  else
    rm -f "$results/grid.txt.part"
    cat "$results/failures.txt" >&2
  fi
  exit "$status"
fi

(( $# >= 2 )) || usage
results=$1
shift
if [[ -z "${SLURM_ARRAY_TASK_ID:-}" || -z "${SHARDS:-${SLURM_ARRAY_TASK_COUNT:-}}" ]]; then
  echo "balance.sbatch: the grid runs as a job array: sbatch --array=0-(N-1) ..." >&2
  exit 2
fi
mkdir -p "$results"
k=$SLURM_ARRAY_TASK_ID
n=${SHARDS:-$SLURM_ARRAY_TASK_COUNT}
echo "balance.sbatch: shard $k/$n on node ${SLURMD_NODENAME:-?} with ${SLURM_CPUS_PER_TASK:-1} cores" >&2
exec "$client" "$@" --shard "$k/$n" --jobs "${SLURM_CPUS_PER_TASK:-1}" --out "$results/shard-$k-of-$n.grid"
