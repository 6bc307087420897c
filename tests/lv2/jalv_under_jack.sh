#!/bin/sh
# jalv runs the bundle as a JACK client against JACK's dummy backend for a
# few seconds, its ports wired to the backend's, with a control set from
# the command line. The server has a name of its own, so tests running at
# the same time do not meet, and ends with the test.
#
#   jalv_under_jack.sh LV2_PATH PLUGIN_URI [SECONDS]
set -eu
export LV2_PATH="$1"
uri="$2"
seconds="${3:-3}"

work=$(mktemp -d)
export JACK_DEFAULT_SERVER="sorvanta-test-$$"
client="sorvanta"
jackd_pid=""
jalv_pid=""
cleanup() {
    [ -n "$jalv_pid" ] && kill "$jalv_pid" 2>/dev/null || true
    if [ -n "$jackd_pid" ]; then
        kill "$jackd_pid" 2>/dev/null || true
        wait "$jackd_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "jalv_under_jack: $*" >&2
    for log in "$work"/*.log; do
        [ -f "$log" ] && { echo "--- $(basename "$log")" >&2; cat "$log" >&2; }
    done
    exit 1
}

jackd --no-realtime -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
jack_wait -w -t 10 >/dev/null || fail "the JACK server did not start"

# jalv's console ends when its standard input does: a pipe held open for
# the run's length.
( sleep "$seconds" | jalv -x -n "$client" -c delay=-12 "$uri" >"$work/jalv.log" 2>&1
  echo $? >"$work/jalv.status" ) &
jalv_pid=$!

tries=0
until jack_lsp 2>/dev/null | grep -qx "$client:out_right"; do
    tries=$((tries + 1))
    [ "$tries" -gt 50 ] && fail "jalv's ports did not appear"
    sleep 0.1
done
for port in in_left in_right; do
    n=${port#in_}; n=$([ "$n" = left ] && echo 1 || echo 2)
    jack_connect "system:capture_$n" "$client:$port" || fail "cannot connect $client:$port"
done
for port in out_left out_right; do
    n=${port#out_}; n=$([ "$n" = left ] && echo 1 || echo 2)
    jack_connect "$client:$port" "system:playback_$n" || fail "cannot connect $client:$port"
done
jack_lsp -c "$client:out_left" | grep -q "system:playback_1" || fail "the output is not wired"

wait "$jalv_pid" || true
jalv_pid=""
[ "$(cat "$work/jalv.status" 2>/dev/null)" = 0 ] || fail "jalv ended with status $(cat "$work/jalv.status" 2>/dev/null)"
grep -q "^delay = -12" "$work/jalv.log" || fail "jalv did not take the control"
grep -qi "error\|cannot" "$work/jalv.log" && fail "jalv reported an error"
kill -0 "$jackd_pid" 2>/dev/null || fail "the JACK server died while the plug-in ran"
echo "jalv ran $uri for $seconds s under JACK's dummy backend"
