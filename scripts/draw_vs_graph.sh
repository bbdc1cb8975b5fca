#!/bin/sh
# End to end on the same 1 M random points: `cgmtarget draw` on a scene
# against plotutils' `graph -T cgm` on the points as text, each run three
# times in turn; prints seconds and peak RSS of every run.
# Usage: scripts/draw_vs_graph.sh [build-dir] [points]
set -eu
build=${1:-build}
count=${2:-1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$count" "$work" <<'PY'
import random, sys
count, work = int(sys.argv[1]), sys.argv[2]
random.seed(1)
points = [(random.randint(0, 30000), random.randint(0, 30000)) for _ in range(count)]
with open(work + "/points.json", "w") as scene:
    scene.write('{"picture": {"frame": [0, 0, 30000, 30000]}, "objects": [{"polyline": {"points": [\n')
    scene.write(",\n".join("[%d, %d]" % p for p in points))
    scene.write("\n]}}]}\n")
with open(work + "/points.txt", "w") as text:
    text.write("".join("%d %d\n" % p for p in points))
PY
for run in 1 2 3; do
    /usr/bin/time -f "cgmtarget draw   %e s  %M KB" "$build/cgmtarget" draw "$work/points.json" -o "$work/draw.cgm"
    /usr/bin/time -f "graph -T cgm     %e s  %M KB" graph -T cgm "$work/points.txt" >"$work/graph.cgm"
done
