#!/usr/bin/env bash
# A synchronous battle between client processes over a real network with
# loss and delay: the relay, the offline servers (the meta server with the
# match-maker and God's peers) and each player's client in a network
# namespace of its own, all joined by a bridge (10.90.0.0/24), with netem
# on every client's link and on the relay's (loss and delay both ways).
# It plays scripts/sync-battle.sh's battle there (pvp, then a co-op of
# three, by default), each client printing its result, and says whether
# the players agree.
#
#   sudo scripts/net-battle.sh [--client PATH] [--loss PERCENT] [--delay MS]
#                              [--jitter MS] [--transport tls|seal|rudp3|tcp]
#                              [--only pvp|coop] [--keep DIR]
#
# Needs: root, iproute2 (`ip netns`, `ip link` with veth and bridge) and tc
# with the netem queueing discipline (the kernel's sch_netem); with
# `--loss 0 --delay 0 --jitter 0` it plays over the plain bridge and needs
# no netem. It removes
# every namespace and link it made when it ends. Not run by CI (it needs
# root and changes the machine's network); CI plays the same battles on
# loopback (client.PvpBetweenProcesses, client.CoopOfThreeBetweenProcesses).
set -euo pipefail
cd "$(dirname "$0")/.."

client=./build/release/app/client
loss=5
delay=40
jitter=10
transport=rudp3
only=""
keep=""
usage() {
  echo "net-battle: $1; see the head of $0" >&2
  exit 2
}
while [[ $# -gt 0 ]]; do
  case "$1" in
    --client) client="${2:-}"; shift 2 ;;
    --loss) loss="${2:-}"; [[ "$loss" =~ ^[0-9]+(\.[0-9]+)?$ ]] || usage "--loss needs a percentage"; shift 2 ;;
    --delay) delay="${2:-}"; [[ "$delay" =~ ^[0-9]+$ ]] || usage "--delay needs milliseconds"; shift 2 ;;
    --jitter) jitter="${2:-}"; [[ "$jitter" =~ ^[0-9]+$ ]] || usage "--jitter needs milliseconds"; shift 2 ;;
    --transport) transport="${2:-}"; shift 2 ;;
    --only) only="${2:-}"; [[ "$only" == pvp || "$only" == coop ]] || usage "--only needs pvp or coop"; shift 2 ;;
    --keep) keep="${2:-}"; shift 2 ;;
    *) usage "unknown argument '$1'" ;;
  esac
done

shaped=1
[[ "$loss" == 0 && "$delay" == 0 && "$jitter" == 0 ]] && shaped=0

# What it needs, said plainly before anything is changed.
missing=()
[[ "$(id -u)" -eq 0 ]] || missing+=("root (run it with sudo)")
command -v ip >/dev/null 2>&1 || missing+=("iproute2's 'ip' (apt-get install iproute2)")
command -v tc >/dev/null 2>&1 || missing+=("iproute2's 'tc' (apt-get install iproute2)")
[[ -x "$client" ]] || missing+=("the client at '$client' (./run.sh --help builds it, or pass --client PATH)")
if [[ ${#missing[@]} -eq 0 ]]; then
  if ! ip netns add nb-probe 2>/dev/null; then
    missing+=("network namespaces ('ip netns add' is refused here: a container without CAP_SYS_ADMIN?)")
  else
    ip -n nb-probe link set lo up
    if [[ "$shaped" -eq 1 ]] && ! ip netns exec nb-probe tc qdisc add dev lo root netem delay 1ms 2>/dev/null; then
      missing+=("the kernel's netem queueing discipline (modprobe sch_netem; without it: --loss 0 --delay 0 --jitter 0)")
    fi
    ip netns del nb-probe
  fi
fi
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "net-battle: cannot run; it needs:" >&2
  printf '  - %s\n' "${missing[@]}" >&2
  exit 2
fi

bridge=nb-br0
names=(relay servers p1 p2 p3)
made=()
cleanup() {
  local name
  for name in "${made[@]}"; do
    ip netns del "nb-$name" 2>/dev/null || true
    ip link del "nbv-$name" 2>/dev/null || true
  done
  ip link del "$bridge" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# The bridge in the root namespace; a veth per namespace onto it.
ip link add "$bridge" type bridge
ip addr add 10.90.0.254/24 dev "$bridge"
ip link set "$bridge" up
n=1
for name in "${names[@]}"; do
  ns="nb-$name"
  ip netns add "$ns"
  made+=("$name")
  ip link add "nbv-$name" type veth peer name eth0 netns "$ns"
  ip link set "nbv-$name" master "$bridge" up
  ip -n "$ns" addr add "10.90.0.$n/24" dev eth0
  ip -n "$ns" link set eth0 up
  ip -n "$ns" link set lo up
  # Loss and delay on the players' and the relay's links, both ways (the
  # root side's end shapes what goes into the namespace).
  if [[ "$name" != servers && "$shaped" -eq 1 ]]; then
    tc -n "$ns" qdisc add dev eth0 root netem delay "${delay}ms" "${jitter}ms" loss "${loss}%"
    tc qdisc add dev "nbv-$name" root netem delay "${delay}ms" "${jitter}ms" loss "${loss}%"
  fi
  n=$((n + 1))
done
if [[ "$shaped" -eq 1 ]]; then
  links="every player's and the relay's link: ${delay} ms +- ${jitter} ms, ${loss} % loss each way"
else
  links="the links unshaped"
fi
echo "net-battle: relay at 10.90.0.1, servers at 10.90.0.2, players at 10.90.0.3-5; $links"

# Each process in its namespace, listening on its own address.
wrapper="$(mktemp -d "${TMPDIR:-/tmp}/net-battle.XXXXXX")"
trap 'cleanup; rm -rf "$wrapper"' EXIT
cat >"$wrapper/in-ns" <<'WRAP'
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
chmod +x "$wrapper/in-ns"
# The players take the namespaces p1, p2, p3 in turn.
cat >"$wrapper/player" <<WRAP
#!/usr/bin/env bash
lock="$wrapper/next"
exec 9>"\$lock.lock"
flock 9
i=\$(( \$(cat "\$lock" 2>/dev/null || echo 0) % 3 + 1 ))
echo "\$i" >"\$lock"
flock -u 9
exec ip netns exec "nb-p\$i" "\$@"
WRAP
chmod +x "$wrapper/player"

status=0
run() {
  local mode=("$@")
  echo "net-battle: ${mode[*]}"
  rm -f "$wrapper/next"
  local args=(--client "$client" "${mode[@]}" --transport "$transport" --timeout 600
              --wrap-relay "$wrapper/in-ns nb-relay 10.90.0.1"
              --wrap-servers "$wrapper/in-ns nb-servers 10.90.0.2"
              --wrap-client "$wrapper/player")
  [[ -n "$keep" ]] && args+=(--keep "$keep/${mode[0]#--}")
  ./scripts/sync-battle.sh "${args[@]}" || status=1
}
[[ -z "$only" || "$only" == pvp ]] && run --pvp
[[ -z "$only" || "$only" == coop ]] && run --coop 3
exit $status
