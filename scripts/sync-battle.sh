#!/usr/bin/env bash
# A synchronous battle between client processes on this machine, as
# `./run.sh --pvp` and `./run.sh --coop N` play it: the relay as a process
# of its own (client --serve relay), the other offline servers with the
# match-maker in another (client --serve servers, God's peer of each battle
# inside), then one headless client per player (client --app --servers DIR
# --queue pvp|coop), each in its own process, which log in, queue, play the
# found battle with a bot and print the result from their own side. Every
# client's lines are printed under its player's name (player 1's as they
# come, with its line of every 10 s of battle time; the others' after
# their end, without those lines, which tell the same battle); the run ends with
# one line saying whether the players agree; a player that stops before
# its battle was found stops the others still queued (no battle can form
# without it). Exit 0 when every client
# played the battle to its end and all print the same result, 1 otherwise,
# 2 on bad arguments.
#
#   scripts/sync-battle.sh --client PATH (--pvp | --coop N) [--transport tls|seal|rudp3|tcp|udp]
#                          [--timeout SECONDS] [--battle-seconds N] [--sync-check] [--keep DIR] [--wrap-relay CMD]
#                          [--wrap-servers CMD] [--wrap-client CMD] [--screen SCRIPT [--leave SECONDS]]
#
# --screen SCRIPT: the first player plays on a screen instead, as a person
# at a window would (client --app --frames DIR --script SCRIPT, its shots
# in the run's folder): its script must play to its end, and the outcome
# its battle view told ("battle: win" or "battle: loss") must be its row of
# the result the other players print.
# --leave SECONDS (with --screen): the last player's client is killed
# SECONDS s after the screen player's battle began, as a player who quits
# mid-battle; the others play on to the result without it, and what the
# screen player's info panel showed (its script's dump steps) is printed.
# --transport: the relay's chain (client --serve relay --transport): tls
# over tcp (the default), sealed reliable datagrams, tls over rudp3, or
# plain tcp or plain reliable datagrams, which only a developers' build
# takes (the clients then run with --developers).
# --battle-seconds N: God finishes a battle still playing after N seconds
# of battle time (default: 120 for PvP, where a hero's fall ends the
# battle first, in some 20 s with bots; 300 for co-op, long enough for the
# players to beat the sample mission): co-op lost on time, PvP won by the
# team with the most health left. --timeout: each client's limit in real
# time (default: the battle's seconds and 120 more). --sync-check: every peer's frames carry digests
# of the units it owns, and a peer that replays one otherwise names the tick,
# peer, unit, component and field ("sync check: ..."), and the battle ends.
# --keep DIR keeps the run's folder (the servers' and clients' output, the
# logs) in DIR. --wrap-* put a command in front of a process (the network
# namespace script runs each in its namespace: "ip netns exec NAME").
set -euo pipefail

client=""
mode=""
players=2
transport=tls
timeout_s=""
battle_seconds=""
keep=""
sync_check=()
wrap_relay=""
wrap_servers=""
wrap_client=""
screen=""
leave=""
usage() {
  echo "sync-battle: $1; see the head of $0" >&2
  exit 2
}
while [[ $# -gt 0 ]]; do
  case "$1" in
    --client) client="${2:-}"; shift 2 ;;
    --pvp) mode=pvp; shift ;;
    --coop)
      mode=coop
      players="${2:-}"
      [[ "$players" =~ ^[2-4]$ ]] || usage "--coop needs the number of players, 2 to 4"
      shift 2 ;;
    --transport)
      transport="${2:-}"
      [[ "$transport" =~ ^(tls|seal|rudp3|tcp|udp)$ ]] || usage "--transport needs tls, seal, rudp3, tcp or udp"
      shift 2 ;;
    --timeout)
      timeout_s="${2:-}"
      [[ "$timeout_s" =~ ^[0-9]+$ ]] || usage "--timeout needs whole seconds"
      shift 2 ;;
    --battle-seconds)
      battle_seconds="${2:-}"
      [[ "$battle_seconds" =~ ^[0-9]+$ ]] || usage "--battle-seconds needs whole seconds"
      shift 2 ;;
    --sync-check) sync_check=(--sync-check); shift ;;
    --keep) keep="${2:-}"; [[ -n "$keep" ]] || usage "--keep needs a folder"; shift 2 ;;
    --wrap-relay) wrap_relay="${2:-}"; shift 2 ;;
    --wrap-servers) wrap_servers="${2:-}"; shift 2 ;;
    --wrap-client) wrap_client="${2:-}"; shift 2 ;;
    --screen)
      screen="${2:-}"
      [[ -f "$screen" ]] || usage "--screen needs a script file"
      screen="$(cd "$(dirname "$screen")" && pwd)/$(basename "$screen")"
      shift 2 ;;
    --leave)
      leave="${2:-}"
      [[ "$leave" =~ ^[0-9]+$ ]] || usage "--leave needs whole seconds"
      shift 2 ;;
    *) usage "unknown argument '$1'" ;;
  esac
done
[[ -z "$leave" || -n "$screen" ]] || usage "--leave goes with --screen"
[[ -x "$client" ]] || usage "--client needs the client executable"
[[ -n "$mode" ]] || usage "--pvp or --coop N"
if [[ -z "$battle_seconds" ]]; then
  if [[ "$mode" == coop ]]; then battle_seconds=300; else battle_seconds=120; fi
fi
[[ -n "$timeout_s" ]] || timeout_s=$((battle_seconds + 120))

if [[ -n "$keep" ]]; then
  mkdir -p "$keep"
  chmod 700 "$keep"
  dir="$(cd "$keep" && pwd)"
else
  dir="$(mktemp -d "${TMPDIR:-/tmp}/sync-battle.XXXXXX")"
fi
pids=()
relay_pid=""
servers_pid=""
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "$servers_pid" "$relay_pid"; do
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  # An if, not an &&: the trap's last status would become the script's.
  if [[ -z "$keep" ]]; then rm -rf "$dir"; fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Waits up to 30 s for FILE while PID runs; fails with the process's stderr.
wait_for_file() {
  local file="$1" pid="$2" name="$3" tries=0
  while [[ ! -s "$file" ]]; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "sync-battle: the $name did not start:" >&2
      tail -n 5 "$dir/$name.err" >&2 || true
      exit 1
    fi
    tries=$((tries + 1))
    if [[ $tries -gt 300 ]]; then
      echo "sync-battle: the $name did not start within 30 s" >&2
      exit 1
    fi
    sleep 0.1
  done
}

# shellcheck disable=SC2086
$wrap_relay "$client" --serve relay --data-dir "$dir" --transport "$transport" >"$dir/relay.out" 2>"$dir/relay.err" &
relay_pid=$!
wait_for_file "$dir/relay.json" "$relay_pid" relay
sed 's/^/relay | /' "$dir/relay.out"

servers_args=(--serve servers --data-dir "$dir" --relay "$dir/relay.json" --battle-seconds "$battle_seconds" "${sync_check[@]}")
[[ "$mode" == coop ]] && servers_args+=(--coop-players "$players")
# shellcheck disable=SC2086
$wrap_servers "$client" "${servers_args[@]}" >"$dir/servers.out" 2>"$dir/servers.err" &
servers_pid=$!
wait_for_file "$dir/connect.json" "$servers_pid" servers
sed 's/^/servers | /' "$dir/servers.out"

client_args=(--app --servers "$dir" --queue "$mode")
[[ "$transport" == tcp || "$transport" == udp ]] && client_args+=(--developers)
for i in $(seq 1 "$players"); do
  screen_args=()
  if [[ -n "$screen" && $i -eq 1 ]]; then
    mkdir -p "$dir/frames"
    screen_args=(--frames "$dir/frames" --script "$screen")
  fi
  # shellcheck disable=SC2086
  timeout "$timeout_s" $wrap_client "$client" "${client_args[@]}" "${screen_args[@]}" "${sync_check[@]}" \
    >"$dir/player-$i.out" 2>"$dir/player-$i.err" &
  pids+=($!)
done
# Whether player N's battle was found: a bot's says so, a screen's loop
# goes into the battle's loading.
found() {
  grep -q -e '^battle found' -e '^state ArvLobby -> BattleLoading' "$dir/player-$1.out"
}
# A player that stopped before its battle was found leaves the others
# queued for a battle that can no longer form: they are stopped at once
# instead of at the run's time limit.
stranded=()
# Player 1's lines as they come (its whole lines only): a battle plays at
# its real pace, and its progress lines tell how it goes.
shown=0
show_live() {
  local total
  total="$(wc -l <"$dir/player-1.out" 2>/dev/null || echo 0)"
  if [[ "$total" -gt "$shown" ]]; then
    sed -n "$((shown + 1)),${total}p" "$dir/player-1.out" | sed 's/^/player 1 | /'
    shown="$total"
  fi
}
# A process and all it started (the client under timeout and a wrapper),
# children first, each by its id.
kill_tree() {
  local child
  for child in $(cat /proc/"$1"/task/*/children 2>/dev/null || true); do kill_tree "$child"; done
  kill -KILL "$1" 2>/dev/null || true
}
leaver=""
[[ -n "$leave" ]] && leaver="$players"
began=""
left=""
while :; do
  show_live
  # The leaver quits once the screen player's battle has run its seconds.
  if [[ -n "$leaver" && -z "$left" ]]; then
    if [[ -z "$began" ]] && grep -q '^state BattleLoading -> Battle$' "$dir/player-1.out"; then
      began="$(date +%s)"
    fi
    if [[ -n "$began" && $(($(date +%s) - began)) -ge "$leave" ]]; then
      kill_tree "${pids[$((leaver - 1))]}"
      left="$leaver"
    fi
  fi
  running=0
  gone=""
  for i in $(seq 1 "$players"); do
    if kill -0 "${pids[$((i - 1))]}" 2>/dev/null; then
      running=1
    elif [[ -z "$gone" ]] && ! found "$i"; then
      gone="$i"
    fi
  done
  [[ $running -eq 0 ]] && break
  if [[ -n "$gone" ]]; then
    for i in $(seq 1 "$players"); do
      if kill -0 "${pids[$((i - 1))]}" 2>/dev/null && ! found "$i"; then
        kill -TERM "${pids[$((i - 1))]}" 2>/dev/null || true
        stranded+=("$i:$gone")
      fi
    done
    break
  fi
  sleep 0.5
done
failed=0
for i in $(seq 1 "$players"); do
  code=0
  wait "${pids[$((i - 1))]}" || code=$?
  for entry in "${stranded[@]}"; do
    if [[ "${entry%%:*}" == "$i" ]]; then
      echo "stopped: player ${entry#*:} left before its battle was found, so none could form" >>"$dir/player-$i.out"
    fi
  done
  if [[ $i -eq 1 ]]; then
    tail -n +$((shown + 1)) "$dir/player-1.out" | sed "s/^/player 1 | /"
  else
    grep -a -v '^battle [0-9]' "$dir/player-$i.out" | sed "s/^/player $i | /" || true
  fi
  if [[ -n "$left" && "$i" == "$left" ]]; then
    echo "player $i | left its battle $leave s after the screen player's began (killed)"
  elif [[ $code -ne 0 ]]; then
    failed=1
    if [[ $code -eq 124 ]]; then
      echo "player $i | ended by the run's time limit ($timeout_s s)"
    else
      echo "player $i | exit $code; the last lines of its stderr:"
      grep -v 'TargetSelector' "$dir/player-$i.err" | tail -n 5 | sed "s/^/player $i | /" || true
    fi
  fi
done
pids=()

kill -TERM "$servers_pid" 2>/dev/null || true
wait "$servers_pid" 2>/dev/null || true
servers_pid=""
kill -TERM "$relay_pid" 2>/dev/null || true
wait "$relay_pid" 2>/dev/null || true
relay_pid=""
tail -n 1 "$dir/servers.out" | sed 's/^/servers | /'
# God's side tells a divergence only in its log: its first one, when any.
if [[ ${#sync_check[@]} -gt 0 ]]; then
  grep -a -o 'Sync check: [^"]*' "$dir/servers.err" | head -n 1 | sed 's/^Sync check/servers | sync check/' || true
fi
tail -n 1 "$dir/relay.out" | sed 's/^/relay | /'

# Both servers stop cleanly on SIGTERM, each with its closing line.
for name in servers relay; do
  if ! grep -q "^$name: stopped by SIGTERM" "$dir/$name.out"; then
    echo "$name | did not stop cleanly on SIGTERM:"
    tail -n 5 "$dir/$name.err" | sed "s/^/$name | /"
    failed=1
  fi
done

# Every player its own account: two clients logged in as one player would
# play one side twice.
logins="$(cat "$dir"/player-*.out | grep '^login: player ' || true)"
if [[ -n "$logins" && "$(printf '%s\n' "$logins" | sort | uniq -d)" != "" ]]; then
  echo "$mode: two players logged in as the same player: $(printf '%s\n' "$logins" | sort | uniq -d | paste -sd,)"
  failed=1
fi

results="$(cat "$dir"/player-*.out | grep '^result: ' | sort -u || true)"
count="$(cat "$dir"/player-*.out | grep -c '^result: ' || true)"
# A battle played to its result: the match-maker heard of its end before
# its servers stopped.
if [[ "$count" -gt 0 ]] && ! grep -q "^servers: stopped by SIGTERM, 1 battles ended" "$dir/servers.out"; then
  echo "servers | did not count the battle's end"
  failed=1
fi
bots="$players"
# What the screen player's info panel showed when its script dumped it.
if [[ -n "$screen" ]]; then
  grep -a -o 'InfoPanelWindow/[^ ]* text "[^"]*"' "$dir/player-1.err" | sed 's/^[^"]*"//; s/"$//' | sort -u |
    sed 's/^/player 1 | info panel: /' || true
fi
if [[ -n "$leave" ]]; then
  # The leaver tells no result, and its battle still ended.
  if [[ -z "$left" ]]; then
    echo "$mode: the screen player's battle never began, so nobody left"
    failed=1
  elif ! grep -q "^servers: stopped by SIGTERM, 1 battles ended" "$dir/servers.out"; then
    echo "servers | did not count the battle's end"
    failed=1
  fi
fi
if [[ -n "$screen" ]]; then
  # The screen player's side: its view's outcome is its row of the result.
  bots=$((players - 1))
  me="$(grep -m 1 -o '^login: player [0-9]*' "$dir/player-1.out" | grep -o '[0-9]*$' || true)"
  told="$(grep -m 1 -o '^battle: [a-z]*$' "$dir/player-1.out" | sed 's/^battle: //' || true)"
  row="$(printf '%s\n' "$results" | grep -o "[ ,]$me team [0-9]* [a-z]*" | head -n 1 | grep -o '[a-z]*$' || true)"
  # Nobody who stayed beside the screen player prints a result to match.
  [[ -n "$leave" && "$bots" -eq 1 ]] && row="$told"
  if [[ -z "$me" || -z "$told" || "$told" != "$row" ]]; then
    echo "$mode: the screen player ${me:-?} saw '${told:-nothing}', its row of the result says '${row:-nothing}'"
    failed=1
  else
    echo "$mode: the screen player $me saw its $told"
  fi
fi
if [[ -n "$leave" && $failed -eq 0 && "$count" -eq $((bots - 1)) && "$(printf '%s\n' "$results" | wc -l)" -le 1 ]]; then
  echo "$mode: player $left left; the $((players - 1)) who stayed played on to the result${results:+: ${results#result: }}"
  [[ -n "$keep" ]] && echo "$mode: the run's files are in $dir"
  exit 0
fi
if [[ $failed -eq 0 && "$count" -eq "$bots" && "$(printf '%s\n' "$results" | wc -l)" -eq 1 ]]; then
  echo "$mode: the $players players agree: ${results#result: }"
  [[ -n "$keep" ]] && echo "$mode: the run's files are in $dir"
  exit 0
fi
echo "$mode: the players do not agree or did not all finish ($count of $bots results)"
printf '%s\n' "$results" | sed "s/^/$mode: /"
[[ -z "$keep" ]] && echo "$mode: run with --keep DIR to keep the servers' and clients' files"
exit 1
