# Helpers shared by fixture-start and fixture-stop. Sourced, not run.

# Pids of live wine processes whose environment names this prefix exactly.
# Every wine process (server, services, programs) carries WINEPREFIX, so this
# finds what belongs to one fixture without matching on process names. Only
# wine's own binaries count: a shell that sourced DIR/env carries it too.
fixture_prefix_pids() {
  local prefix=$1 f pid exe
  grep -lzxF "WINEPREFIX=$prefix" /proc/[0-9]*/environ 2>/dev/null | while read -r f; do
    pid=${f#/proc/}
    pid=${pid%/environ}
    exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || continue
    case "${exe##*/}" in wine*) ;; *) continue ;; esac
    # Zombies are gone already and cannot be signalled.
    [ "$(fixture_state "$pid")" = Z ] && continue
    echo "$pid"
  done
}

# One-letter state of a process (R, S, Z, ...), empty when it is gone.
fixture_state() {
  sed -e 's/^.*) //' "/proc/$1/stat" 2>/dev/null | awk '{print $1}'
}

# Start time of a process in clock ticks since boot; guards against pid reuse.
fixture_starttime() {
  # Field 22 of /proc/PID/stat, counted after the ")" that ends the name.
  sed -e 's/^.*) //' "/proc/$1/stat" 2>/dev/null | awk '{print $20}'
}

# True when PID is still the process that started at START (any, if empty).
fixture_same() {
  local pid=$1 start=$2
  [ -n "$pid" ] && [ -d "/proc/$pid" ] || return 1
  [ "$(fixture_state "$pid")" != Z ] || return 1
  [ -z "$start" ] || [ "$(fixture_starttime "$pid")" = "$start" ]
}

# Stops processes given as "PID START" lines on stdin: all are asked at
# once, and those still there after five seconds are killed.
fixture_kill_all() {
  local pid start rest i left
  local -a pids=() starts=()
  while read -r pid start rest; do
    fixture_same "$pid" "$start" || continue
    kill -TERM "$pid" 2>/dev/null || continue
    pids+=("$pid")
    starts+=("$start")
  done
  for i in $(seq 50); do
    left=0
    for j in "${!pids[@]}"; do
      fixture_same "${pids[$j]}" "${starts[$j]}" && left=1
    done
    [ "$left" = 0 ] && return 0
    sleep 0.1
  done
  for j in "${!pids[@]}"; do
    fixture_same "${pids[$j]}" "${starts[$j]}" && kill -KILL "${pids[$j]}" 2>/dev/null
  done
  return 0
}

fixture_abs() {
  mkdir -p "$1" && (cd "$1" && pwd -P)
}
