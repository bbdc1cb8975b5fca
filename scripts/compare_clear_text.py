#!/usr/bin/env python3
"""Compares another reader's clear-text translation of a metafile with our
`cgmtarget dump --full` of it, element by element, on the values both print:
the points and other numbers of every primitive, the colours, and the
strings. Exits 1 and names the first differing element otherwise.

usage: compare_clear_text.py THEIRS.clt OURS.txt
"""
import re
import sys

# The elements compared, by our keyword; theirs where it differs.
COMPARED = {
    "POLYLINE", "DISJTLINE", "POLYMARKER", "TEXT", "APNDTEXT", "POLYGON",
    "RECT", "CIRCLE", "ARC3PT", "ARC3PTCLOSE", "ARCCTR", "ARCCTRCLOSE",
    "ELLIPSE", "ELLIPARC", "ELLIPARCCLOSE", "CELLARRAY", "LINECOLR",
    "MARKERCOLR", "TEXTCOLR", "FILLCOLR", "EDGECOLR", "BACKCOLR",
    "CHARHEIGHT", "CHARORI", "VDCEXT", "LINEWIDTH", "EDGEWIDTH",
    "MARKERSIZE",
}
THEIR_NAMES = {"LINE": "POLYLINE", "MARKER": "POLYMARKER"}
NUMBER = re.compile(rb"-?\d+(?:\.\d+)?")
CELL_PRECISION = 8  # after P, Q, R, nx, ny: printed as bits by one, as the largest value by the other


def statements(data, quote):
    """Splits clear text at the semicolons outside strings; yields
    (keyword, parameter text, strings)."""
    start, i, strings = 0, 0, []
    while i < len(data):
        c = data[i:i + 1]
        if c == quote:
            j, text = i + 1, bytearray()
            while j < len(data):
                if data[j:j + 1] == quote:
                    if data[j + 1:j + 2] == quote:
                        text += quote
                        j += 2
                        continue
                    break
                text += data[j:j + 1]
                j += 1
            strings.append(bytes(text))
            data = data[:i] + b" " * (j + 1 - i) + data[j + 1:]  # keep offsets, drop the string from the numbers
            i = j + 1
            continue
        if c == b";":
            words = data[start:i].split(None, 1)
            if words:
                yield words[0].decode("latin-1").upper(), (words[1] if len(words) > 1 else b""), strings
            start, strings = i + 1, []
        i += 1


def unescape(text):
    return re.sub(rb"\\x([0-9A-F]{2})|\\\\", lambda m: bytes([int(m.group(1), 16)]) if m.group(1) else b"\\", text)


def elements(data, quote, names, escaped):
    result = []
    for keyword, parameters, strings in statements(data, quote):
        keyword = names.get(keyword, keyword)
        if keyword not in COMPARED:
            continue
        numbers = [float(n) for n in NUMBER.findall(parameters)]
        if keyword == "CELLARRAY" and len(numbers) > CELL_PRECISION:
            del numbers[CELL_PRECISION]
        if escaped:
            strings = [unescape(s) for s in strings]
        result.append((keyword, numbers, strings))
    return result


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    theirs = elements(open(sys.argv[1], "rb").read(), b"'", THEIR_NAMES, False)
    ours = elements(open(sys.argv[2], "rb").read(), b'"', {}, True)
    for n, (a, b) in enumerate(zip(theirs, ours), 1):
        same_numbers = len(a[1]) == len(b[1]) and all(abs(x - y) < 1e-3 for x, y in zip(a[1], b[1]))
        if a[0] != b[0] or not same_numbers or a[2] != b[2]:
            print(f"element {n} of those compared differs:\n  theirs: {a[0]} {a[1][:12]} {a[2]}\n"
                  f"  ours:   {b[0]} {b[1][:12]} {b[2]}")
            return 1
    if len(theirs) != len(ours):
        print(f"{len(theirs)} elements compared in theirs, {len(ours)} in ours")
        return 1
    print(f"{len(ours)} elements agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
