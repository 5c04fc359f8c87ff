# Sourced by test.sh (bash): starts the services the tests rely on, private to this run.
#   - a D-Bus session bus with gnome-keyring's Secret Service, unlocked (for the keychain);
#   - a PulseAudio daemon with no hardware: a null sink as default output and a pipe source
#     as default microphone (16 kHz mono s16le). Tests write PCM into $VELMO_TEST_MIC_FIFO;
#   - an Xvfb X server on a free display (DISPLAY), for key grabs, XTest and xdotool;
#   - the AT-SPI accessibility bus on the session bus, so Qt programs in the tests expose
#     their accessibility tree (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1);
#   - Orca, the desktop's screen reader, with speech-dispatcher: the tests that judge what a
#     reader hears start it for their program and read its speech (tests/support/OrcaSpeech.h);
#     speech-dispatcher, which Orca starts, plays into PulseAudio's null sink.
# On a developer's machine each service is best-effort: a failure is logged and the tests
# that need it skip. With CI=true every service must start: sourcing this file then
# returns 1 after naming each one that did not (the services that did start still run, so
# the caller stops them with velmo_stop_test_services). XDG directories point into the
# run's folder so nothing touches the user's.
# velmo_stop_test_services stops what was started here (test.sh calls it on exit).

VELMO_SERVICES_MISSING=""

velmo_services_log() { echo "test-services: $*" >&2; }

# CI=true (or any value but empty, 0 and false) makes every service required; the tests
# read CI the same way (tests/support/RequiredService.h).
velmo_services_required() {
    case "${CI:-}" in
    "" | 0 | false | FALSE | False) return 1 ;;
    *) return 0 ;;
    esac
}

velmo_service_missing() { # name, reason
    VELMO_SERVICES_MISSING="$VELMO_SERVICES_MISSING $1"
    if velmo_services_required; then
        velmo_services_log "ERROR: $1: $2"
    else
        velmo_services_log "WARNING: $1: $2"
    fi
}

velmo_wait_for() { # command... : retries for up to 5 s
    local i
    for i in $(seq 50); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

VELMO_SERVICES_DIR=$(mktemp -d /tmp/velmo-test-services.XXXXXX)
export VELMO_SERVICES_DIR
export XDG_RUNTIME_DIR="$VELMO_SERVICES_DIR/runtime"
export XDG_CONFIG_HOME="$VELMO_SERVICES_DIR/config"
export XDG_DATA_HOME="$VELMO_SERVICES_DIR/data"
export XDG_CACHE_HOME="$VELMO_SERVICES_DIR/cache"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
VELMO_SERVICE_PIDS=""

# D-Bus session bus.
if command -v dbus-daemon >/dev/null; then
    dbus-daemon --session --address="unix:path=$VELMO_SERVICES_DIR/bus" --nofork --nopidfile \
        --syslog-only >"$VELMO_SERVICES_DIR/dbus.log" 2>&1 &
    VELMO_SERVICE_PIDS="$VELMO_SERVICE_PIDS $!"
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$VELMO_SERVICES_DIR/bus"
    if velmo_wait_for test -S "$VELMO_SERVICES_DIR/bus"; then
        velmo_services_log "D-Bus session bus at $DBUS_SESSION_BUS_ADDRESS"
    else
        velmo_service_missing D-Bus "the session bus did not start (see $VELMO_SERVICES_DIR/dbus.log)"
    fi
else
    velmo_service_missing D-Bus "dbus-daemon not installed; no session bus"
fi

# Secret Service. An empty password would leave no login keyring to store into, so the
# throwaway keyring of this run gets a fixed one.
if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v gnome-keyring-daemon >/dev/null \
    && command -v secret-tool >/dev/null; then
    printf 'velmo-test-keyring' | gnome-keyring-daemon --foreground --unlock --components=secrets \
        >"$VELMO_SERVICES_DIR/keyring.env" 2>"$VELMO_SERVICES_DIR/keyring.log" &
    VELMO_KEYRING_PID=$!
    VELMO_SERVICE_PIDS="$VELMO_SERVICE_PIDS $VELMO_KEYRING_PID"
    # Nothing may ask for the Secret Service before this daemon owns its name: the bus would
    # start a second keyring daemon for the call (its service file), one without the
    # password, whose keyring stays locked. Asking who owns a name starts nothing.
    velmo_keyring_owns_secrets() {
        [ "$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null \
            | awk '{print $2}')" = "$VELMO_KEYRING_PID" ]
    }
    if velmo_wait_for velmo_keyring_owns_secrets \
        && velmo_wait_for sh -c 'printf probe | secret-tool store --label=velmo-probe velmo-test-services probe \
            && secret-tool clear velmo-test-services probe'; then
        velmo_services_log "Secret Service (gnome-keyring) unlocked"
    else
        velmo_service_missing "Secret Service" "not usable (see $VELMO_SERVICES_DIR/keyring.log)"
    fi
else
    velmo_service_missing "Secret Service" "gnome-keyring-daemon, secret-tool or the session bus is missing"
fi

# PulseAudio in user mode, also as root, with a private socket and no hardware modules.
if command -v pulseaudio >/dev/null; then
    export PULSE_RUNTIME_PATH="$VELMO_SERVICES_DIR/pulse"
    export PULSE_SERVER="unix:$PULSE_RUNTIME_PATH/native"
    export VELMO_TEST_MIC_FIFO="$VELMO_SERVICES_DIR/mic.fifo"
    mkdir -m 700 -p "$PULSE_RUNTIME_PATH"
    cat >"$VELMO_SERVICES_DIR/pulse.pa" <<PULSE_CONFIG
load-module module-native-protocol-unix auth-anonymous=1 socket=$PULSE_RUNTIME_PATH/native
load-module module-null-sink sink_name=velmo_null_output
load-module module-pipe-source source_name=velmo_test_mic file=$VELMO_TEST_MIC_FIFO format=s16le rate=16000 channels=1
set-default-sink velmo_null_output
set-default-source velmo_test_mic
PULSE_CONFIG
    pulseaudio -n -F "$VELMO_SERVICES_DIR/pulse.pa" --daemonize=no --system=false --exit-idle-time=-1 \
        --disallow-exit --use-pid-file=no --log-target="file:$VELMO_SERVICES_DIR/pulse.log" &
    VELMO_SERVICE_PIDS="$VELMO_SERVICE_PIDS $!"
    if velmo_wait_for sh -c 'pactl info | grep -q "Default Source: velmo_test_mic"'; then
        velmo_services_log "PulseAudio at $PULSE_SERVER; default microphone is the pipe $VELMO_TEST_MIC_FIFO"
    else
        velmo_service_missing PulseAudio "did not start with the pipe microphone as default source (see $VELMO_SERVICES_DIR/pulse.log)"
        unset VELMO_TEST_MIC_FIFO
    fi
else
    velmo_service_missing PulseAudio "pulseaudio not installed; no audio server"
fi

# Xvfb on the first free display; -displayfd reports the number it took.
unset DISPLAY WAYLAND_DISPLAY
if command -v Xvfb >/dev/null; then
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset \
        3>"$VELMO_SERVICES_DIR/xvfb.display" >"$VELMO_SERVICES_DIR/xvfb.log" 2>&1 &
    VELMO_SERVICE_PIDS="$VELMO_SERVICE_PIDS $!"
    if velmo_wait_for grep -q '[0-9]' "$VELMO_SERVICES_DIR/xvfb.display"; then
        export DISPLAY=":$(head -n1 "$VELMO_SERVICES_DIR/xvfb.display")"
        export XDG_SESSION_TYPE=x11
        velmo_services_log "Xvfb at DISPLAY=$DISPLAY"
    else
        velmo_service_missing Xvfb "did not start (see $VELMO_SERVICES_DIR/xvfb.log)"
    fi
    if ! command -v xdotool >/dev/null; then
        velmo_service_missing xdotool "not installed; the tests press keys with it"
    fi
else
    velmo_service_missing Xvfb "Xvfb not installed; no X server"
fi

# The AT-SPI bus: the launcher registers org.a11y.Bus on the session bus and starts the
# registry daemon on first use.
if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -n "${DISPLAY:-}" ] && [ -x /usr/libexec/at-spi-bus-launcher ]; then
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$VELMO_SERVICES_DIR/atspi.log" 2>&1 &
    VELMO_SERVICE_PIDS="$VELMO_SERVICE_PIDS $!"
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
    if velmo_wait_for sh -c 'dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress | grep -q unix:'; then
        velmo_services_log "AT-SPI bus running"
    else
        velmo_service_missing AT-SPI "the accessibility bus did not start (see $VELMO_SERVICES_DIR/atspi.log)"
    fi
else
    velmo_service_missing AT-SPI "at-spi-bus-launcher, the session bus or the X server is missing"
fi

# Orca: checked here, started by the tests that listen to it.
if command -v orca >/dev/null && command -v speech-dispatcher >/dev/null; then
    velmo_services_log "Orca $(orca --version 2>/dev/null | tr -d '\n') with speech-dispatcher"
else
    velmo_service_missing Orca "orca or speech-dispatcher not installed; the screen reader's speech cannot be judged"
fi

velmo_stop_test_services() {
    local pid
    for pid in $VELMO_SERVICE_PIDS; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in $VELMO_SERVICE_PIDS; do
        wait "$pid" 2>/dev/null || true
    done
    VELMO_SERVICE_PIDS=""
    rm -rf "$VELMO_SERVICES_DIR"
    VELMO_SERVICES_MISSING=""
    unset DBUS_SESSION_BUS_ADDRESS DISPLAY XDG_SESSION_TYPE QT_LINUX_ACCESSIBILITY_ALWAYS_ON NO_AT_BRIDGE PULSE_SERVER PULSE_RUNTIME_PATH VELMO_TEST_MIC_FIFO \
        XDG_RUNTIME_DIR XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
}

if [ -n "$VELMO_SERVICES_MISSING" ] && velmo_services_required; then
    velmo_services_log "ERROR: CI=true needs every test service; missing:$VELMO_SERVICES_MISSING"
    return 1
fi
