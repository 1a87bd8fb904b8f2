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
  for p in "${RIG_PIDS[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${RIG_PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  [ -n "${RIG_DIR:-}" ] && rm -rf "$RIG_DIR"
}
