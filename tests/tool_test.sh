#!/usr/bin/env bash
# Runs the cgmtarget tool as a user would and checks what it writes, prints
# and returns. One case per call:
#   tool_test.sh CASE TOOL SOURCE_DIR WORK_DIR FAKE_PLUGIN CUT_SHORT_PLUGIN
set -uo pipefail

case_name=$1
tool=$2
source_dir=$3
work=$4
fake_plugin=$5
cut_short_plugin=${6:-}

rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Runs the tool; leaves its exit code in $status and its stderr in $errors.
run() {
    "$tool" "$@" 2>stderr.txt >stdout.bin
    status=$?
    errors=$(cat stderr.txt)
}

expect_status() {
    [ "$status" -eq "$1" ] || fail "$2: exit code $status, expected $1 (stderr: $errors)"
}

expect_errors() {
    [ "$errors" = "$1" ] || fail "$2: stderr was
  $errors
expected
  $1"
}

hex_bytes() { od -An -tx1 -v "$1" | tr -d ' \n'; }

# Read in shell on purpose, as a check that does not go through the tool's reader.
# A metafile begins with BEGIN METAFILE (class 0, id 1, short form) and
# METAFILE VERSION 1, and ends with END PICTURE and END METAFILE.
expect_metafile() {
    local file=$1 bytes length after
    [ -s "$file" ] || { fail "$file: missing or empty"; return; }
    bytes=$(hex_bytes "$file")
    [ "${bytes:0:2}" = "00" ] || fail "$file: does not begin with BEGIN METAFILE: ${bytes:0:8}"
    length=$((16#${bytes:2:2} & 31))
    after=$(((2 + length + length % 2) * 2))
    [ "${bytes:$after:8}" = "10220001" ] || fail "$file: no METAFILE VERSION after BEGIN METAFILE"
    [ "${bytes: -8}" = "00a00040" ] || fail "$file: does not end with END PICTURE, END METAFILE: ${bytes: -8}"
}

scene() {
    printf '{"picture": {"frame": [0, 0, 100, 100]},\n "objects": [\n  %s\n]}\n' "$2" >"$1"
}

good_scene() { scene "$1" '{"circle": {"centre": [50, 50], "radius": 20}}'; }

case_examples() {
    local example name
    for example in "$source_dir"/examples/*.json; do
        name=$(basename "$example" .json)
        run draw "$example" -o "$name.cgm"
        expect_status 0 "$name"
        expect_errors "" "$name"
        expect_metafile "$name.cgm"
        run check "$name.cgm"
        expect_status 0 "check $name.cgm"
    done
    # All at once on four threads: the same bytes as one by one.
    run draw "$source_dir"/examples/*.json --out-dir together -j 4
    expect_status 0 "batch of examples"
    for example in "$source_dir"/examples/*.json; do
        name=$(basename "$example" .json)
        cmp -s "$name.cgm" "together/$name.cgm" || fail "together/$name.cgm differs from $name.cgm"
    done
    # Previews drawn on four threads at once.
    run draw "$source_dir"/examples/*.json --out-dir previews -j 4 --preview
    expect_status 0 "batch of examples with previews"
    expect_errors "" "batch of examples with previews"
    for example in "$source_dir"/examples/*.json; do
        name=$(basename "$example" .json)
        [ "$(hex_bytes "previews/$name.png" | head -c 16)" = "89504e470d0a1a0a" ] || fail "no preview previews/$name.png"
    done
}

# The table of bad scenes: each gives its exit code and one message line.
case_errors() {
    printf '{"picture": {"frame": [0, 0, 100, 100]},\n "objects": [\n  {"circle": {"centre": [1, 1] "radius": 2}}\n]}\n' \
        >syntax.json
    scene unknown-type.json '{"polyine": {"points": [[0, 0], [1, 1]]}}'
    scene field-type.json '{"circle": {"centre": [1, 1], "radius": "2"}}'
    scene out-of-range.json '{"polyline": {"points": [[0, 0], [1, 1], [2, 2], [40000, 3]]}}'
    scene enumeration.json '{"line-style": {"type": "dashed"}}'
    scene missing-png.json '{"image": {"file": "photo.png", "position": [0, 0], "size": [10, 10]}}'
    echo "not a png" >fake.png
    scene broken-png.json '{"image": {"file": "fake.png"}}'
    scene latin1.json '{"text": {"position": [0, 0], "string": "price: 5 €"}}'
    local -a cases=(
        "syntax.json|1|cgmtarget draw: syntax.json:3:39: invalid JSON: syntax error while parsing object - unexpected string literal; expected '}'"
        "unknown-type.json|1|cgmtarget draw: unknown-type.json: objects[0]: unknown object type \"polyine\"; expected one of end, polyline, arc, elliptical-arc, polygon, rectangle, circle, ellipse, closed-arc, closed-elliptical-arc, text, append-text, polymarker, image, line-style, fill-style, text-style, marker-style, palette, group"
        "field-type.json|1|cgmtarget draw: field-type.json: objects[0].circle.radius: expected an integer, found the string \"2\""
        "out-of-range.json|1|cgmtarget draw: out-of-range.json: objects[0].polyline.points[3][0]: 40000 is outside -32768..32767, the range of a 16-bit value in the metafile (--wrap passes on its low 16 bits)"
        "enumeration.json|1|cgmtarget draw: enumeration.json: objects[0].line-style.type: unknown line type \"dashed\"; expected one of solid, dash, dot, dash-dot, dash-dot-dot or an integer code"
        "missing-png.json|1|cgmtarget draw: missing-png.json: objects[0].image.file: cannot read \"photo.png\": No such file or directory"
        "broken-png.json|1|cgmtarget draw: broken-png.json: objects[0].image.file: \"fake.png\": not a PNG file: it does not start with the PNG signature"
        "latin1.json|1|cgmtarget draw: latin1.json: objects[0].text.string: \"€\" (U+20AC) is not in ISO 8859-1 (Latin-1), the character set of the metafile"
        "absent.json|1|cgmtarget draw: cannot read \"absent.json\": No such file or directory"
    )
    local entry file code message
    for entry in "${cases[@]}"; do
        IFS='|' read -r file code message <<<"$entry"
        run draw "$file" -o out.cgm
        expect_status "$code" "$file"
        expect_errors "$message" "$file"
        [ ! -e out.cgm ] || fail "$file: out.cgm written although the conversion failed"
    done
    # Every mistake of a scene, one line each.
    scene two-mistakes.json '{"circle": {"centre": [1, 1], "radius": "2"}}, {"circle": {"centre": [1, 1], "radius": 1e23}}'
    run draw two-mistakes.json -o out.cgm
    expect_status 1 two-mistakes.json
    expect_errors "cgmtarget draw: two-mistakes.json: objects[0].circle.radius: expected an integer, found the string \"2\"
cgmtarget draw: two-mistakes.json: objects[1].circle.radius: 1e+23 is out of range for an integer" two-mistakes.json
    # A shape that draws nothing is written, and named.
    scene zero-circle.json '{"circle": {"centre": [1, 1], "radius": 0}}'
    run draw zero-circle.json -o zero-circle.cgm
    expect_status 0 zero-circle.json
    expect_errors "cgmtarget draw: zero-circle.json: objects[0].circle: a radius that is not positive draws nothing" zero-circle.json
    expect_metafile zero-circle.cgm
    # A page size makes the picture metric; a size that is none is refused before anything is read.
    good_scene page.json
    run draw page.json -o page.cgm --page-size a4
    expect_status 0 "--page-size a4"
    case "$(hex_bytes page.cgm)" in
        *20260001*) ;;
        *) fail "--page-size a4: no SCALING MODE metric in page.cgm" ;;
    esac
    run draw page.json -o page.cgm --page-size b4
    expect_status 2 "--page-size b4"
    expect_errors "cgmtarget draw: --page-size: expected a3, a4, a5, letter, legal or WxHmm such as 210x297mm (or WxHin), found \"b4\"" "--page-size b4"
    # --wrap lets the wide coordinate through.
    run draw out-of-range.json -o wrapped.cgm --wrap
    expect_status 0 "--wrap"
    expect_metafile wrapped.cgm
}

case_nothing_written() {
    good_scene good.json
    scene bad.json '{"circle": {"centre": [1, 1], "radius": 99999}}'
    run draw good.json -o picture.cgm
    expect_status 0 "first conversion"
    cp picture.cgm before.cgm
    run draw bad.json -o picture.cgm
    expect_status 1 "failing conversion"
    cmp -s picture.cgm before.cgm || fail "a failed conversion changed the earlier picture.cgm"
    run draw bad.json
    [ ! -e bad.cgm ] || fail "bad.cgm written beside the scene"
    ls -a | grep -q 'tmp-' && fail "temporary files left behind: $(ls -a | grep 'tmp-')"
    # A folder that does not exist: output failed, and nothing created.
    run draw good.json -o no-such-folder/picture.cgm
    expect_status 3 "missing output folder"
    expect_errors "cgmtarget draw: good.json: cannot create a file beside \"no-such-folder/picture.cgm\": No such file or directory" "missing output folder"
    # Without -o the metafile goes beside the scene.
    run draw good.json
    expect_status 0 "output beside the scene"
    expect_metafile good.cgm
}

case_batch() {
    good_scene first.json
    scene second.json '{"fill-style": {"style": "hatched"}}'
    good_scene third.json
    run draw first.json second.json third.json missing.json --out-dir out -j 3
    expect_status 1 "batch with bad scenes"
    expect_metafile out/first.cgm
    expect_metafile out/third.cgm
    [ ! -e out/second.cgm ] || fail "out/second.cgm written for a bad scene"
    grep -qxF "cgmtarget draw: second.json: objects[0].fill-style.style: unknown fill style \"hatched\"; expected one of empty, solid, hollow, solid-alt, hatch-horizontal, hatch-vertical, hatch-positive-slope, hatch-negative-slope, hatch-cross, hatch-diagonal-cross or an integer code" stderr.txt ||
        fail "no message for second.json: $errors"
    grep -qxF 'cgmtarget draw: cannot read "missing.json": No such file or directory' stderr.txt ||
        fail "no message for missing.json: $errors"
    [ "$(tail -n 1 stderr.txt)" = "cgmtarget draw: 2 of 4 scenes failed" ] || fail "no summary: $errors"
    # Two scenes of the same name cannot share a folder.
    mkdir -p other
    good_scene other/first.json
    run draw first.json other/first.json --out-dir out
    expect_status 2 "same name twice"
    expect_errors "cgmtarget draw: \"first.json\" and \"other/first.json\" would both write \"out/first.cgm\"" "same name twice"
}

case_plugin() {
    good_scene good.json
    run draw good.json -o a.cgm --plugin ./no-such-plugin.so
    expect_status 2 "--plugin to nothing"
    expect_errors 'cgmtarget draw: the plug-in "./no-such-plugin.so" named with --plugin does not exist' "--plugin to nothing"
    run draw good.json -o a.cgm --plugin "$fake_plugin"
    expect_status 2 "plug-in without entry points"
    expect_errors "cgmtarget draw: the plug-in \"$fake_plugin\" has no entry point putCGMobject; is it a cgmtarget plug-in?" \
        "plug-in without entry points"
    echo "not a library" >text.so
    run draw good.json -o a.cgm --plugin text.so
    expect_status 2 "a file that is no library"
    case "$errors" in
    "cgmtarget draw: cannot load the plug-in \"$work/text.so\": "*) ;;
    *) fail "a file that is no library: $errors" ;;
    esac
    # The tool alone, with no plug-in beside it or installed.
    mkdir -p alone/bin
    cp "$tool" alone/bin/cgmtarget
    alone/bin/cgmtarget draw good.json -o a.cgm 2>stderr.txt
    status=$?
    errors=$(cat stderr.txt)
    expect_status 2 "no plug-in at all"
    expect_errors "cgmtarget draw: cannot find the plug-in libcgmtarget.so beside the tool ($work/alone/bin/libcgmtarget.so) or in its library folder ($work/alone/lib/libcgmtarget.so); build it with \"cmake --build build\" or name one with --plugin PATH" \
        "no plug-in at all"
    [ ! -e a.cgm ] || fail "a.cgm written without a plug-in"
    # Named explicitly, the built plug-in works.
    run draw good.json -o a.cgm --plugin "$(dirname "$tool")/libcgmtarget.so"
    expect_status 0 "--plugin to the built library"
    expect_metafile a.cgm
}

case_standard_output() {
    good_scene good.json
    run draw good.json -o file.cgm
    "$tool" draw good.json -o - >piped.cgm 2>stderr.txt
    status=$?
    errors=$(cat stderr.txt)
    expect_status 0 "standard output"
    expect_errors "" "standard output (no progress bar in a pipe)"
    cmp -s piped.cgm file.cgm || fail "the metafile on standard output differs from the file"
}

# --preview draws each metafile into a PNG beside it.
case_preview() {
    scene red.json '{"fill-style": {"style": "solid", "colour": 2}},
  {"rectangle": {"corners": [[10, 10], [90, 90]]}}'
    run draw red.json -o red.cgm --preview
    expect_status 0 "--preview"
    expect_metafile red.cgm
    [ "$(head -c 8 red.png | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "--preview wrote no PNG"
}

# check and dump list the first 1000 problems, then count the rest.
case_problems() {
    # BEGIN METAFILE, 1200 POLYLINEs of 3 data bytes (no whole point), END METAFILE.
    {
        printf '\x00\x21\x00\x00'
        for _ in $(seq 1200); do printf '\x40\x23\x00\x00\x00\x00'; done
        printf '\x00\x40'
    } >many.cgm
    run check many.cgm
    expect_status 1 "check with many problems"
    [ "$(grep -c '^many.cgm: offset [0-9]*: ' stdout.bin)" -eq 1000 ] || fail "check did not list exactly 1000 problems"
    tail -n 1 stdout.bin | grep -Eq '^many\.cgm: and [0-9]+ more$' || fail "check: no count of the rest: $(tail -n 1 stdout.bin)"
    run dump many.cgm
    expect_status 0 "dump with many problems"
    [ "$(grep -o '% problem' stdout.bin | wc -l)" -eq 1000 ] || fail "dump did not list exactly 1000 problems"
    [ "$(tail -n 1 stdout.bin)" = "% and 200 more problems %" ] || fail "dump: no count of the rest: $(tail -n 1 stdout.bin)"
    [ "$(grep -c '^POLYLINE' stdout.bin)" -eq 1200 ] || fail "dump did not list every element"
}

# --profile: interchange by default, which check --strict passes; exact
# keeps the private records, which check --strict reports with offsets; plain
# check passes such a file and only warns about elements that draw nothing.
case_profiles() {
    scene text.json '{"text-style": {"colour": 1, "height": 12, "path": "up"}},
  {"text": {"position": [10, 10], "string": "caf\u00e9"}}'
    run draw text.json -o default.cgm
    expect_status 0 "default profile"
    run draw text.json -o interchange.cgm --profile interchange
    cmp -s default.cgm interchange.cgm || fail "the default profile is not interchange"
    run check --strict interchange.cgm
    expect_status 0 "check --strict of an interchange file"
    grep -qxF "interchange.cgm: well formed, and read alike by strict readers" stdout.bin ||
        fail "check --strict of an interchange file: $(cat stdout.bin)"
    # The WebCGM profile: a version-4 file that check --profile webcgm passes.
    run draw text.json -o web.cgm --profile webcgm
    expect_status 0 "--profile webcgm"
    run check --profile webcgm web.cgm
    expect_status 0 "check --profile webcgm of a WebCGM file"
    grep -qxF "web.cgm: well formed, and meets the webcgm profile" stdout.bin ||
        fail "check --profile webcgm of a WebCGM file: $(cat stdout.bin)"
    run draw text.json -o exact.cgm --profile exact
    expect_status 0 "--profile exact"
    run check exact.cgm
    expect_status 0 "check of an exact file"
    run check --strict exact.cgm
    expect_status 1 "check --strict of an exact file"
    grep -qE "^exact.cgm: offset [0-9]+: APPLICATION DATA laid out as a private record of kind 3" stdout.bin ||
        fail "check --strict does not report the private record: $(cat stdout.bin)"
    grep -qE "^exact.cgm: offset [0-9]+: TEXT: byte 0xE9" stdout.bin || fail "check --strict does not report Latin-1"
    scene short.json '{"polyline": {"points": [[0, 0]]}}'
    run draw short.json -o short.cgm
    run check short.cgm
    expect_status 0 "check with a semantic problem"
    grep -qE "^short.cgm: offset [0-9]+: warning: POLYLINE of fewer than 2 points" stdout.bin ||
        fail "check does not warn about a short polyline: $(cat stdout.bin)"
    run draw text.json -o bad.cgm --profile lossless
    expect_status 2 "--profile lossless"
    check_publication_profiles
    draw_claims
}

# The hex bytes of BEGIN METAFILE's string, read in shell: the header's
# length, 31 for a long form whose length follows, then the string's count.
begin_metafile_hex() {
    local bytes at=4 count
    bytes=$(hex_bytes "$1")
    [ $((16#${bytes:2:2} & 31)) -eq 31 ] && at=8
    count=$((16#${bytes:$at:2}))
    echo "${bytes:$((at + 2)):$((count * 2))}"
}
text_hex() { printf '%s' "$1" | od -An -tx1 -v | tr -d ' \n'; }

# Lines of check's report that are problems, not warnings or the verdict.
problems_of() { grep -E "^[^ ]+: offset [0-9]+: " stdout.bin | grep -v ": warning: "; }

# draw --profile s1000d|ata and the claim's texts: the files check --profile
# passes, with the items dump shows; a text the profile does not take or the
# plug-in would refuse is a usage mistake that writes nothing.
draw_claims() {
    local icn=ICN-CGMT-A-000000-A-00001-00001-A-01-1 drawing=$source_dir/examples/technical-drawing.json
    run draw "$drawing" --profile s1000d --icn "$icn" -o "$icn.cgm"
    expect_status 0 "--profile s1000d --icn"
    [ "$(begin_metafile_hex "$icn.cgm")" = "$(text_hex "$icn")" ] ||
        fail "--icn: BEGIN METAFILE holds $(begin_metafile_hex "$icn.cgm")"
    run check --profile s1000d "$icn.cgm"
    expect_status 0 "check --profile s1000d of an S1000D drawing"
    [ -z "$(problems_of)" ] || fail "check --profile s1000d of an S1000D drawing: $(cat stdout.bin)"
    # Without --icn, a metafile named after an ICN takes it as its ICN.
    local named=ICN-CGMT-A-000000-A-00001-00002-A-01-1
    run draw "$drawing" --profile s1000d -o "$named.cgm"
    expect_status 0 "--profile s1000d named after an ICN"
    [ "$(begin_metafile_hex "$named.cgm")" = "$(text_hex "$named")" ] ||
        fail "an S1000D file named after its ICN: BEGIN METAFILE holds $(begin_metafile_hex "$named.cgm")"
    run check --profile s1000d "$named.cgm"
    [ -z "$(problems_of)" ] || fail "check --profile s1000d of a file named after its ICN: $(cat stdout.bin)"
    run draw "$drawing" --profile ata -o ata.cgm
    expect_status 0 "--profile ata"
    run check --profile ata ata.cgm
    expect_status 0 "check --profile ata of an ATA drawing"
    [ -z "$(problems_of)" ] || fail "check --profile ata of an ATA drawing: $(cat stdout.bin)"
    run draw "$drawing" --profile webcgm --date 20261226 --source X -o dated.cgm
    expect_status 0 "--profile webcgm --date --source"
    run check --profile webcgm dated.cgm
    expect_status 0 "check --profile webcgm of a dated drawing"
    ! grep -qE "Source|Date" stdout.bin || fail "check --profile webcgm warns about Source or Date: $(cat stdout.bin)"
    run dump dated.cgm
    grep -qF '""Source:X"",""Date:20261226""' stdout.bin || fail "dump does not show Source and Date: $(head -4 stdout.bin)"
    # Without --source, the tool and its version: the same bytes each time.
    run draw "$drawing" --profile webcgm -o plain.cgm
    run dump plain.cgm
    grep -qE '""Source:cgmtarget [0-9]+\.[0-9]+\.[0-9]+""";$' stdout.bin ||
        fail "the default Source is not the tool's: $(head -4 stdout.bin)"
    draw_claim_mistakes "$drawing"
    draw_scene_claims
}

draw_claim_mistakes() {
    local drawing=$1 arguments expected
    while IFS='|' read -r arguments expected; do
        # shellcheck disable=SC2086
        run draw "$drawing" -o refused.cgm $arguments
        expect_status 2 "$arguments"
        expect_errors "cgmtarget draw: $expected" "$arguments"
        [ ! -e refused.cgm ] || fail "$arguments: a metafile was written"
    done <<'MISTAKES'
--profile webcgm --date 20261232|--date: "20261232" is not a day of the calendar
--profile webcgm --date 2026-12-26|--date: expected a date YYYYMMDD, found "2026-12-26"
--profile webcgm --icn ICN-A|--icn needs --profile s1000d; the webcgm profile names the metafile by its metafile name
--source X|--source needs --profile webcgm, s1000d or ata; the interchange profile writes no profile description
--profile exact --date 20261226|--date needs --profile webcgm, s1000d or ata; the exact profile writes no profile description
--profile s1000d --icn DMC-A|--icn: "DMC-A" is not an ICN ("ICN-...")
MISTAKES
    run draw "$drawing" --profile ata --source "€" -o refused.cgm
    expect_status 2 "--source €"
    expect_errors "cgmtarget draw: --source: \"€\" (U+20AC) is not in ISO 8859-1 (Latin-1), the character set of the metafile" "--source €"
    run draw "$drawing" --profile ata --source $'caf\xe9' -o refused.cgm
    expect_status 2 "--source of Latin-1 bytes"
    expect_errors "cgmtarget draw: --source: is not UTF-8 text" "--source of Latin-1 bytes"
    run draw "$drawing" "$drawing" --profile s1000d --icn ICN-A --out-dir two
    expect_status 2 "--icn with two scenes"
    expect_errors "cgmtarget draw: --icn names the one metafile it is the ICN of, but 2 scenes were given" "--icn with two scenes"
    run draw "$drawing" --profile webcgm --source "$(printf '%0240d' 0)" -o refused.cgm
    expect_status 2 "a description too long"
    [[ "$errors" == *"the metafile description would be 305 bytes long, and it holds at most 254"* ]] ||
        fail "a description too long: $errors"
}

# A scene's own description, the command line's texts over it one by one.
draw_scene_claims() {
    local icn=ICN-CGMT-A-000000-A-00001-00002-A-01-1
    printf '{"picture": {"frame": [0, 0, 100, 100], "description": {"source": "Scene source", "date": "20261225",
  "icn": "%s"}},\n "objects": [{"circle": {"centre": [50, 50], "radius": 20}}]}\n' "$icn" >described.json
    run draw described.json --profile s1000d --date 20261226 -o "$icn.cgm"
    expect_status 0 "a scene's description"
    [ "$(begin_metafile_hex "$icn.cgm")" = "$(text_hex "$icn")" ] || fail "the scene's icn is not BEGIN METAFILE"
    run dump "$icn.cgm"
    grep -qF '""Source:Scene source"",""Date:20261226""' stdout.bin ||
        fail "the scene's description with --date over it: $(head -4 stdout.bin)"
    run draw described.json -o described.cgm
    run dump described.cgm
    ! grep -q "ProfileId" stdout.bin || fail "the interchange profile writes the scene's description"
    printf '{"picture": {"frame": [0, 0, 100, 100], "description": {"source": "%s"}}, "objects": []}\n' \
        "$(printf '%0240d' 0)" >long.json
    run draw long.json --profile ata -o long.cgm
    expect_status 1 "a scene's description too long"
    [[ "$errors" == "cgmtarget draw: long.json: the metafile description would be"* ]] ||
        fail "a scene's description too long: $errors"
    [ ! -e long.cgm ] || fail "a scene's description too long: a metafile was written"
}

# check --profile: an S1000D ICN passes with warnings for what is unconfirmed,
# and is refused under another file name or against the web profile.
check_publication_profiles() {
    local icn=ICN-S1000DBIKE-AAA-DA24000-0-C0419-12345-A-04-1
    cp "$source_dir/tests/data/samples/s1000d/$icn.CGM" "$icn.CGM"
    run check --profile s1000d "$icn.CGM"
    expect_status 0 "check --profile s1000d of an ICN"
    grep -qxF "$icn.CGM: well formed, and meets the s1000d profile" stdout.bin ||
        fail "check --profile s1000d: $(cat stdout.bin)"
    grep -qE "^$icn.CGM: offset [0-9]+: warning: FONT LIST names \"Arial\", not one of the 13 core fonts$" stdout.bin ||
        fail "check --profile s1000d does not warn about the font: $(cat stdout.bin)"
    cp "$icn.CGM" renamed.cgm
    run check --profile s1000d renamed.cgm
    expect_status 1 "check --profile s1000d of a renamed ICN"
    grep -qxF "renamed.cgm: offset 0: BEGIN METAFILE names the ICN \"$icn\", but the file is \"renamed\"" stdout.bin ||
        fail "check --profile s1000d of a renamed ICN: $(cat stdout.bin)"
    run check --profile webcgm "$icn.CGM"
    expect_status 1 "check --profile webcgm of an ICN"
    expect_errors "$icn.CGM: 1 problem" "check --profile webcgm of an ICN"
    run check --profile cals "$icn.CGM"
    expect_status 2 "check --profile cals"
}

case_usage() {
    good_scene a.json
    good_scene b.json
    run draw a.json b.json -o both.cgm
    expect_status 2 "-o with two scenes"
    expect_errors "cgmtarget draw: -o names one metafile, but 2 scenes were given; use --out-dir DIR to convert many" "-o with two scenes"
    run draw
    expect_status 2 "no scene"
    run draw a.json -j 0
    expect_status 2 "-j 0"
    run draw --help
    expect_status 0 "--help"
    grep -q -- "--out-dir" stdout.bin || fail "--help does not describe --out-dir"
    run --version
    expect_status 0 "--version"
    grep -q "^cgmtarget [0-9]" stdout.bin || fail "--version: $(cat stdout.bin)"
}

# "-" reads standard input in every command; special files work too.
case_standard_input() {
    good_scene good.json
    run draw good.json -o file.cgm
    "$tool" draw - -o piped.cgm <good.json 2>stderr.txt
    status=$?
    errors=$(cat stderr.txt)
    expect_status 0 "draw -"
    [ "$(head -c 10 piped.cgm | tail -c 7)" = "picture" ] || fail "draw -: the metafile is not named picture"
    "$tool" draw /dev/stdin -o special.cgm <good.json 2>stderr.txt
    status=$?
    errors=$(cat stderr.txt)
    expect_status 0 "draw /dev/stdin"
    expect_errors "" "draw /dev/stdin"
    expect_metafile special.cgm
    # Relative image paths of a scene on standard input are taken from the
    # current folder.
    mkdir -p sub
    printf '\x89PNG\r\n\x1a\n' >sub/image.png
    scene sub/image.json '{"image": {"file": "sub/image.png"}}'
    "$tool" draw - -o image.cgm <sub/image.json 2>stderr.txt
    errors=$(cat stderr.txt)
    case "$errors" in
    'cgmtarget draw: standard input: objects[0].image.file: "sub/image.png": '*) ;;
    *) fail "draw - with an image: $errors" ;;
    esac
    run draw - <good.json
    expect_status 2 "draw - without -o"
    expect_errors "cgmtarget draw: a scene from standard input (-) needs -o FILE, or -o - for standard output" \
        "draw - without -o"
    "$tool" check - <file.cgm >stdout.bin 2>stderr.txt
    status=$?
    expect_status 0 "check -"
    [ "$(cat stdout.bin)" = "standard input: well formed" ] || fail "check -: $(cat stdout.bin)"
    "$tool" dump - <file.cgm >stdout.bin 2>stderr.txt
    status=$?
    expect_status 0 "dump -"
    "$tool" dump file.cgm >listing.txt
    cmp -s stdout.bin listing.txt || fail "dump - differs from dump FILE"
    "$tool" render - -o piped.png <file.cgm 2>stderr.txt
    status=$?
    expect_status 0 "render -"
    "$tool" render file.cgm -o file.png
    cmp -s piped.png file.png || fail "render - differs from render FILE"
}

# render writes through a temporary file, never over one of its inputs, and
# to standard output for -o -.
case_render_output() {
    good_scene good.json
    run draw good.json -o good.cgm
    cp good.cgm before.cgm
    run render good.cgm -o good.cgm --format png
    expect_status 2 "render onto its input"
    expect_errors "cgmtarget render: the output good.cgm is the metafile being drawn; name another" \
        "render onto its input"
    cmp -s good.cgm before.cgm || fail "render changed its input"
    ln -s good.cgm link.cgm
    run render link.cgm -o good.cgm --format png
    expect_status 2 "render onto its input through a link"
    run render good.cgm -o good.png
    expect_status 0 "render"
    cp good.png before.png
    echo "not a metafile" >broken.cgm
    run render broken.cgm -o good.png
    expect_status 1 "render of no metafile"
    cmp -s good.png before.png || fail "a failed render changed the earlier good.png"
    run render good.cgm -o no-such-folder/good.png
    expect_status 3 "render into a missing folder"
    ls -a | grep -q 'tmp-' && fail "temporary files left behind: $(ls -a | grep 'tmp-')"
    run render good.cgm -o - --format png
    expect_status 0 "render -o -"
    cmp -s stdout.bin good.png || fail "render -o - differs from the file"
    [ ! -e ./- ] || fail "render -o - created a file named -"
    run render good.cgm -o -
    expect_status 2 "render -o - without --format"
    expect_errors "cgmtarget render: -o - writes to standard output; name its format with --format png, svg or pdf" \
        "render -o - without --format"
    # --preview never replaces a file the scene reads.
    printf '\x89PNG\r\n\x1a\n' >photo.png
    cp photo.png photo-before.png
    scene photo.json '{"image": {"file": "photo.png", "position": [0, 0], "size": [10, 10]}}'
    run draw photo.json --preview
    cmp -s photo.png photo-before.png || fail "--preview replaced the scene's image"
}

# Messages of the command line: one line with the command's prefix.
case_messages() {
    good_scene a.json
    local -a cases=(
        "drw a.json|2|cgmtarget: unknown command \"drw\"; did you mean draw?"
        "-V|2|cgmtarget: unknown option \"-V\"; a command comes first: draw, dump, check, render, convert or objects (--help describes them, --version prints the version)"
        "draw a.json -j 0|2|cgmtarget draw: --jobs: expected a number of at least 1, found \"0\""
        "render a.cgm -o a.png --dpi 0|2|cgmtarget render: --dpi: expected a number of at least 1, found \"0\""
        "draw|2|cgmtarget draw: no scene given: cgmtarget draw SCENE.json [-o OUT.cgm] (- reads standard input)"
        "draw a.json --bogus|2|cgmtarget draw: The following argument was not expected: --bogus"
        "draw a.json -o a.json|2|cgmtarget draw: \"a.json\" would be overwritten by its own metafile \"a.json\"; name another metafile with -o"
    )
    local entry arguments code message
    for entry in "${cases[@]}"; do
        IFS='|' read -r arguments code message <<<"$entry"
        read -r -a words <<<"$arguments"
        run "${words[@]}"
        expect_status "$code" "$arguments"
        [ "$(head -n 1 stderr.txt)" = "$message" ] || fail "$arguments: stderr was
  $errors
expected first
  $message"
    done
    run draw --version
    expect_status 0 "draw --version"
    grep -q "^cgmtarget [0-9]" stdout.bin || fail "draw --version: $(cat stdout.bin)"
    scene point.json '{"circle": {"centre": [1, "2"], "radius": 2}}'
    run draw point.json -o point.cgm
    expect_errors 'cgmtarget draw: point.json: objects[0].circle.centre[1]: expected an integer, found the string "2"' \
        "a string in a point"
    # A refused batch creates no folder.
    run draw a.json a.json --out-dir never
    expect_status 2 "the same scene twice"
    [ ! -e never ] || fail "a refused batch created its folder"
    # A reader that stops early ends the output quietly. The metafile (about
    # 200 kB) and its listing are larger than a pipe holds.
    local points
    points=$(seq -s '], [0, ' 8000)
    scene many.json "$(for i in 1 2 3 4 5 6; do printf '{"polyline": {"points": [[0, %s]]}},' "$points"; done)"'{"end": {}}'
    "$tool" draw many.json -o - 2>stderr.txt | head -c 1 >/dev/null
    status=${PIPESTATUS[0]}
    errors=$(cat stderr.txt)
    expect_status 0 "draw into a closed pipe"
    expect_errors "" "draw into a closed pipe"
    run draw many.json -o many.cgm
    "$tool" dump many.cgm --full 2>stderr.txt | head -n 1 >/dev/null
    status=${PIPESTATUS[0]}
    errors=$(cat stderr.txt)
    expect_status 0 "dump into a closed pipe"
    expect_errors "" "dump into a closed pipe"
}

# dump and check on what is no metafile say so once; check gives offsets.
case_not_a_metafile() {
    good_scene a.json
    run check a.json
    expect_status 1 "check of a scene"
    expect_errors "cgmtarget check: a.json: not a CGM file (it does not start with BEGIN METAFILE)" "check of a scene"
    [ ! -s stdout.bin ] || fail "check of a scene listed problems: $(cat stdout.bin)"
    run dump a.json
    expect_status 1 "dump of a scene"
    expect_errors "cgmtarget dump: a.json: not a CGM file (it does not start with BEGIN METAFILE)" "dump of a scene"
    [ ! -s stdout.bin ] || fail "dump of a scene listed elements: $(cat stdout.bin)"
    run objects a.json
    expect_status 1 "objects of a scene"
    expect_errors "cgmtarget objects: a.json: not a CGM file (it does not start with BEGIN METAFILE)" "objects of a scene"
    [ ! -s stdout.bin ] || fail "objects of a scene printed: $(cat stdout.bin)"
    run draw a.json -o a.cgm
    head -c -4 a.cgm >cut.cgm
    run check cut.cgm
    expect_status 1 "check of a cut metafile"
    grep -q '^cut.cgm: offset [0-9]*: ' stdout.bin || fail "check does not say offset: $(cat stdout.bin)"
}

# What a documentation pipeline does with an illustration: list its objects,
# convert it, and find every hotspot by its id in the SVG.
case_objects() {
    local sample=bike.cgm id ids
    cp "$source_dir/tests/data/samples/s1000d/ICN-S1000DBIKE-AAA-D000000-0-U8025-00536-A-04-1.CGM" "$sample"
    run objects "$sample"
    expect_status 0 "objects of a sample"
    cp stdout.bin objects.json
    ids=$(grep -o '"id": "hot[^"]*"' objects.json | sed 's/"id": "\(.*\)"/\1/')
    [ "$(echo "$ids" | wc -l)" -eq 17 ] || fail "objects lists $(echo "$ids" | wc -l) hotspots, not 17"
    if command -v python3 >/dev/null; then
        python3 -m json.tool objects.json >/dev/null || fail "objects printed no valid JSON"
    fi
    run render "$sample" -o bike.svg
    expect_status 0 "render of a sample to SVG"
    if command -v xmllint >/dev/null; then
        xmllint --noout bike.svg || fail "the SVG is not well formed"
    fi
    for id in $ids; do
        grep -q "<g id=\"$id\" data-aps-id=\"$id\" class=\"grobject\"" bike.svg || fail "no group for $id in the SVG"
    done
    run objects "$sample" --picture 2
    expect_status 1 "objects of a missing picture"
    expect_errors "cgmtarget objects: bike.cgm: the metafile holds 1 picture; there is no picture 2" \
        "objects of a missing picture"
}

# A scene's groups in the WebCGM profile: a file the profile check passes,
# whose objects, links, screentips and layers are the scene's, each linked
# grobject clickable in the SVG; in the interchange profile, the metafile of
# the scene without its groups.
case_groups() {
    local example=$source_dir/examples/hotspots.json
    run draw "$example" -o hotspots.cgm --profile webcgm
    expect_status 0 "draw --profile webcgm of groups"
    expect_errors "" "draw --profile webcgm of groups"
    run check --profile webcgm hotspots.cgm
    expect_status 0 "check --profile webcgm of groups"
    grep -qxF "hotspots.cgm: well formed, and meets the webcgm profile" stdout.bin ||
        fail "check --profile webcgm of groups: $(cat stdout.bin)"
    # (No options give the description's Source and Date yet.)
    grep -vxE "hotspots.cgm: offset [0-9]+: warning: METAFILE DESCRIPTION has no (Source|Date) item" stdout.bin |
        grep -qvxF "hotspots.cgm: well formed, and meets the webcgm profile" &&
        fail "check --profile webcgm of groups: $(cat stdout.bin)"
    run objects hotspots.cgm
    expect_status 0 "objects of groups"
    cp stdout.bin objects.json
    run render hotspots.cgm -o hotspots.svg
    expect_status 0 "render of groups to SVG"
    python3 - "$example" objects.json hotspots.svg <<'PYTHON' || fail "the objects and the SVG do not hold the scene's groups"
import json, sys
import xml.etree.ElementTree as tree

scene, objects, svg = sys.argv[1:]
states = {'on': True, 'off': False}

def from_scene(entries):
    groups = []
    for entry in entries:
        if 'group' not in entry:
            continue
        g = entry['group']
        links = [{'uri': l, 'title': '', 'behaviour': ''} if isinstance(l, str) else
                 {'uri': l['uri'], 'title': l.get('title', ''), 'behaviour': l.get('behaviour', '')}
                 for l in g.get('links', [])]
        groups.append({'id': g['id'], 'type': g.get('type', 'grobject'), 'name': g.get('name', ''),
                       'screentip': g.get('screentip', ''), 'layername': g.get('layerName', ''),
                       'layerdesc': g.get('layerDescription', ''), 'content': g.get('content', ''),
                       'visibility': states.get(g.get('visibility')),
                       'interactivity': states.get(g.get('interactivity')),
                       'links': links, 'children': from_scene(g.get('objects', []))})
    return groups

def from_objects(entries):
    return [{'id': o['id'], 'type': o['type'], 'name': o['name'], 'screentip': o['screentip'],
             'layername': o.get('layername', ''), 'layerdesc': o.get('layerdesc', ''),
             'content': o.get('content', ''), 'visibility': o.get('visibility'),
             'interactivity': o.get('interactivity'), 'links': o['links'], 'children': from_objects(o['children'])}
            for o in entries]

expected = from_scene(json.load(open(scene))['objects'])
listed = from_objects(json.load(open(objects))['objects'])
if listed != expected:
    sys.exit('objects lists\n%s\nnot the scene\'s\n%s' % (listed, expected))

xlink = '{http://www.w3.org/1999/xlink}href'
groups = {g.get('data-aps-id'): g for g in tree.parse(svg).iter('{http://www.w3.org/2000/svg}g')}
def linked(entries):
    for g in entries:
        if g['links']:
            anchors = groups[g['id']].findall('{http://www.w3.org/2000/svg}a')
            if [a.get(xlink) for a in anchors] != [g['links'][0]['uri']]:
                sys.exit('%s: no link to %s in the SVG' % (g['id'], g['links'][0]['uri']))
        linked(g['children'])
linked(expected)
PYTHON
    # Structures write nothing in the interchange profile.
    python3 - "$example" >flat.json <<'PYTHON'
import json, sys
def flat(entries):
    out = []
    for entry in entries:
        out += flat(entry['group'].get('objects', [])) if 'group' in entry else [entry]
    return out
scene = json.load(open(sys.argv[1]))
scene['objects'] = flat(scene['objects'])
json.dump(scene, sys.stdout)
PYTHON
    run draw "$example" -o grouped.cgm
    expect_status 0 "draw of groups"
    run draw flat.json -o flat.cgm
    expect_status 0 "draw of the groups' objects"
    cmp -s grouped.cgm flat.cgm || fail "the interchange profile writes something for groups"
}

# A device of the test's own where it may make one (as root), so that a tool
# that replaced devices would spoil nothing outside the test; otherwise the
# system's, which such a tool could not replace.
own_device() {  # NAME MAJOR MINOR
    if mknod "$1" c "$2" "$3" 2>/dev/null && : >>"$1" 2>/dev/null; then
        echo "$work/$1"
    else
        rm -f "$1"
        echo "/dev/$1"
    fi
}

# A tool that replaced /dev/stdout (only root could) has it put back.
keep_standard_output_link() {
    [ -L /dev/stdout ] && return
    fail "/dev/stdout was replaced; it is made a link to /proc/self/fd/1 again"
    rm -f /dev/stdout && ln -s /proc/self/fd/1 /dev/stdout
}

# Each kind of output is written where it belongs: a file replaced whole,
# keeping its mode (and owner); a link's target replaced, the link kept; a
# device, a FIFO or standard output written in place, never replaced.
case_outputs() {
    umask 022
    good_scene good.json
    run draw good.json -o reference.cgm
    expect_metafile reference.cgm
    cp reference.cgm kept.cgm
    chmod 664 kept.cgm
    [ "$(id -u)" -eq 0 ] && chown 4321:4321 kept.cgm
    run draw good.json -o kept.cgm
    expect_status 0 "a file with its own mode"
    [ "$(stat -c %a kept.cgm)" = 664 ] || fail "mode 664 became $(stat -c %a kept.cgm)"
    if [ "$(id -u)" -eq 0 ]; then
        [ "$(stat -c %u:%g kept.cgm)" = 4321:4321 ] || fail "owner 4321:4321 became $(stat -c %u:%g kept.cgm)"
    fi
    # Links, relative and chained, and one whose target does not exist yet.
    mkdir -p links
    echo "old" >target.cgm
    ln -s ../target.cgm links/relative.cgm
    ln -s links/relative.cgm chained.cgm
    ln -s new-target.cgm dangling.cgm
    local link
    for link in links/relative.cgm chained.cgm dangling.cgm; do
        run draw good.json -o "$link"
        expect_status 0 "through the link $link"
        [ -L "$link" ] || fail "the link $link was replaced"
    done
    cmp -s target.cgm reference.cgm || fail "the target of links/relative.cgm was not written"
    cmp -s new-target.cgm reference.cgm || fail "the target of dangling.cgm was not written"
    ls -a . links | grep -q 'tmp-' && fail "temporary files left behind: $(ls -a . links | grep 'tmp-')"
    # Devices.
    local null full
    null=$(own_device null 1 3)
    full=$(own_device full 1 7)
    run draw good.json -o "$null"
    expect_status 0 "draw -o $null"
    [ -c "$null" ] || fail "$null is no longer a device"
    run render reference.cgm -o "$null" --format png
    expect_status 0 "render -o $null"
    run draw good.json -o "$full"
    expect_status 3 "draw -o $full"
    expect_errors "cgmtarget draw: good.json: cannot write \"$full\": No space left on device" "draw -o $full"
    [ -c "$full" ] || fail "$full is no longer a device"
    run draw good.json -o "$null" --preview
    expect_status 2 "--preview of a device"
    expect_errors "cgmtarget draw: --preview draws the metafile read back from its file, and \"$null\" is not a regular file; write the metafile to a file" \
        "--preview of a device"
    # A FIFO, with a reader that gives up rather than wait for ever.
    mkfifo pipe
    timeout 30 cat pipe >from-pipe.cgm &
    local reader=$!
    timeout 30 "$tool" draw good.json -o pipe 2>stderr.txt
    status=$?
    errors=$(cat stderr.txt)
    wait "$reader"
    expect_status 0 "draw into a FIFO"
    [ -p pipe ] || fail "the FIFO was replaced"
    cmp -s from-pipe.cgm reference.cgm || fail "the FIFO's reader got other bytes than the file"
    timeout 30 cat pipe >from-pipe.png &
    reader=$!
    timeout 30 "$tool" render reference.cgm -o pipe --format png 2>stderr.txt
    status=$?
    wait "$reader"
    expect_status 0 "render into a FIFO"
    [ "$(hex_bytes from-pipe.png | head -c 16)" = "89504e470d0a1a0a" ] || fail "render into a FIFO gave no PNG"
    # /dev/stdout is standard output, even when that is a file: written
    # through the shell's descriptor, not replaced under it.
    : >redirected.cgm
    local inode
    inode=$(stat -c %i redirected.cgm)
    "$tool" draw good.json -o /dev/stdout >redirected.cgm 2>stderr.txt
    status=$?
    errors=$(cat stderr.txt)
    expect_status 0 "draw -o /dev/stdout"
    cmp -s redirected.cgm reference.cgm || fail "draw -o /dev/stdout wrote other bytes"
    [ "$(stat -c %i redirected.cgm)" = "$inode" ] || fail "draw -o /dev/stdout replaced the redirected file"
    keep_standard_output_link
    # Another descriptor likewise.
    : >descriptor.cgm
    inode=$(stat -c %i descriptor.cgm)
    "$tool" draw good.json -o /dev/fd/3 3>descriptor.cgm 2>stderr.txt
    status=$?
    errors=$(cat stderr.txt)
    expect_status 0 "draw -o /dev/fd/3"
    cmp -s descriptor.cgm reference.cgm || fail "draw -o /dev/fd/3 wrote other bytes"
    [ "$(stat -c %i descriptor.cgm)" = "$inode" ] || fail "draw -o /dev/fd/3 replaced the redirected file"
    # A folder the tool cannot write into: a clear error, nothing changed.
    run draw good.json -o /proc/self/picture.cgm
    expect_status 3 "a folder that takes no files"
    case "$errors" in
    'cgmtarget draw: good.json: cannot create a file beside "/proc/self/picture.cgm": '*) ;;
    *) fail "a folder that takes no files: $errors" ;;
    esac
    mkdir -p locked
    cp reference.cgm locked/picture.cgm
    chmod 555 locked
    if [ "$(id -u)" -eq 0 ]; then
        echo "tool_outputs: a read-only folder does not stop root; that case is skipped"
    else
        run draw good.json -o locked/picture.cgm
        expect_status 3 "a read-only folder"
        expect_errors 'cgmtarget draw: good.json: cannot create a file beside "locked/picture.cgm": Permission denied' \
            "a read-only folder"
        cmp -s locked/picture.cgm reference.cgm || fail "a read-only folder's file changed"
    fi
    chmod 755 locked
    run draw good.json -o links
    expect_status 3 "draw -o FOLDER"
    expect_errors 'cgmtarget draw: good.json: cannot write "links": Is a directory' "draw -o FOLDER"
}

# The picture of a 1-bit PNG of 4096 x 4096 pixels, drawn four times in the
# interchange profile.
big_scene() {
    python3 - <<'PYTHON'
import struct, zlib
side = 4096
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
row = b'\0' + b'\x55' * (side // 8)
with open('big.png', 'wb') as out:
    out.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', side, side, 1, 3, 0, 0, 0)) +
              chunk(b'PLTE', b'\0\0\0\xff\xff\xff') + chunk(b'IDAT', zlib.compress(row * side, 9)) +
              chunk(b'IEND', b''))
PYTHON
    local image='{"image": {"file": "big.png", "position": [0, 0], "size": [100, 100]}}'
    scene big.json "$image, $image, $image, $image"
}

# Standard output takes the metafile as it is written, in memory that does
# not grow with it; a failure after bytes went out says they are incomplete.
case_streaming() {
    big_scene
    # About 200 MB of metafile under a limit of 96 MB of address space. A
    # sanitizer's shadow memory takes more than that, so its builds run
    # without the limit.
    local limit=98304
    # (Read whole: grep -q would close the pipe on ldd, which pipefail counts.)
    case "$(ldd "$tool")" in *libasan* | *libtsan*) limit=unlimited ;; esac
    (ulimit -v "$limit" && "$tool" draw big.json -o - 2>stderr.txt | wc -c >count.txt)
    errors=$(cat stderr.txt)
    expect_errors "" "a metafile larger than the memory limit"
    [ "$(cat count.txt)" -gt 200000000 ] || fail "a metafile larger than the memory limit came to $(cat count.txt) bytes"
    "$tool" draw big.json -o - 2>stderr.txt | tail -c 4 >end.bin
    [ "$(hex_bytes end.bin)" = "00a00040" ] || fail "the streamed metafile does not end with END PICTURE, END METAFILE"
    # A reader that stops early ends the stream quietly.
    "$tool" draw big.json -o - 2>stderr.txt | head -c 100000 >/dev/null
    status=${PIPESTATUS[0]}
    errors=$(cat stderr.txt)
    expect_status 0 "a stream into a closed pipe"
    expect_errors "" "a stream into a closed pipe"
    good_scene good.json
    local full
    full=$(own_device full 1 7)
    "$tool" draw good.json -o - >"$full" 2>stderr.txt
    status=$?
    errors=$(cat stderr.txt)
    expect_status 3 "standard output on a full device"
    expect_errors "cgmtarget draw: good.json: cannot write to standard output: No space left on device" \
        "standard output on a full device"
    # A plug-in that fails after handing over bytes: standard output and a
    # FIFO keep what went out and say it is incomplete; a file is not written.
    scene two.json '{"circle": {"centre": [50, 50], "radius": 20}}, {"circle": {"centre": [50, 50], "radius": 10}}'
    local cut="objects[1] (circle): the plug-in could not write this object (the object cannot be written as it stands)"
    "$tool" draw two.json -o - --plugin "$cut_short_plugin" >cut.bin 2>stderr.txt
    status=$?
    errors=$(cat stderr.txt)
    expect_status 1 "a stream cut short"
    expect_errors "cgmtarget draw: two.json: $cut; what went to standard output is incomplete" "a stream cut short"
    [ "$(wc -c <cut.bin)" -eq 196608 ] || fail "a stream cut short kept $(wc -c <cut.bin) bytes, not 196608"
    mkfifo pipe
    timeout 30 cat pipe >from-pipe.bin &
    local reader=$!
    timeout 30 "$tool" draw two.json -o pipe --plugin "$cut_short_plugin" 2>stderr.txt
    status=$?
    errors=$(cat stderr.txt)
    wait "$reader"
    expect_status 1 "a FIFO cut short"
    expect_errors "cgmtarget draw: two.json: $cut; what went to \"pipe\" is incomplete" "a FIFO cut short"
    run draw two.json -o cut.cgm --plugin "$cut_short_plugin"
    expect_status 1 "a file cut short"
    expect_errors "cgmtarget draw: two.json: $cut" "a file cut short"
    [ ! -e cut.cgm ] || fail "a file cut short was written"
}

"case_$case_name"
if [ "$failures" -eq 0 ]; then
    echo "tool_$case_name: passed"
    exit 0
fi
echo "tool_$case_name: $failures failures"
exit 1
