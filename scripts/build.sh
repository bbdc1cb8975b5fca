#!/usr/bin/env bash
# Configures and builds cgmtarget into build/ (or $BUILD_DIR); extra
# arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build" -j "$jobs"
