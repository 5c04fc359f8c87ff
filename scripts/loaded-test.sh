#!/usr/bin/env bash
# Runs the README's test command (.ci/run) the way a slow, busy machine would: pinned to two
# cores with a busy loop on each of them, so that every stage and every test runs at half
# the speed it gets alone. A test that only passes on an idle machine fails here.
#
#   scripts/loaded-test.sh                  on this machine, in this checkout
#   scripts/loaded-test.sh --fresh DIR      in a fresh Debian 12 root made with debootstrap in
#                                           DIR (kept between runs), on a clean clone of HEAD
#
# VELMO_LOAD_CPUS picks the two cores (default "0,1"). Needs root (as the test command does).
# Prints the run's own summary, then the time it took.
set -euo pipefail

cd "$(dirname "$0")/.."
ROOT=$PWD
CPUS=${VELMO_LOAD_CPUS:-0,1}
FRESH=""
if [ "${1:-}" = "--fresh" ]; then
    FRESH=${2:?"--fresh needs a folder for the Debian root"}
fi

BUSY_PIDS=()
MOUNTED=()
cleanup() {
    local pid mount
    for pid in "${BUSY_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    for ((i = ${#MOUNTED[@]} - 1; i >= 0; i--)); do umount -l "${MOUNTED[$i]}" 2>/dev/null || true; done
}
trap cleanup EXIT

# One busy loop per core, pinned to it.
for cpu in ${CPUS//,/ }; do
    taskset -c "$cpu" sh -c 'while :; do :; done' &
    BUSY_PIDS+=("$!")
done

started=$(date +%s)
if [ -z "$FRESH" ]; then
    status=0
    taskset -c "$CPUS" env CI="${CI:-true}" ./.ci/run || status=$?
else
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
    status=0
    taskset -c "$CPUS" chroot "$FRESH" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
        CI="${CI:-true}" bash -c 'cd /root/velmo && ./.ci/run' || status=$?
fi
echo "loaded-test: .ci/run on cores $CPUS beside ${#BUSY_PIDS[@]} busy loops took $(($(date +%s) - started)) s, exit $status"
exit "$status"
