#!/usr/bin/env python3
"""Draws the PNG images of the example scenes, with nothing but the standard
library: photo.png, a 24-bit landscape, and stamp.png, a 4-bit palette image
with transparent corners. Run it from any folder; it writes beside itself.

    python3 examples/make_images.py
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(name, width, height, bit_depth, colour_type, rows, palette=None, alpha=None):
    header = struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in rows)
    parts = [b"\x89PNG\r\n\x1a\n", chunk(b"IHDR", header)]
    if palette:
        parts.append(chunk(b"PLTE", bytes(c for entry in palette for c in entry)))
    if alpha:
        parts.append(chunk(b"tRNS", bytes(alpha)))
    parts += [chunk(b"IDAT", zlib.compress(raw, 9)), chunk(b"IEND", b"")]
    with open(os.path.join(HERE, name), "wb") as out:
        out.write(b"".join(parts))


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def landscape_pixel(x, y, width, height, noise):
    """Sky, sun, two ranges of hills and a lake that mirrors the sky."""
    horizon = height * 0.62
    if y > horizon:  # the lake: the sky upside down, darker, with ripples
        mirrored = 2 * horizon - y + 2 * math.sin(x / 3.0 + y)
        r, g, b = landscape_pixel(x, min(horizon, max(0, mirrored)), width, height, noise)
        return mix((r, g, b), (20, 50, 90), 0.45)
    far = horizon - 18 - 10 * math.sin(x / 23.0) - 6 * math.sin(x / 7.0 + 1)
    near = horizon - 6 - 9 * math.sin(x / 31.0 + 2) - 3 * math.sin(x / 5.0)
    if y > near:
        return mix((40, 95, 40), (20, 60, 25), (y - near) / max(1, horizon - near) + noise)
    if y > far:
        return mix((90, 110, 140), (60, 85, 110), (y - far) / 30 + noise)
    sun = math.hypot(x - width * 0.72, y - height * 0.22)
    if sun < 11:
        return (255, 240, 190)
    sky = mix((70, 120, 200), (250, 190, 140), y / horizon)
    return mix(sky, (255, 230, 170), max(0.0, 1 - sun / 40) * 0.6)


def photo():
    width, height = 192, 128
    seed = 12345
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            noise = ((seed >> 16) % 100) / 2000.0
            row += bytes(max(0, min(255, c)) for c in landscape_pixel(x, y, width, height, noise))
        rows.append(bytes(row))
    write_png("photo.png", width, height, 8, 2, rows)


def stamp():
    """A 16 x 16 round stamp in four colours; index 0 is transparent."""
    palette = [(255, 255, 255), (180, 30, 40), (250, 220, 60), (40, 40, 40)]
    alpha = [0, 255, 255, 255]
    rows = []
    for y in range(16):
        row = bytearray()
        for x in range(0, 16, 2):
            pair = []
            for cx in (x, x + 1):
                d = math.hypot(cx - 7.5, y - 7.5)
                pair.append(0 if d > 7.5 else 3 if d > 6.4 else 2 if abs(cx - 7.5) + abs(y - 7.5) < 4.5 else 1)
            row.append(pair[0] << 4 | pair[1])
        rows.append(bytes(row))
    write_png("stamp.png", 16, 16, 4, 3, rows, palette, alpha)


if __name__ == "__main__":
    photo()
    stamp()
