#!/usr/bin/env bash
# The converter's speed beside MuPDF's own interpretation of the same pages:
# a 100-page PDF of vector drawings and a large SVG map, converted with one
# job and with one per processor; MuPDF's time is "mutool draw -F trace"
# into /dev/null (interpretation without rasterising).
#   bench/convert_bench.sh BUILD_DIR   (from the top of the repository)
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import importlib.util, sys, os
spec = importlib.util.spec_from_file_location("corpus", "scripts/make_convert_corpus.py")
corpus = importlib.util.module_from_spec(spec); spec.loader.exec_module(corpus)
out = sys.argv[1]
corpus.pagesPdf(corpus.vectorPages(100), os.path.join(out, "hundred.pdf"))
w, h, body = corpus.largeMap(120)
with open(os.path.join(out, "map.svg"), "w") as f:
    f.write(corpus.SVG_HEAD.format(w=w, h=h) + body + "\n</svg>\n")
PY
ls -l "$work"/hundred.pdf "$work"/map.svg
time_of() {  # prints the seconds a command takes
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}
for doc in hundred.pdf map.svg; do
    echo "$doc: mutool draw -F trace: $(time_of mutool draw -F trace -o /dev/null "$work/$doc") s"
    echo "$doc: cgmtarget convert -j 1: $(time_of "$build/cgmtarget" convert -q -j 1 "$work/$doc" --out-dir "$work/out1") s"
    echo "$doc: cgmtarget convert -j $(nproc): $(time_of "$build/cgmtarget" convert -q "$work/$doc" --out-dir "$work/outn") s"
done
du -sh "$work/out1"
