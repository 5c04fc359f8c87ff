#!/usr/bin/env bash
# Builds Velmo (Release) into build/ and starts it; arguments go to the app
# (e.g. --smoke: start, log the configuration and quit).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=OFF >/dev/null
cmake --build build --target velmo

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "run: no display found; starting without a visible interface (offscreen)" >&2
    export QT_QPA_PLATFORM=offscreen
fi
exec ./build/app/velmo "$@"
