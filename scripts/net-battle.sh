#!/usr/bin/env bash
# A synchronous battle between client processes over a real network with
# loss, delay and a cut link: the relay, the offline servers (the meta
# server with the match-maker and God's peers) and each player's client in
# a network namespace of its own, each on a link of its own to one switch
# (10.90.0.0/24: relay .1, servers .2, players .3 to .5). It plays
# scripts/sync-battle.sh's battle there (pvp, then a co-op of three, by
# default), each client printing its result, and says whether the players
# agree.
#
#   sudo scripts/net-battle.sh [--client PATH] [--loss PERCENT] [--delay MS]
#                              [--jitter MS] [--cut SECONDS] [--cut-after SECONDS]
#                              [--transport tls|seal|rudp3|tcp|udp] [--only pvp|coop]
#                              [--battle-seconds N] [--sync-check] [--keep DIR]
#   sudo scripts/net-battle.sh --suite [--client PATH] [--transport ...] [--only ...]
#
# Every player's link is shaped alike, each way; the relay's and the
# servers' links are clean (a data centre's):
#   --loss P     P % of the packets crossing a player's link are dropped,
#                each way (nftables: a random drop where the packet arrives);
#   --delay D --jitter J
#                each packet waits D +- J ms (uniform) on a player's link,
#                each way (vde2: a wirefilter on the link; the kernel's netem
#                is not needed);
#   --cut S      once a player's battle was found and --cut-after seconds
#                more have passed (default 8), the link of the player in
#                nb-p1 is cut for S seconds, both ways (nftables), then
#                mended; the battle must go on to the same result.
# Defaults: --loss 5 --delay 40 --jitter 10, no cut, over rudp3. After
# each battle it says how many packets the loss dropped of those that
# crossed the players' links, after a cut how many the cut dropped.
# --sync-check and --battle-seconds (default 30 here) go to
# scripts/sync-battle.sh (every owner's frames carry digests; a divergent
# replay ends the battle).
# --keep DIR keeps each battle's folder in DIR/pvp and DIR/coop: the
# servers' and clients' output and each client's data folder (client-p1
# is the player in nb-p1). --suite plays the battles under 5 % loss, 20 %
# loss, 40 +- 20 ms, and a 3 s cut (each alone, in a fresh network), then
# prints one line per battle; it exits 0 only if every battle agreed.
#
# Needs: root, iproute2 (`ip netns`), nftables (`nft`), vde2 (`vde_switch`,
# `wirefilter`) and /dev/net/tun (scripts/install-deps.sh net installs the
# packages); it says what is missing before it changes anything and removes
# every namespace, tap, switch, wire and nft table it made when it ends.
# Not run by CI (it needs root and changes the machine's network); CI plays
# the same battles on loopback (client.PvpBetweenProcesses,
# client.CoopOfThreeBetweenProcesses) and the faults in the net tests.
set -euo pipefail
self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
cd "$(dirname "$0")/.."

client=./build/release/app/client
loss=5
delay=40
jitter=10
cut=0
cut_after=8
transport=rudp3
only=""
keep=""
suite=0
battle_args=()
usage() {
  echo "net-battle: $1; see the head of $0" >&2
  exit 2
}
while [[ $# -gt 0 ]]; do
  case "$1" in
    --client) client="${2:-}"; shift 2 ;;
    --loss)
      loss="${2:-}"
      [[ "$loss" =~ ^[0-9]+(\.[0-9]{1,2})?$ ]] && awk -v p="$loss" 'BEGIN { exit !(p <= 100) }' ||
        usage "--loss needs a percentage, 0 to 100"
      shift 2 ;;
    --delay) delay="${2:-}"; [[ "$delay" =~ ^[0-9]+$ ]] || usage "--delay needs whole milliseconds"; shift 2 ;;
    --jitter) jitter="${2:-}"; [[ "$jitter" =~ ^[0-9]+$ ]] || usage "--jitter needs whole milliseconds"; shift 2 ;;
    --cut) cut="${2:-}"; [[ "$cut" =~ ^[0-9]+$ ]] || usage "--cut needs whole seconds"; shift 2 ;;
    --cut-after) cut_after="${2:-}"; [[ "$cut_after" =~ ^[0-9]+$ ]] || usage "--cut-after needs whole seconds"; shift 2 ;;
    --transport)
      transport="${2:-}"
      [[ "$transport" =~ ^(tls|seal|rudp3|tcp|udp)$ ]] || usage "--transport needs tls, seal, rudp3, tcp or udp"
      shift 2 ;;
    --only) only="${2:-}"; [[ "$only" == pvp || "$only" == coop ]] || usage "--only needs pvp or coop"; shift 2 ;;
    --battle-seconds)
      [[ "${2:-}" =~ ^[0-9]+$ ]] || usage "--battle-seconds needs whole seconds"
      battle_args+=(--battle-seconds "$2"); shift 2 ;;
    --sync-check) battle_args+=(--sync-check); shift ;;
    --keep) keep="${2:-}"; [[ -n "$keep" ]] || usage "--keep needs a folder"; shift 2 ;;
    --suite) suite=1; shift ;;
    *) usage "unknown argument '$1'" ;;
  esac
done
(( jitter <= delay )) || usage "--jitter may not exceed --delay (a packet cannot leave before it was sent)"

# The suite: each condition alone, in a fresh network, one line per run.
# Battles of 30 s unless asked otherwise: the conditions are what is
# tried here, not the mission (a co-op not won by then is lost on time).
[[ " ${battle_args[*]} " == *" --battle-seconds "* ]] || battle_args+=(--battle-seconds 30)
if [[ "$suite" -eq 1 ]]; then
  conditions=("--loss 5 --delay 0 --jitter 0"
              "--loss 20 --delay 0 --jitter 0"
              "--loss 0 --delay 40 --jitter 20"
              "--loss 0 --delay 0 --jitter 0 --cut 3")
  common=(--client "$client" --transport "$transport" "${battle_args[@]}")
  [[ -n "$only" ]] && common+=(--only "$only")
  summary=()
  status=0
  for condition in "${conditions[@]}"; do
    extra=()
    # shellcheck disable=SC2206
    [[ -n "$keep" ]] && extra=(--keep "$keep/$(echo $condition | tr -d ' -')")
    echo "net-battle: suite: $condition"
    log="$(mktemp "${TMPDIR:-/tmp}/net-battle-suite.XXXXXX")"
    set +e
    # shellcheck disable=SC2086
    "$self" "${common[@]}" $condition "${extra[@]}" 2>&1 | tee "$log"
    code="${PIPESTATUS[0]}"
    set -e
    while IFS= read -r line; do summary+=("$condition: $line"); done < <(grep -E '^(pvp|coop): the' "$log" || true)
    [[ "$code" -eq 0 ]] || { status=1; summary+=("$condition: exit $code"); }
    rm -f "$log"
  done
  echo "net-battle: suite summary"
  printf '  %s\n' "${summary[@]}"
  exit $status
fi

# What it needs, said plainly before anything is changed.
names=(relay servers p1 p2 p3)
missing=()
[[ "$(id -u)" -eq 0 ]] || missing+=("root (run it with sudo)")
command -v ip >/dev/null 2>&1 || missing+=("iproute2's 'ip' (scripts/install-deps.sh net)")
command -v nft >/dev/null 2>&1 || missing+=("nftables' 'nft' (scripts/install-deps.sh net)")
for tool in vde_switch wirefilter; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("vde2's '$tool' (scripts/install-deps.sh net)")
done
[[ -c /dev/net/tun ]] || missing+=("/dev/net/tun (the kernel's tun/tap driver: modprobe tun)")
[[ -x "$client" ]] || missing+=("the client at '$client' (./run.sh --help builds it, or pass --client PATH)")
if [[ ${#missing[@]} -eq 0 ]]; then
  for name in "${names[@]}"; do
    if ip netns list | grep -q "^nb-$name\b"; then
      missing+=("no namespace nb-$name (one is left from another run: 'ip netns del nb-$name' once that run ended)")
    fi
  done
fi
if [[ ${#missing[@]} -eq 0 ]]; then
  probe="nb-probe-$$"
  if ! ip netns add "$probe" 2>/dev/null; then
    missing+=("network namespaces ('ip netns add' is refused here: a container without CAP_SYS_ADMIN?)")
  else
    if ! ip netns exec "$probe" nft add table inet nb_probe 2>/dev/null; then
      missing+=("nftables in the kernel (nf_tables; 'nft add table' is refused)")
    elif ! ip netns exec "$probe" nft add chain inet nb_probe in \
        '{ type filter hook input priority 0; policy accept; }' 2>/dev/null ||
      ! ip netns exec "$probe" nft add rule inet nb_probe in numgen random mod 100 '<' 1 drop 2>/dev/null; then
      missing+=("nftables' random numbers in the kernel (nft_numgen)")
    fi
    ip netns del "$probe"
  fi
fi
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "net-battle: cannot run; it needs:" >&2
  printf '  - %s\n' "${missing[@]}" >&2
  exit 2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/net-battle.XXXXXX")"
made=()
cut_pid=""
# Stops a daemon of ours by the pid it wrote: SIGTERM, SIGKILL after 2 s.
stop_daemon() {
  local file="$1" pid tries=0
  [[ -s "$file" ]] || return 0
  pid="$(cat "$file")"
  kill "$pid" 2>/dev/null || return 0
  # A daemon's parent is init: gone once it is a zombie.
  while kill -0 "$pid" 2>/dev/null && [[ "$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | cut -c1)" != Z ]]; do
    tries=$((tries + 1))
    if [[ $tries -gt 20 ]]; then
      kill -KILL "$pid" 2>/dev/null || true
      return 0
    fi
    sleep 0.1
  done
}
battle_pid=""
cleanup() {
  local name table
  # A battle still running (a signal to this script alone): its own trap
  # stops its servers and clients.
  if [[ -n "$battle_pid" ]]; then
    kill -TERM "$battle_pid" 2>/dev/null || true
    wait "$battle_pid" 2>/dev/null || true
  fi
  if [[ -n "$cut_pid" ]]; then
    kill "$cut_pid" 2>/dev/null || true
    wait "$cut_pid" 2>/dev/null || true
  fi
  for name in "${made[@]}"; do
    for table in nb_loss nb_cut; do ip netns exec "nb-$name" nft delete table inet "$table" 2>/dev/null || true; done
    stop_daemon "$work/$name-wire.pid"
    # The switch in the namespace holds its tap; the tap goes with it.
    stop_daemon "$work/$name.pid"
    ip netns del "nb-$name" 2>/dev/null || true
  done
  stop_daemon "$work/hub.pid"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Waits up to 5 s for a switch's control socket (and its tap in NAMESPACE).
wait_for_switch() {
  local tries=0
  while [[ ! -S "$1/ctl" ]] || { [[ -n "${2:-}" ]] && ! ip -n "$2" link show eth0 >/dev/null 2>&1; }; do
    tries=$((tries + 1))
    if [[ $tries -gt 50 ]]; then
      echo "net-battle: the switch at $1 did not start" >&2
      exit 1
    fi
    sleep 0.1
  done
}

# The address of a name on the switch.
address() {
  case "$1" in
    relay) echo 10.90.0.1 ;;
    servers) echo 10.90.0.2 ;;
    p*) echo "10.90.0.$((${1#p} + 2))" ;;
  esac
}
players=(p1 p2 p3)
player_addresses="$(for p in "${players[@]}"; do address "$p"; done | paste -sd, | sed 's/,/, /g')"

# One switch in the root namespace; in each namespace a switch of its own
# holding the namespace's tap (eth0), joined to the first by a wirefilter:
# the namespace's link, where a player's delay and jitter are made.
vde_switch -s "$work/hub.ctl" -d -p "$work/hub.pid"
wait_for_switch "$work/hub.ctl"
for name in "${names[@]}"; do
  ns="nb-$name"
  ip netns add "$ns"
  made+=("$name")
  ip netns exec "$ns" vde_switch -s "$work/$name.ctl" -t eth0 -d -p "$work/$name.pid"
  wait_for_switch "$work/$name.ctl" "$ns"
  ip -n "$ns" addr add "$(address "$name")/24" dev eth0
  ip -n "$ns" link set eth0 up
  ip -n "$ns" link set lo up
  wire=()
  if [[ "$name" == p* && "$delay" -gt 0 ]]; then
    if [[ "$jitter" -gt 0 ]]; then wire=(-d "${delay}+${jitter}U"); else wire=(-d "$delay"); fi
  fi
  wirefilter -v "$work/hub.ctl:$work/$name.ctl" "${wire[@]}" --daemon --pidfile "$work/$name-wire.pid"
done

# A table of drop rules in every namespace, each rule where the packets it
# drops arrive (a drop where a packet leaves would fail the sender's call,
# which a real link never does): in a player's namespace the packets that
# came over its own link, elsewhere those from a player's address. The
# first rule counts what crossed, the second drops (SAMPLE: a part) and
# counts what it dropped.
# nft_tables TABLE PLAYER-MATCH OTHERS-MATCH [SAMPLE]
nft_tables() {
  local table="$1" player_match="$2" others_match="$3" sample="${4:-}" name match
  for name in "${names[@]}"; do
    if [[ "$name" == p* ]]; then match="$player_match"; else match="$others_match"; fi
    ip netns exec "nb-$name" nft -f - <<NFT
table inet $table {
  chain in {
    type filter hook input priority 0; policy accept;
    $match counter
    $match $sample counter drop
  }
}
NFT
  done
}
# "D of N packets (P %)": what TABLE dropped of what crossed, in every namespace.
nft_counts() {
  local table="$1" name
  for name in "${names[@]}"; do ip netns exec "nb-$name" nft list table inet "$table" 2>/dev/null || true; done |
    awk '/counter packets/ {
           for (i = 1; i < NF; i++) if ($i == "packets") n = $(i + 1)
           if (/drop/) dropped += n; else seen += n
         }
         END { printf "%d of %d packets (%.1f %%)", dropped, seen, seen ? 100 * dropped / seen : 0 }'
}
nft_remove() {
  local name
  for name in "${names[@]}"; do ip netns exec "nb-$name" nft delete table inet "$1" 2>/dev/null || true; done
}
lossy=0
awk -v p="$loss" 'BEGIN { exit !(p > 0) }' && lossy=1
# Out of 10,000, so that 0.01 % steps hold.
below="$(awk -v p="$loss" 'BEGIN { printf "%d", p * 100 + 0.5 }')"

links=()
[[ "$lossy" -eq 1 ]] && links+=("$loss % loss")
[[ "$delay" -gt 0 ]] && links+=("${delay} +- ${jitter} ms delay")
if [[ ${#links[@]} -gt 0 ]]; then
  shaped="every player's link: $(IFS=,; echo "${links[*]}" | sed 's/,/, /g') each way"
else
  shaped="the players' links clean"
fi
[[ "$cut" -gt 0 ]] && shaped+="; nb-p1's link cut for $cut s, $cut_after s after a battle was found"
echo "net-battle: relay at 10.90.0.1, servers at 10.90.0.2, players at $player_addresses; $shaped"

# Each process in its namespace, listening on its own address.
cat >"$work/in-ns" <<'WRAP'
#!/usr/bin/env bash
# in-ns NAMESPACE HOST CLIENT ARGS...: the client in NAMESPACE; a server
# there listens on HOST.
ns="$1"; host="$2"; shift 2
client="$1"; shift
case " $* " in
  *" --serve "*) exec ip netns exec "$ns" "$client" "$@" --host "$host" ;;
  *) exec ip netns exec "$ns" "$client" "$@" ;;
esac
WRAP
chmod +x "$work/in-ns"
# The players take the namespaces p1, p2, p3 in turn, each saying which.
cat >"$work/player" <<WRAP
#!/usr/bin/env bash
lock="$work/next"
exec 9>"\$lock.lock"
flock 9
i=\$(( \$(cat "\$lock" 2>/dev/null || echo 0) % 3 + 1 ))
echo "\$i" >"\$lock"
flock -u 9
exec 9>&-
echo "net: namespace nb-p\$i, 10.90.0.\$((i + 2))"
# Its data folder (its log with it) in the run's folder, kept with --keep.
exec ip netns exec "nb-p\$i" "\$@" --data-dir "\$(cat "$work/runs")/client-p\$i"
WRAP
chmod +x "$work/player"

# The cut: waits for a player's "battle found", then cuts nb-p1's link.
cut_link() {
  local runs="$1" tries=0 name
  while ! grep -qs '^battle found' "$runs"/player-*.out; do
    tries=$((tries + 1))
    [[ $tries -gt 6000 ]] && return 0
    sleep 0.1
  done
  sleep "$cut_after"
  nft_tables nb_cut 'iifname "eth0"' "ip saddr $(address p1)"
  echo "net-battle: nb-p1's link cut ($(date -u +%T))"
  sleep "$cut"
  echo "net-battle: nb-p1's link mended ($(date -u +%T)); the cut dropped $(nft_counts nb_cut | sed 's/ of .*//') packets"
  nft_remove nb_cut
}

status=0
run() {
  local mode=("$@") runs
  runs="${keep:-$work}/${mode[0]#--}"
  rm -rf "$runs"
  echo "net-battle: ${mode[*]}"
  rm -f "$work/next"
  echo "$runs" >"$work/runs"
  local args=(--client "$client" "${mode[@]}" --transport "$transport" --timeout 600 "${battle_args[@]}"
              --wrap-relay "$work/in-ns nb-relay $(address relay)"
              --wrap-servers "$work/in-ns nb-servers $(address servers)"
              --wrap-client "$work/player" --keep "$runs")
  if [[ "$lossy" -eq 1 ]]; then
    nft_tables nb_loss 'iifname "eth0"' "ip saddr { $player_addresses }" "numgen random mod 10000 < $below"
  fi
  if [[ "$cut" -gt 0 ]]; then
    cut_link "$runs" &
    cut_pid=$!
  fi
  # In the background, so that a signal reaches this script at once. The
  # run's folder is this script's (kept only with --keep).
  ./scripts/sync-battle.sh "${args[@]}" >"$work/battle.out" &
  battle_pid=$!
  tail -n +1 -f --pid="$battle_pid" "$work/battle.out" | grep --line-buffered -v "the run's files are in" &
  local shown=$!
  wait "$battle_pid" || status=1
  battle_pid=""
  wait "$shown" || true
  if [[ -n "$cut_pid" ]]; then
    # A battle that ended before the cut was mended still gets it mended.
    kill "$cut_pid" 2>/dev/null || true
    wait "$cut_pid" 2>/dev/null || true
    cut_pid=""
    nft_remove nb_cut
  fi
  if [[ "$lossy" -eq 1 ]]; then
    echo "net-battle: the players' links dropped $(nft_counts nb_loss)"
    nft_remove nb_loss
  fi
  [[ -z "$keep" ]] && rm -rf "$runs"
  return 0
}
[[ -z "$only" || "$only" == pvp ]] && run --pvp
[[ -z "$only" || "$only" == coop ]] && run --coop 3
exit $status
