#!/usr/bin/env bash
# Runs "cgmtarget convert" as a user would: the corpus converts and passes
# check; bad input gives a message naming the file (and page), exit code 1
# and no file; several pages give OUT-N.cgm.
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
expect_refused "$corpus/bad/empty-page.pdf" "page 1: the page is empty"
expect_refused "$corpus/dashes.pdf" "there is no page 5" --page 5

# Usage.
run "$corpus/dashes.pdf" --profile fancy
[ "$status" -eq 2 ] || fail "--profile fancy: exit $status, expected 2"
"$tool" convert --version | grep -q "AGPL-3.0" || fail "--version does not name the licence"

[ "$failures" -eq 0 ] || exit 1
echo "convert: all passed"
