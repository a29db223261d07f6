#!/usr/bin/env bash
# Proves the grid's Slurm path on a real Slurm, on this one machine: installs
# Debian's slurm-wlm and munge, starts munge, a controller and three compute
# daemons (each host in a network namespace of its own, joined by a bridge in
# the controller's; three node names on this host where namespaces cannot be
# made), submits scripts/slurm/balance.sbatch as a job array over a grid of
# at least 2,000 battles with its dependent merge job, waits for it, and
# compares the merged result with one local run of the grid, byte for byte.
# Every daemon it started is stopped at the end, pass or fail.
#
#   sudo scripts/slurm/local-cluster.sh
#
# Not part of ./test.sh: it needs root and takes a few minutes. Logs, the
# shards and both results stay in build/local-cluster/.
#   SHARDS  the array's tasks (default 6)     SEEDS  the grid's seeds (default 1-340)
#   JOBS    cores of the local run and build (default 8)
#   LOCAL_CLUSTER_NO_NETNS=1  three node names on this host even where
#           namespaces can be made
set -euo pipefail
cd "$(dirname "$0")/../.."
checkout=$PWD

say() { echo "local-cluster: $*"; }
die() {
  echo "local-cluster: $*" >&2
  exit 1
}

[[ $(id -u) -eq 0 ]] || die "needs root (it installs packages, starts daemons and makes network namespaces)"

shards=${SHARDS:-6}
seeds=${SEEDS:-1-340}
jobs=${JOBS:-8}
cores_per_node=4
cores_per_task=2
# One clock for every shard and for the local run: the rows' time.
clock=1767225600
grid=(--async-test WardenBlades --seeds "$seeds" --clock "$clock")
# The preset's six combinations (two heroes, three weapons, two repetitions).
[[ "$seeds" =~ ^(-?[0-9]+)-(-?[0-9]+)$ ]] || die "SEEDS needs A-B"
expected=$(( (BASH_REMATCH[2] - BASH_REMATCH[1] + 1) * 6 ))
(( expected >= 2000 )) || die "SEEDS $seeds makes $expected battles; the proof takes at least 2,000"
(( shards >= 1 )) || die "SHARDS needs at least 1"

./scripts/install-deps.sh slurm
say "building the client (build/release)"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target client >/dev/null
client=$checkout/build/release/app/client

work=$checkout/build/local-cluster
rm -rf "$work"
mkdir -p "$work"/{munge,state,spool,logs,results,out}
chmod 0700 "$work/munge"

# --- Clean-up: every daemon and namespace of this run, by its pid or name ----
tag=lc$(( $$ % 100000 ))
namespaces=()
pidfiles=()
cleanup() {
  local status=$?
  set +e
  for ns in "${namespaces[@]}"; do
    # Job steps still running in the namespace are this run's.
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill "$pid" 2>/dev/null; done
  done
  for file in "${pidfiles[@]}"; do
    [[ -f "$file" ]] || continue
    pid=$(cat "$file")
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
  done
  for ns in "${namespaces[@]}"; do ip netns del "$ns" 2>/dev/null; done
  if (( status != 0 )); then
    echo "local-cluster: FAILED; the logs are in $work/logs" >&2
    tail -n 20 "$work"/logs/*.log >&2 2>/dev/null
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# --- munge: a key of this run's and a daemon on a socket of its own ---------
mungekey --create --keyfile="$work/munge/munge.key" --force
chmod 0400 "$work/munge/munge.key"
socket=$work/munge/munge.socket
pidfiles+=("$work/munge/munged.pid")
munged --socket="$socket" --key-file="$work/munge/munge.key" --pid-file="$work/munge/munged.pid" \
  --log-file="$work/logs/munged.log" --seed-file="$work/munge/munged.seed" --force
for _ in $(seq 50); do [[ -S "$socket" ]] && break; sleep 0.1; done
[[ -S "$socket" ]] || die "munged did not start (logs/munged.log)"
munge --socket="$socket" -n | unmunge --socket="$socket" >/dev/null || die "munge does not round-trip a credential"

# --- The hosts --------------------------------------------------------------
ctl_ns=""
ns_run() { "$@"; }
use_netns=0
if [[ -z "${LOCAL_CLUSTER_NO_NETNS:-}" ]] && ip netns add "$tag-probe" 2>/dev/null; then
  ip netns del "$tag-probe"
  use_netns=1
fi
host=$(hostname -s)
nodes=(n1 n2 n3)
node_lines=()
if (( use_netns )); then
  # The controller's namespace holds the bridge; each node's is joined to it
  # by a veth pair. None of these addresses exists outside the namespaces.
  net=10.254.94
  ctl_ns=$tag-ctl
  ip netns add "$ctl_ns"
  namespaces+=("$ctl_ns")
  ip -n "$ctl_ns" link set lo up
  ip -n "$ctl_ns" link add br0 type bridge
  ip -n "$ctl_ns" addr add "$net.1/24" dev br0
  ip -n "$ctl_ns" link set br0 up
  for i in 1 2 3; do
    ns=$tag-n$i
    ip netns add "$ns"
    namespaces+=("$ns")
    ip -n "$ns" link set lo up
    ip link add "${tag}h$i" netns "$ns" type veth peer name "${tag}c$i" netns "$ctl_ns"
    ip -n "$ns" link set "${tag}h$i" name eth0
    ip -n "$ns" addr add "$net.1$i/24" dev eth0
    ip -n "$ns" link set eth0 up
    ip -n "$ctl_ns" link set "${tag}c$i" master br0 up
    node_lines+=("NodeName=n$i NodeAddr=$net.1$i CPUs=$cores_per_node RealMemory=4000 State=UNKNOWN")
  done
  ctl_addr=$net.1
  # nsenter changes only the network namespace: "ip netns exec" would also
  # mount a /sys of its own, without the cgroup hierarchies slurmd reads.
  ns_run() { nsenter --net="/run/netns/$ctl_ns" "$@"; }
  say "hosts: controller in namespace $ctl_ns ($ctl_addr), nodes n1-n3 in $tag-n1..$tag-n3 ($net.11-13)"
else
  # Three compute daemons on this host, told apart by their ports.
  ctl_addr=127.0.0.1
  for i in 1 2 3; do
    node_lines+=("NodeName=n$i NodeHostname=$host NodeAddr=127.0.0.1 Port=$((17010 + i)) CPUs=$cores_per_node RealMemory=4000 State=UNKNOWN")
  done
  say "hosts: no network namespaces here; controller and nodes n1-n3 on this host ($ctl_addr)"
fi

# --- Slurm's configuration of this run ---------------------------------------
conf=$work/slurm.conf
cat >"$conf" <<CONF
ClusterName=localgrid
SlurmctldHost=$host($ctl_addr)
SlurmctldPort=17001
SlurmdPort=17002
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool/%n
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd-%n.pid
SlurmctldLogFile=$work/logs/slurmctld.log
SlurmdLogFile=$work/logs/slurmd-%n.log
ProctrackType=proctrack/pgid
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SlurmdParameters=config_overrides
ReturnToService=2
SlurmctldTimeout=30
SlurmdTimeout=60
MinJobAge=3600
$(printf '%s\n' "${node_lines[@]}")
PartitionName=grid Nodes=n[1-3] Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$conf
for n in "${nodes[@]}"; do mkdir -p "$work/spool/$n"; done

say "starting slurmctld and three slurmd"
pidfiles+=("$work/slurmctld.pid")
ns_run slurmctld -f "$conf"
for i in 1 2 3; do
  pidfiles+=("$work/slurmd-n$i.pid")
  if (( use_netns )); then
    nsenter --net="/run/netns/$tag-n$i" slurmd -f "$conf" -N "n$i"
  else
    slurmd -f "$conf" -N "n$i"
  fi
done

# Every node up and idle.
ready=0
for _ in $(seq 120); do
  states=$(ns_run sinfo -h -N -o '%N %T' 2>/dev/null | sort -u || true)
  if [[ $(grep -c ' idle$' <<<"$states" || true) -eq 3 ]]; then
    ready=1
    break
  fi
  sleep 0.5
done
(( ready )) || die "the nodes did not come up idle: $(tr '\n' ' ' <<<"$states")"
say "nodes idle: $(tr '\n' ' ' <<<"$states")"

# --- The grid on the cluster --------------------------------------------------
results=$work/results
last=$((shards - 1))
say "submitting: sbatch --array=0-$last --cpus-per-task=$cores_per_task scripts/slurm/balance.sbatch $results ${grid[*]}"
array=$(ns_run env CLIENT="$client" sbatch --parsable --array="0-$last" --cpus-per-task="$cores_per_task" \
  --output="$work/out/shard-%A_%a.out" --chdir="$checkout" scripts/slurm/balance.sbatch "$results" "${grid[@]}")
array=${array%%;*}
say "submitting: sbatch --dependency=afterok:$array scripts/slurm/balance.sbatch --merge $results (waiting)"
cluster_start=$SECONDS
merge_status=0
ns_run env CLIENT="$client" timeout 1200 sbatch --parsable --wait --dependency="afterok:$array" \
  --output="$work/out/merge-%j.out" --chdir="$checkout" scripts/slurm/balance.sbatch --merge "$results" \
  >"$work/out/merge-job" || merge_status=$?
cluster_seconds=$((SECONDS - cluster_start))
cat "$work"/out/shard-*.out > "$work/logs/shards.log" 2>/dev/null || true
(( merge_status == 0 )) || die "the merge job ended with $merge_status ($(cat "$work"/out/merge-*.out 2>/dev/null))"
[[ -f "$results/grid.txt" ]] || die "the merge job wrote no $results/grid.txt"
used=$(grep -ho 'on node n[0-9]*' "$work"/out/shard-*.out | sort | uniq -c | awk '{printf "%s %s x%d, ", $3, $4, $1}')
say "the cluster played $shards shards in ${cluster_seconds}s: ${used%, }"

# --- One local run of the same grid -------------------------------------------
say "one local run: client ${grid[*]} --jobs $jobs"
local_status=0
"$client" "${grid[@]}" --jobs "$jobs" >"$work/one-run.txt" 2>"$work/logs/one-run.log" || local_status=$?
(( local_status == 0 )) || die "the local run ended with $local_status"
battles=$(grep -c ';WardenBlades;' "$work/one-run.txt" || true)
(( battles == expected )) || die "the grid played $battles battles, not $expected"
if cmp "$work/one-run.txt" "$results/grid.txt"; then
  say "PASS: the merged result of $shards shards on 3 nodes equals one local run byte for byte ($battles battles, $(wc -c <"$results/grid.txt") bytes)"
else
  diff "$work/one-run.txt" "$results/grid.txt" | head -n 20 >&2
  die "the merged result differs from one local run"
fi
