#!/usr/bin/env bash
# The interchange profile checked by two independent readers: every example
# scene, a long text, and the reference picture (every object type, both
# colour modes), and the pages of the converter's corpus are written in the
# interchange profile; both readers of
# ../shared/oracle must read each cleanly, and RAL-CGM's clear-text
# translation must agree with our dump on points, colours and strings.
#
# usage: scripts/interchange_check.sh [BUILD_DIR]   (default: build, already built)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
oracle=${ORACLE:-../shared/oracle}  # ORACLE: elsewhere, e.g. from a worktree
if [ ! -x "$oracle/readers.sh" ]; then
  echo "interchange check: the readers are not at $(pwd)/$oracle (../shared/oracle beside the repository, or set ORACLE)" >&2
  exit 1
fi
for program in "$build/cgmtarget" "$build/tests/write_reference_picture"; do
  [ -x "$program" ] || { echo "interchange check: $program is missing; build first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

files=()
for scene in examples/*.json; do
  name=$(basename "$scene" .json)
  "$build/cgmtarget" draw -q --profile interchange "$scene" -o "$work/$name.cgm"
  files+=("$work/$name.cgm")
done
python3 - "$work/long-text.json" <<'PY'
import json, sys
text = "".join(chr(0x41 + i % 26) for i in range(40000))
scene = {"picture": {"frame": [0, 0, 800, 600]},
         "objects": [{"text-style": {"colour": 1, "height": 12}},
                     {"text": {"position": [10, 300], "string": text}}]}
json.dump(scene, open(sys.argv[1], "w"))
PY
"$build/cgmtarget" draw -q --profile interchange "$work/long-text.json" -o "$work/long-text.cgm"
files+=("$work/long-text.cgm")
for mode in 0 4; do
  "$build/tests/write_reference_picture" interchange "$mode" "$work/reference-$mode.cgm"
  files+=("$work/reference-$mode.cgm")
done

# The document converter's corpus, when the converter is built: its pages
# must pass check --strict as well.
if [ -x "$build/cgmtarget-convert" ]; then
  mkdir -p "$work/convert"
  for document in tests/data/convert/*.svg tests/data/convert/*.pdf tests/data/convert/*.xps; do
    "$build/cgmtarget" convert -q "$document" --out-dir "$work/convert"
  done
  for file in "$work"/convert/*.cgm; do
    "$build/cgmtarget" check --strict "$file" >/dev/null || {
      echo "interchange check: check --strict rejects $file" >&2
      exit 1
    }
    files+=("$file")
  done
fi

echo "-- both readers"
"$oracle/readers.sh" "${files[@]}" | tee "$work/readers.log"
grep -q "^${#files[@]} clean, 0 with complaints" "$work/readers.log" || {
  echo "interchange check: a reader complained" >&2
  exit 1
}

echo "-- RAL-CGM's values against ours"
failed=0
for file in "${files[@]}"; do
  CGMDATA="$oracle/ralcgm/data/" "$oracle/ralcgm/bin/ralcgm" -t "$file" "$file.clt" >/dev/null 2>&1 || true
  "$build/cgmtarget" dump --full "$file" >"$file.txt"
  printf '%s: ' "$(basename "$file")"
  scripts/compare_clear_text.py "$file.clt" "$file.txt" || failed=1
done
[ "$failed" -eq 0 ] || { echo "interchange check: RAL-CGM reads other values than ours" >&2; exit 1; }
echo "interchange check: ${#files[@]} metafiles read alike by both readers and by ours"
