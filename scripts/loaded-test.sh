#!/usr/bin/env bash
# Runs the README's test command (.ci/run) the way a slow, busy machine would: pinned to two
# cores with a busy loop on each of them, so that every stage and every test runs at half
# the speed it gets alone. A test that only passes on an idle machine fails here.
#
#   scripts/loaded-test.sh                  on this machine, in this checkout
#   scripts/loaded-test.sh --fresh DIR      in a fresh Debian 12 root made with debootstrap in
#                                           DIR (kept between runs), on a clean clone of HEAD
#   scripts/loaded-test.sh --random[=N]     each stage's tests in a random order (ctest
#                                           --schedule-random), the whole command N times in
#                                           a row (default 1), stopping at the first failure;
#                                           a test that leans on the tests before it fails here
#
# The options combine. VELMO_LOAD_CPUS picks the two cores (default "0,1"); VELMO_TEST_STAGES
# picks the stages as for test.sh (e.g. VELMO_TEST_STAGES=normal --random=5). Needs root (as
# the test command does). Prints each run's own summary, then the time it took.
set -euo pipefail

cd "$(dirname "$0")/.."
ROOT=$PWD
CPUS=${VELMO_LOAD_CPUS:-0,1}
FRESH=""
RUNS=1
RANDOM_ORDER=""
while [ $# -gt 0 ]; do
    case "$1" in
    --fresh)
        FRESH=${2:?"--fresh needs a folder for the Debian root"}
        shift 2
        ;;
    --random) RANDOM_ORDER=1 && shift ;;
    --random=*)
        RANDOM_ORDER=1
        RUNS=${1#--random=}
        [[ "$RUNS" =~ ^[1-9][0-9]*$ ]] || { echo "loaded-test: --random=N needs a count of runs, not '$RUNS'" >&2; exit 2; }
        shift
        ;;
    *)
        echo "loaded-test: unknown option '$1' (see the header of $0)" >&2
        exit 2
        ;;
    esac
done

BUSY_PIDS=()
MOUNTED=()
AUTOGROUP=/proc/sys/kernel/sched_autogroup_enabled
AUTOGROUP_BEFORE=""
cleanup() {
    local pid mount
    for pid in "${BUSY_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    [ -z "$AUTOGROUP_BEFORE" ] || echo "$AUTOGROUP_BEFORE" >"$AUTOGROUP"
    for ((i = ${#MOUNTED[@]} - 1; i >= 0; i--)); do umount -l "${MOUNTED[$i]}" 2>/dev/null || true; done
}
trap cleanup EXIT

# The busy loops share the cores with every test, not with a session. With the kernel's
# autogroup on, a process that starts its own session (every detached start: the copy an
# installer starts, the one a package copy hands over to) is scheduled as a group of its
# own, and beside two endless loops such a group got no CPU at all for minutes (kernel
# 6.18), while the same start took 4 s with autogroup off. Off while this runs (two runs at
# once: the first to end puts it back).
if [ -w "$AUTOGROUP" ]; then
    AUTOGROUP_BEFORE=$(cat "$AUTOGROUP")
    echo 0 >"$AUTOGROUP"
fi

# One busy loop per core, pinned to it.
for cpu in ${CPUS//,/ }; do
    taskset -c "$cpu" sh -c 'while :; do :; done' &
    BUSY_PIDS+=("$!")
done

# What the test command reads besides CI, passed on into the fresh root too.
SETTINGS=(CI="${CI:-true}" VELMO_SCHEDULE_RANDOM="$RANDOM_ORDER")
[ -n "${VELMO_TEST_STAGES:-}" ] && SETTINGS+=(VELMO_TEST_STAGES="$VELMO_TEST_STAGES")

if [ -n "$FRESH" ]; then
    if ! command -v debootstrap >/dev/null; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap
    fi
    if [ ! -x "$FRESH/usr/bin/apt-get" ]; then
        debootstrap --variant=minbase bookworm "$FRESH" http://deb.debian.org/debian
    fi
    cp /etc/resolv.conf "$FRESH/etc/resolv.conf"
    for fs in proc sys dev dev/pts dev/shm; do
        mountpoint -q "$FRESH/$fs" || { mount --bind "/$fs" "$FRESH/$fs" && MOUNTED+=("$FRESH/$fs"); }
    done
    # A clean clone of what is committed, as a new user would have it.
    rm -rf "$FRESH/root/velmo"
    git clone --quiet --no-hardlinks "$ROOT" "$FRESH/root/velmo"
fi

run_test_command() {
    if [ -z "$FRESH" ]; then
        taskset -c "$CPUS" env "${SETTINGS[@]}" ./.ci/run
    else
        taskset -c "$CPUS" chroot "$FRESH" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
            "${SETTINGS[@]}" bash -c 'cd /root/velmo && ./.ci/run'
    fi
}

order="in ctest's order"
[ -n "$RANDOM_ORDER" ] && order="in a random order"
status=0
for ((run = 1; run <= RUNS; run++)); do
    started=$(date +%s)
    run_test_command || status=$?
    echo "loaded-test: run $run of $RUNS ($order): .ci/run on cores $CPUS beside ${#BUSY_PIDS[@]} busy loops took $(($(date +%s) - started)) s, exit $status"
    [ "$status" -eq 0 ] || break
done
exit "$status"
