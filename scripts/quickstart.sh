#!/usr/bin/env bash
# Sets everything up, builds, and converts the bundled technical drawing
# scene into out/technical-drawing.cgm through the plug-in.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
mkdir -p out
build/cgmtarget draw examples/technical-drawing.json -o out/technical-drawing.cgm
echo "wrote out/technical-drawing.cgm ($(stat -c %s out/technical-drawing.cgm) bytes)"
