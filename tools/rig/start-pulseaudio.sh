# Sourced by tools/test: a user-mode PulseAudio without hardware and with two
# null sinks named like real outputs ("Live", "Preview"). Tests play through
# them and record from their monitor sources. Qt lists no monitor sources as
# inputs, so "Live-In" re-offers the Live monitor as an ordinary input. A
# third sink, "Voice" (recorded as "Voice-In"), is the voice guide's own, so
# its test never sounds on the sinks the audio tests listen to. A fourth,
# "Desktop", is for the whole program started by the end-to-end cases, which
# nobody listens to.
# --no-cpu-limit: the daemon's own CPU limiter ends it with SIGABRT when a
# loaded test machine keeps it busy for a few seconds (many streams at once on
# two cores); a test server must stay up for the whole run instead.
if command -v pulseaudio >/dev/null 2>&1 && command -v pactl >/dev/null 2>&1; then
  export XDG_RUNTIME_DIR="$RIG_DIR/pulse-runtime"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  export PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse"
  export PULSE_STATE_PATH="$RIG_DIR/pulse-state"
  mkdir -p "$PULSE_STATE_PATH"
  pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit --no-cpu-limit -n --use-pid-file=no \
    --load="module-native-protocol-unix" \
    --load="module-null-sink sink_name=live sink_properties=device.description=Live" \
    --load="module-null-sink sink_name=preview sink_properties=device.description=Preview" \
    --load="module-remap-source master=live.monitor source_name=live_in source_properties=device.description=Live-In" \
    --load="module-null-sink sink_name=voice sink_properties=device.description=Voice" \
    --load="module-remap-source master=voice.monitor source_name=voice_in source_properties=device.description=Voice-In" \
    --load="module-null-sink sink_name=desk sink_properties=device.description=Desktop" \
    >"$RIG_DIR/pulseaudio.log" 2>&1 &
  rig_track $!
  if rig_wait 10 pactl info; then
    pactl set-default-sink live >/dev/null 2>&1 || true
    export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
    export KV_PULSE=1
  else
    echo "start-pulseaudio: PulseAudio did not come up (see $RIG_DIR/pulseaudio.log)" >&2
  fi
fi
