#!/bin/sh
# A PipeWire daemon of the test's own, without a desktop session, loads the
# shipped filter-chain configuration: it refuses to start when lilv does
# not find the chain's plug-in or a port the chain names, warns of a
# control it cannot set, and once started shows the virtual output device.
# Without a session manager nothing links streams to it, so no sound
# passes here, and PipeWire opens the plug-in's binary only then.
#
#   pipewire_filter_chain.sh LV2_PATH CONFIG_FILE
set -eu
export LV2_PATH="$1"
config="$2"

work=$(mktemp -d)
pipewire_pid=""
cleanup() {
    if [ -n "$pipewire_pid" ]; then
        kill "$pipewire_pid" 2>/dev/null || true
        wait "$pipewire_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "pipewire_filter_chain: $*" >&2
    cat "$work/pipewire.log" >&2
    exit 1
}

mkdir -p "$work/run" "$work/config/pipewire/pipewire.conf.d"
chmod 700 "$work/run"
cp "$config" "$work/config/pipewire/pipewire.conf.d/"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"
unset PIPEWIRE_REMOTE DBUS_SESSION_BUS_ADDRESS

pipewire >"$work/pipewire.log" 2>&1 &
pipewire_pid=$!
tries=0
# pw-cli waits for ever on a daemon that has gone.
nodes() { timeout 5 pw-cli ls Node 2>/dev/null || true; }
until nodes | grep -q 'node.name = "effect_input.sorvanta"'; do
    kill -0 "$pipewire_pid" 2>/dev/null || fail "PipeWire did not start with the configuration"
    tries=$((tries + 1))
    [ "$tries" -gt 50 ] && fail "the widener's device did not appear"
    sleep 0.1
done
nodes | grep -q 'node.name = "effect_output.sorvanta"' || fail "the widener's output stream is missing"
grep -q "can not be set" "$work/pipewire.log" && fail "a control of the configuration is not the plug-in's"
echo "PipeWire loaded the filter chain through $config"
