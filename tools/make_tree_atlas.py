#!/usr/bin/env python3
"""Draws the forest's tree atlas: 4 x 4 cells of tree pictures on a transparent ground.

Usage: tools/make_tree_atlas.py [OUTPUT]   (default: assets/textures/tree_atlas.png)

Rows from the bottom of the picture: pines, round leafy trees, coconut palms, tall slim trees and
bushes. Each cell's trunk stands on the cell's lower edge, where the quad rests on the ground; the
front end flips the picture's rows on upload so that texture v = 0 is the picture's bottom. Only
the standard library is used, and the same picture comes out every time.
"""

import math
import os
import random
import struct
import sys
import zlib

SIZE = 512  # 128 pixels a tree: its trunk and crown still read on a card 10 m away
CELLS = 4
CELL = SIZE // CELLS
SAMPLES = 3  # per axis, for smooth edges


def clamp(x, lo=0.0, hi=1.0):
    return lo if x < lo else hi if x > hi else x


def shade(colour, factor):
    return tuple(clamp(c * factor) for c in colour)


def leaves(x, y):
    """Clumps of leaves lit and shadowed across a crown, so it reads as foliage, not a flat shape."""
    return 0.86 + 0.14 * math.sin(x * 97 + y * 61) * math.sin(y * 83 - x * 29) + 0.06 * math.sin(x * 31 + y * 23)


# Each tree is a function (x, y) -> (r, g, b) or None, over its cell with x in [0, 1] from the
# left and y in [0, 1] from the bottom.

def trunk(x, y, width, top, colour=(0.36, 0.24, 0.14)):
    if abs(x - 0.5) <= width / 2 and y <= top:
        return shade(colour, 0.85 + 0.3 * (0.5 - x) / max(width, 1e-6))
    return None


def pine(rng):
    green = (0.10 + 0.08 * rng.random(), 0.30 + 0.12 * rng.random(), 0.14 + 0.06 * rng.random())
    tiers = rng.choice([3, 4, 5])
    base, top, half = 0.12, 0.95 - 0.1 * rng.random(), 0.30 + 0.12 * rng.random()

    def draw(x, y):
        step = (top - base) / (tiers + 1)
        for t in range(tiers):
            y0 = base + t * step
            y1 = y0 + step * 2.2
            if y0 <= y <= y1:
                w = half * (1 - t / (tiers + 0.5)) * (y1 - y) / (y1 - y0)
                if abs(x - 0.5) <= w:
                    light = 0.75 + 0.45 * (0.5 - (x - 0.5) / max(w, 1e-6) * 0.5) * (y - y0) / (y1 - y0) + 0.1
                    return shade(green, light * leaves(x, y))
        return trunk(x, y, 0.07, base + 0.05)
    return draw


def leafy(rng):
    green = (0.18 + 0.12 * rng.random(), 0.40 + 0.15 * rng.random(), 0.12 + 0.08 * rng.random())
    blobs = []
    cy = 0.58 + 0.08 * rng.random()
    for _ in range(7):
        blobs.append((0.5 + (rng.random() - 0.5) * 0.42, cy + (rng.random() - 0.5) * 0.30, 0.16 + 0.08 * rng.random()))

    def draw(x, y):
        best = None
        for bx, by, r in blobs:
            d = math.hypot(x - bx, y - by)
            if d <= r:
                # lit from the upper left
                light = 0.7 + 0.5 * clamp(((bx - x) * 0.7 + (y - by)) / r * 0.5 + 0.5)
                if best is None or by < best[0]:
                    best = (by, shade(green, light * leaves(x, y)))
        if best:
            return best[1]
        return trunk(x, y, 0.09, cy)
    return draw


def palm(rng):
    green = (0.22 + 0.10 * rng.random(), 0.45 + 0.12 * rng.random(), 0.15)
    lean = (rng.random() - 0.5) * 0.25
    top_y = 0.72 + 0.1 * rng.random()
    fronds = [(a, 0.30 + 0.08 * rng.random()) for a in
              (math.radians(d + rng.uniform(-10, 10)) for d in (10, 40, 75, 105, 140, 170, 200, 340))]

    def draw(x, y):
        top_x = 0.5 + lean
        for angle, length in fronds:
            dx, dy = math.cos(angle), math.sin(angle) * 0.55 - 0.15
            px, py = x - top_x, y - top_y
            t = (px * dx + py * dy) / (dx * dx + dy * dy)
            if 0 <= t <= length / math.hypot(dx, dy):
                # a frond droops as it goes out
                cx, cy = dx * t, dy * t - 0.6 * t * t
                width = 0.05 * (1 - t * math.hypot(dx, dy) / length) + 0.008
                if math.hypot(px - cx, py - cy) <= width:
                    return shade(green, 0.8 + 0.3 * (py - cy) / width)
        if y <= top_y:
            cx = 0.5 + lean * (y / top_y) ** 2
            if abs(x - cx) <= 0.035:
                ring = 0.85 + 0.15 * math.sin(y * 90)
                return shade((0.50, 0.40, 0.28), ring)
        return None
    return draw


def slim(rng):
    green = (0.12 + 0.10 * rng.random(), 0.36 + 0.15 * rng.random(), 0.10 + 0.10 * rng.random())
    bush = rng.random() < 0.5
    cy, ry, rx = (0.35, 0.30, 0.42) if bush else (0.58, 0.38, 0.16 + 0.06 * rng.random())

    def draw(x, y):
        e = ((x - 0.5) / rx) ** 2 + ((y - cy) / ry) ** 2
        if e <= 1 and y >= 0.02:
            light = 0.75 + 0.4 * clamp((0.5 - x) / rx * 0.5 + (y - cy) / ry * 0.5 + 0.5)
            speck = 0.92 + 0.08 * math.sin(x * 83 + y * 57) * math.sin(y * 71)
            return shade(green, light * speck)
        return None if bush else trunk(x, y, 0.06, cy)
    return draw


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets",
                                                             "textures", "tree_atlas.png")
    rng = random.Random(20240611)
    kinds = [pine, leafy, palm, slim]
    trees = [[kinds[row](rng) for _ in range(CELLS)] for row in range(CELLS)]
    pixels = bytearray(SIZE * SIZE * 4)
    for py in range(SIZE):
        row_from_bottom = (SIZE - 1 - py) // CELL
        for px in range(SIZE):
            col = px // CELL
            draw = trees[row_from_bottom][col]
            r = g = b = a = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    # cell coordinates, with a pixel of margin so no cell bleeds into the next
                    lx = ((px % CELL) + (sx + 0.5) / SAMPLES - 1) / (CELL - 2)
                    ly = ((CELL - 1 - (py % CELL)) + (sy + 0.5) / SAMPLES - 1) / (CELL - 2)
                    c = draw(lx, ly) if 0 <= lx <= 1 and 0 <= ly <= 1 else None
                    if c:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            i = (py * SIZE + px) * 4
            if a > 0:
                pixels[i:i + 4] = bytes([round(255 * r / a), round(255 * g / a), round(255 * b / a),
                                         round(255 * a / SAMPLES ** 2)])
    write_png(out, SIZE, SIZE, pixels)


def write_png(path, width, height, rgba):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    rows = b"".join(b"\x00" + bytes(rgba[y * width * 4:(y + 1) * width * 4]) for y in range(height))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
