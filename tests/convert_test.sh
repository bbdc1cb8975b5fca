#!/usr/bin/env bash
# Runs "cgmtarget convert" as a user would: the corpus converts and passes
# check; bad input gives a message naming the file (and page), exit code 1
# and no file; several pages give OUT-N.cgm, N padded to the page count;
# warnings are summed up per document; usage mistakes are said as draw says
# them.
#   convert_test.sh TOOL CORPUS_DIR WORK_DIR
set -uo pipefail

tool=$1
corpus=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

run() {
    "$tool" convert -q "$@" 2>stderr.txt >/dev/null
    status=$?
    errors=$(cat stderr.txt)
}

# Every corpus document converts and every metafile passes check.
for document in "$corpus"/*.pdf "$corpus"/*.svg "$corpus"/*.xps; do
    run "$document" --out-dir good
    [ "$status" -eq 0 ] || fail "$(basename "$document"): exit $status: $errors"
done
for metafile in good/*.cgm; do
    "$tool" check "$metafile" >/dev/null 2>&1 || fail "$metafile does not pass check"
done
[ -f good/three-pages-1.cgm ] && [ -f good/three-pages-3.cgm ] || fail "three pages did not give three-pages-N.cgm"

# A page keeps its real size: SCALING MODE metric (class 2, id 1, six bytes, mode 1).
case "$(od -An -tx1 -v good/three-pages-1.cgm | tr -d ' \n')" in
    *20260001*) ;;
    *) fail "three-pages-1.cgm has no metric scale" ;;
esac

# One page of several with -o: the name as given.
run "$corpus/three-pages.pdf" --page 2 -o second.cgm
[ "$status" -eq 0 ] && [ -f second.cgm ] || fail "--page 2 -o second.cgm: exit $status: $errors"
run "$corpus/three-pages.pdf" --page 1-2 -o pair.cgm -j 2
[ -f pair-1.cgm ] && [ -f pair-2.cgm ] && [ ! -f pair.cgm ] || fail "--page 1-2 -o pair.cgm did not give pair-1/2.cgm"

# -o - writes one page to standard output and refuses several before it
# writes anything; a link's target is replaced, the link kept.
"$tool" convert -q "$corpus/three-pages.pdf" --page 2 -o - >piped.cgm 2>stderr.txt
status=$?
[ "$status" -eq 0 ] && cmp -s piped.cgm second.cgm || fail "--page 2 -o -: exit $status: $(cat stderr.txt)"
run "$corpus/three-pages.pdf" -o -
[ "$status" -eq 2 ] || fail "-o - of three pages: exit $status, expected 2"
[[ "$errors" == *"-o - writes one page to standard output, but 3 pages were chosen; pick one with --page N"* ]] ||
    fail "-o - of three pages: $errors"
[ ! -e ./- ] && [ ! -e ./--1.cgm ] || fail "-o - wrote files named - or --1.cgm"
ln -s linked.cgm link.cgm
run "$corpus/three-pages.pdf" --page 2 -o link.cgm
[ -L link.cgm ] && cmp -s linked.cgm second.cgm || fail "--page 2 -o link.cgm did not write the link's target"

# Bad input: message, exit 1, nothing written.
expect_refused() {  # FILE EXPECTED_TEXT [ARGS...]
    local file=$1 text=$2
    shift 2
    rm -rf out
    run "$file" --out-dir out "$@"
    [ "$status" -eq 1 ] || fail "$(basename "$file") $*: exit $status, expected 1"
    [[ "$errors" == *"$(basename "$file")"* ]] || fail "$(basename "$file"): message does not name the file: $errors"
    [[ "$errors" == *"$text"* ]] || fail "$(basename "$file"): expected \"$text\" in: $errors"
    [ -z "$(ls -A out 2>/dev/null)" ] || fail "$(basename "$file"): something was written: $(ls out)"
}
expect_refused "$corpus/bad/encrypted.pdf" "encrypted"
expect_refused "$corpus/bad/broken.pdf" "cannot open"
expect_refused "$corpus/bad/truncated.pdf" "damaged or truncated"
expect_refused "$corpus/bad/not-well-formed.svg" "cannot open"
expect_refused "$corpus/dashes.pdf" "there is no page 5" --page 5
# A range past the end is refused before any page of it is written.
expect_refused "$corpus/three-pages.pdf" "there is no page 4; the document has 3 pages" --page 2-5

# A blank page is an empty picture.
run "$corpus/bad/empty-page.pdf" -o blank.cgm
[ "$status" -eq 0 ] && "$tool" check blank.cgm >/dev/null 2>&1 || fail "blank page: exit $status: $errors"

# Ten pages: names padded to two digits, one summary line for a warning of
# every page, and -v for each page's.
run "$corpus/ten-pages.pdf" --out-dir ten
[ -f ten/ten-pages-01.cgm ] && [ -f ten/ten-pages-10.cgm ] && [ ! -f ten/ten-pages-1.cgm ] ||
    fail "ten pages did not give ten-pages-01..10.cgm: $(ls ten)"
[ "$(grep -c . stderr.txt)" -eq 1 ] && [[ "$errors" == *"ten-pages.pdf: pages 1-10: transparency"* ]] ||
    fail "ten pages: expected one summary line, got: $errors"
run "$corpus/ten-pages.pdf" --out-dir ten -v
[ "$(grep -c "transparency" stderr.txt)" -eq 10 ] && [[ "$errors" == *"ten-pages.pdf: page 10: transparency"* ]] ||
    fail "-v: expected a warning for each of ten pages, got: $errors"

# An SVG image that lies in a file of its own is left out with a warning.
run "$corpus/external-image.svg" -o external.cgm
[ "$status" -eq 0 ] && [[ "$errors" == *"external images are left out"*"picture.png"* ]] ||
    fail "external image: exit $status, expected a warning in: $errors"

# The profiles' claims: one page named by its ICN is an S1000D file, and
# an ATA one passes its check; --icn names one metafile only.
icn=ICN-CGMT-A-000000-A-00001-00003-A-01-1
run "$corpus/three-pages.pdf" --page 2 --profile s1000d --icn "$icn" --date 20261226 -o "$icn.cgm"
[ "$status" -eq 0 ] || fail "--profile s1000d --icn: exit $status: $errors"
"$tool" check --profile s1000d "$icn.cgm" >check.txt 2>&1 || fail "check --profile s1000d: $(cat check.txt)"
"$tool" dump "$icn.cgm" >dump.txt 2>&1
grep -qxF "BEGMF \"$icn\";" dump.txt || fail "--icn is not BEGIN METAFILE: $(head -1 dump.txt)"
grep -qE '^MFDESC """ProfileId:S1000D"",.*""Source:cgmtarget [0-9.]+"",""Date:20261226""";$' dump.txt ||
    fail "--profile s1000d: $(grep MFDESC dump.txt)"
named=ICN-CGMT-A-000000-A-00001-00004-A-01-1
run "$corpus/dashes.pdf" --profile s1000d -o "$named.cgm"
"$tool" check --profile s1000d "$named.cgm" >check.txt 2>&1 ||
    fail "check --profile s1000d of a page named after its ICN: $(cat check.txt)"
run "$corpus/dashes.pdf" --profile ata -o ata.cgm
"$tool" check --profile ata ata.cgm >check.txt 2>&1 || fail "check --profile ata: $(cat check.txt)"
rm -rf icns
run "$corpus/three-pages.pdf" --profile s1000d --icn "$icn" --out-dir icns
[ "$status" -eq 2 ] && [ ! -e icns ] || fail "--icn of three pages: exit $status, expected 2, and nothing written"
[[ "$errors" == "cgmtarget convert: --icn names the one metafile it is the ICN of, but 3 pages were chosen; pick one with --page N" ]] ||
    fail "--icn of three pages: $errors"

# The WebCGM profile carries the documents' ids, links and layers: the files
# meet the profile, list the structures and render to SVG with their links.
run "$corpus/structures.svg" --profile webcgm -o structures-svg.cgm
[ "$status" -eq 0 ] || fail "structures.svg --profile webcgm: exit $status: $errors"
run "$corpus/structures.pdf" --profile webcgm -o structures-pdf.cgm
[ "$status" -eq 0 ] || fail "structures.pdf --profile webcgm: exit $status: $errors"
for metafile in structures-svg.cgm structures-pdf-1.cgm structures-pdf-2.cgm; do
    "$tool" check --profile webcgm "$metafile" >check.txt 2>&1 || fail "$metafile does not meet the profile: $(cat check.txt)"
    # The Date is the host's to give; nothing else is said.
    said=$(grep -v "has no Date item\|meets the webcgm profile" check.txt || true)
    [ -z "$said" ] || fail "$metafile: check says: $(cat check.txt)"
done
"$tool" objects structures-svg.cgm >objects.txt || fail "objects structures-svg.cgm failed"
for expected in '"id": "base", "type": "layer"' '"layername": "Base plate"' '"id": "link-1"' \
    '"screentip": "Open part 7"' '"uri": "https://example.org/parts#7", "title": "Part 7", "behaviour": "_blank"' \
    '"id": "_9lives"' '"id": "twin-2"' '"name": "Wheel"'; do
    grep -qF "$expected" objects.txt || fail "objects of structures.svg lack $expected"
done
"$tool" objects structures-pdf-1.cgm >objects.txt || fail "objects structures-pdf-1.cgm failed"
for expected in '"layername": "Pipes & valves"' '"uri": "https://example.org/walls"' \
    '"uri": "structures-pdf-2.cgm#pictid(structures-2)"'; do
    grep -qF "$expected" objects.txt || fail "objects of structures.pdf lack $expected"
done
"$tool" render structures-svg.cgm -o structures.svg >/dev/null 2>&1 || fail "render structures-svg.cgm failed"
grep -qF '<a xlink:href="https://example.org/parts#7"' structures.svg || fail "the SVG render lost the link"

# Usage: draw's messages, with convert's prefix.
run "$corpus/dashes.pdf" --profile fancy
[ "$status" -eq 2 ] || fail "--profile fancy: exit $status, expected 2"
for arguments in "-j 0" "-j two" "--profile fancy" "--no-such-option" "--source X" "--profile ata --date 20261232" \
    "--profile webcgm --icn ICN-A"; do
    # shellcheck disable=SC2086
    run "$corpus/dashes.pdf" $arguments
    converting=$(head -1 stderr.txt)
    # shellcheck disable=SC2086
    "$tool" draw scene.json $arguments 2>draw.txt >/dev/null
    drawing=$(head -1 draw.txt)
    [ "$status" -eq 2 ] && [[ "$converting" == "cgmtarget convert: "* ]] &&
        [ "${converting#cgmtarget convert: }" == "${drawing#cgmtarget draw: }" ] ||
        fail "$arguments: exit $status, \"$converting\" is not draw's \"$drawing\""
done
"$tool" convert 2>stderr.txt
status=$?
[ "$status" -eq 2 ] && grep -q "^cgmtarget convert: no document given" stderr.txt ||
    fail "no document: exit $status: $(cat stderr.txt)"
"$tool" convert --version | grep -q "AGPL-3.0" || fail "--version does not name the licence"

[ "$failures" -eq 0 ] || exit 1
echo "convert: all passed"
