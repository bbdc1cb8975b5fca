#!/usr/bin/env python3
"""Probe metafiles for LibreOffice's CGM importer, one construct each.

usage: probes.py OUT_DIR [--run]

Writes every probe into OUT_DIR; with --run, converts them all with
`soffice --headless --convert-to pdf` (a fresh HOME, one process) and prints
for each whether LibreOffice opened it. Each probe is the smallest picture
that opens (`plain`) plus one construct; the expected outcome is the one
measured with LibreOffice 7.4.7 (see README.md).
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile


def element(cls, eid, params=b""):
    n = len(params)
    if n < 31:
        out = struct.pack(">H", cls << 12 | eid << 5 | n) + params
        return out + (b"\0" if n & 1 else b"")
    out = struct.pack(">H", cls << 12 | eid << 5 | 31)
    while True:
        part, params = params[:32766], params[32766:]
        out += struct.pack(">H", len(part) | (0x8000 if params else 0)) + part
        if not params:
            return out + (b"\0" if len(part) & 1 else b"")


def words(*values):
    return struct.pack(">%dh" % len(values), *values)


def short(s):
    return bytes([len(s)]) + s


def long_form(s):
    return b"\xff" + struct.pack(">H", len(s)) + s


def points(*xy):
    return b"".join(words(x, y) for x, y in xy)


DIRECT = element(2, 2, words(1))
WHITE = element(2, 7, b"\xff\xff\xff")
BLACK_TEXT = element(5, 14, b"\0\0\0")
RECT = element(4, 11, words(100, 100, 500, 400))


def picture(descriptor=b"", picture_descriptor=b"", body=RECT):
    return (element(0, 1, short(b"probe")) + element(1, 1, words(1)) + descriptor + element(0, 3, short(b"p")) +
            element(2, 6, words(0, 0, 800, 600)) + picture_descriptor + element(0, 4) + body + element(0, 5) +
            element(0, 2))


def text(string, final=1, x=100, y=300):
    return element(4, 4, words(x, y, final) + string)


def orientation(up_x, up_y, base_x, base_y):
    return element(5, 16, words(up_x, up_y, base_x, base_y))


def polyline(n):  # n points: a zigzag in a corner, then a hook across the picture
    zigzag = [(50 + k % 2 * 10, 50 + k % 3 * 10) for k in range(n - 3)]
    return element(4, 1, points(*zigzag, (50, 550), (750, 550), (750, 300)))


def cell_array(mode_body):
    head = words(100, 500, 700, 100, 700, 500, 2, 2, 8, 1)
    return element(4, 9, head + mode_body)


def alignment(horizontal, vertical):
    return element(5, 18, words(horizontal, vertical) + bytes(8))


def aligned_texts():
    body = BLACK_TEXT + element(5, 15, words(32))
    for k, (h, v, name) in enumerate([(1, 4, b"LEFT BASE"), (2, 3, b"CTR HALF"), (3, 4, b"RIGHT BASE"),
                                      (3, 3, b"RIGHT HALF"), (1, 1, b"LEFT TOP"), (2, 5, b"CTR BOTTOM")]):
        x, y = 400, 540 - k * 90
        body += element(4, 1, points((x - 10, y), (x + 10, y))) + element(4, 1, points((x, y - 10), (x, y + 10)))
        body += alignment(h, v) + text(short(name), 1, x, y)
    return body


# name: (metafile bytes, what LibreOffice 7.4 does with it)
PROBES = {
    "plain": (picture(), "opens"),
    "max-colour-index-127": (picture(element(1, 9, b"\x7f")), "opens"),
    "max-colour-index-128": (picture(element(1, 9, b"\x80")), "refused"),
    "max-colour-index-255": (picture(element(1, 9, b"\xff")), "refused"),
    "max-colour-index-255-in-16-bits": (picture(element(1, 8, words(16)) + element(1, 9, words(255))), "opens"),
    "metafile-name-254": (picture().replace(short(b"probe"), short(b"M" * 254), 1), "opens"),
    "text-short-127": (picture(body=RECT + text(short(b"x" * 127))), "opens"),
    "text-short-128": (picture(body=RECT + text(short(b"x" * 128))), "refused"),
    "text-long-form-10": (picture(body=RECT + text(long_form(b"x" * 10))), "refused"),
    "text-latin-1": (picture(body=RECT + text(short(b"\xa3220k Gr\xfc\xdfe"))), "opens"),
    "append-text": (picture(body=RECT + text(short(b"abc"), 0) + element(4, 6, words(1) + short(b"def"))),
                    "refused"),
    "text-turned-90": (picture(body=orientation(-1000, 0, 0, 1000) + text(short(b"up"))), "refused"),
    "text-turned-1": (picture(body=orientation(-17, 1000, 1000, 17) + text(short(b"up"))), "refused"),
    "text-sheared": (picture(body=orientation(200, 1000, 1000, 0) + text(short(b"up"))), "opens"),
    "text-upside-down": (picture(body=orientation(0, -1000, 1000, 0) + text(short(b"up"))), "opens"),
    "text-alignments": (picture(picture_descriptor=DIRECT + WHITE, body=aligned_texts()),
                        "opens; horizontal alignment ignored, only BASE placed"),
    "polyline-8191": (picture(picture_descriptor=DIRECT + WHITE, body=polyline(8191)), "opens, drawn"),
    "polyline-8192-partitioned": (picture(picture_descriptor=DIRECT + WHITE, body=polyline(8192)),
                                  "opens, not drawn"),
    "polyline-16550-scattered": (picture(body=element(4, 1, points(*[(k * 13 % 800, k * 29 % 600)
                                                                      for k in range(16550)]))),
                                 "refused (16700 points of the same kind open)"),
    "cell-array-indexed": (picture(body=cell_array(bytes([2, 3, 4, 1]))), "opens, drawn"),
    "cell-array-direct": (picture(picture_descriptor=DIRECT + WHITE,
                                  body=cell_array(bytes([255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0]))),
                          "opens, not drawn"),
    "page-crop": (picture(body=element(4, 1, points((0, 0), (800, 0), (800, 600), (0, 600), (0, 0),
                                                                 (800, 600)))),
                               "opens; the page crops the picture"),
}


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    files = []
    for name, (data, _) in PROBES.items():
        files.append(os.path.join(out, name + ".cgm"))
        with open(files[-1], "wb") as f:
            f.write(data)
    if "--run" not in sys.argv:
        return
    home, pdfs = tempfile.mkdtemp(), tempfile.mkdtemp()
    subprocess.run(["soffice", "--headless", "--convert-to", "pdf", "--outdir", pdfs] + files,
                   env=dict(os.environ, HOME=home), capture_output=True)
    for name, (_, expected) in PROBES.items():
        opened = os.path.exists(os.path.join(pdfs, name + ".pdf"))
        print("%-34s %-8s (7.4: %s)" % (name, "opens" if opened else "refused", expected))
    print("PDFs in", pdfs)
    shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
