#!/usr/bin/env bash
# Sets everything up, builds, and converts the bundled empty picture into
# out/empty.cgm through the plug-in and the reference host.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
mkdir -p out
build/tests/write_empty_picture out/empty.cgm
echo "wrote out/empty.cgm ($(stat -c %s out/empty.cgm) bytes)"
