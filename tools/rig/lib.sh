# Helpers for the test-rig scripts (sourced by tools/test).
# Each tools/rig/start-*.sh starts one server as a child of the test script,
# registers its PID with rig_track and exports the variables its tests read.

RIG_PIDS=()

rig_track() { RIG_PIDS+=("$1"); }

# rig_wait <seconds> <command...>: polls until the command succeeds.
rig_wait() {
  local limit=$1; shift
  local end=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    if [ $SECONDS -ge $end ]; then return 1; fi
    sleep 0.05
  done
}

rig_port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

rig_stop_all() {
  local p
  # A server that died during the run is named with the end of its log, so
  # that the failures it caused can be told from the program's own.
  for p in "${RIG_PIDS[@]}"; do
    if ! kill -0 "$p" 2>/dev/null; then
      echo "test rig: server $p ended during the run" >&2
      if [ -n "${RIG_DIR:-}" ]; then
        for f in "$RIG_DIR"/*.log; do
          [ -s "$f" ] && { echo "--- $f" >&2; tail -n 40 "$f" >&2; }
        done
      fi
      [ -n "${KV_RIG_KEEP:-}" ] && cp -r "$RIG_DIR" "$KV_RIG_KEEP" 2>/dev/null
    fi
  done
  for p in "${RIG_PIDS[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${RIG_PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  [ -n "${RIG_DIR:-}" ] && rm -rf "$RIG_DIR"
}
