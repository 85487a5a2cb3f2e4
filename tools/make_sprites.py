#!/usr/bin/env python3
"""Draws the interface's pictures: button backgrounds, icons, part and rim pictures, the bars.

  python3 tools/make_sprites.py [TEXTURE_DIR]   (default: assets/textures)

Each picture is a flat-design drawing of signed-distance shapes with one pixel of soft edge,
written as RGBA PNG (no picture larger than 256 pixels a side). The interface multiplies a
picture by its image's colour, and a button's picture by its state (lighter under the pointer,
darker when held, grey when off): buttons are drawn in their own colours, and the claim button in
a light gold that the reward panel's green or black tints. Buttons whose label the scenes set keep
their middle clear for the text; the glyphs sit at their left end. Rims follow the wheel designs
of tools/models/trucks.py (spoke style and count) in the finish the truck models give each rim. Needs numpy; the same files come out every time
(only arithmetic and square roots touch the pixel arrays).
"""
import json
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "models"))
from glb import png_bytes  # noqa: E402
from trucks import RIMS, TYRES  # noqa: E402

WHITE = (1.0, 1.0, 1.0)
INK = (0.07, 0.13, 0.22)          # dark glyphs and silhouettes
BLUE = (0.16, 0.42, 0.72)         # the interface's own button blue
GREEN = (0.15, 0.58, 0.30)
SLATE = (0.33, 0.38, 0.46)
TEAL = (0.10, 0.48, 0.55)
GOLD = (0.96, 0.74, 0.30)         # tinted green or black by the reward panel
RED = (0.82, 0.18, 0.16)
AMBER = (0.98, 0.70, 0.15)
HUD = (0.06, 0.08, 0.12)          # the round driving buttons' disc
CARD = (0.08, 0.10, 0.15)         # the panels' card
ORANGE = (0.93, 0.47, 0.13)       # the main menu's play button
SILVER = (0.78, 0.80, 0.83)
RUBBER = (0.10, 0.10, 0.11)
# The underglow colour of each neon slot (the bodykit shops' table).
NEON = [(1.0, 0.0, 0.0), (1.0, 235 / 255, 4 / 255), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0), (1.0, 0.0, 1.0)]


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


class Canvas:
    """Premultiplied RGBA in floats; shapes are signed distances in pixels (negative inside)."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = np.zeros((h, w, 4))
        ys, xs = np.mgrid[0:h, 0:w]
        self.x = xs + 0.5
        self.y = ys + 0.5

    # -- shapes, in pixels --
    def circle(self, cx, cy, r):
        return np.sqrt((self.x - cx) ** 2 + (self.y - cy) ** 2) - r

    def ellipse(self, cx, cy, rx, ry):
        # Close to a distance near the edge, which is all the soft edge needs.
        k = np.sqrt(((self.x - cx) / rx) ** 2 + ((self.y - cy) / ry) ** 2)
        return (k - 1) * min(rx, ry)

    def rrect(self, x0, y0, x1, y1, r):
        cx, cy, hw, hh = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2
        r = min(r, hw, hh)
        qx = np.abs(self.x - cx) - (hw - r)
        qy = np.abs(self.y - cy) - (hh - r)
        outside = np.sqrt(np.maximum(qx, 0) ** 2 + np.maximum(qy, 0) ** 2)
        return outside + np.minimum(np.maximum(qx, qy), 0) - r

    def segment(self, ax, ay, bx, by, r):
        dx, dy = bx - ax, by - ay
        length2 = dx * dx + dy * dy or 1e-9
        t = np.clip(((self.x - ax) * dx + (self.y - ay) * dy) / length2, 0, 1)
        return np.sqrt((self.x - ax - t * dx) ** 2 + (self.y - ay - t * dy) ** 2) - r

    def polygon(self, points):
        d = np.full((self.h, self.w), np.inf)
        inside = np.zeros((self.h, self.w), bool)
        n = len(points)
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            d = np.minimum(d, self.segment(ax, ay, bx, by, 0))
            crosses = ((ay > self.y) != (by > self.y)) & (self.x < (bx - ax) * (self.y - ay) / ((by - ay) or 1e-9) + ax)
            inside ^= crosses
        return np.where(inside, -d, d)

    # -- painting --
    def fill(self, sdf, colour, alpha=1.0):
        """Paints colour (an RGB triple or an h x w x 3 array) over the shape, with soft edges."""
        cover = (np.clip(0.5 - sdf, 0, 1) * alpha)[..., None]
        rgb = np.broadcast_to(np.asarray(colour, float), (self.h, self.w, 3))
        self.px[..., :3] = rgb * cover + self.px[..., :3] * (1 - cover)
        self.px[..., 3:] = cover + self.px[..., 3:] * (1 - cover)

    def vertical(self, top, bottom, y0=0.0, y1=None):
        """A top-to-bottom gradient as an h x w x 3 array."""
        y1 = self.h if y1 is None else y1
        t = np.clip((self.y - y0) / max(y1 - y0, 1e-9), 0, 1)[..., None]
        return np.asarray(top, float) * (1 - t) + np.asarray(bottom, float) * t

    def rgba(self):
        a = self.px[..., 3:]
        # Clear pixels take the picture's mean colour, so that filtering at the edges fades the
        # shape out instead of darkening it.
        mean = self.px[..., :3].sum(axis=(0, 1)) / max(a.sum(), 1e-9)
        rgb = np.where(a > 0, self.px[..., :3] / np.maximum(a, 1e-9), mean)
        out = np.concatenate([rgb, a], axis=2)
        return np.round(np.clip(out, 0, 1) * 255).astype(np.uint8)


def union(*sdfs):
    return np.minimum.reduce(sdfs)


def cut(a, b):
    return np.maximum(a, -b)


# ---- button backgrounds ----

def button(w, h, colour, radius=None):
    """The interface's one button: flat and rounded, a darker lip along the bottom, a thin edge."""
    c = Canvas(w, h)
    r = radius if radius is not None else min(w, h) * 0.26
    lip = max(4, round(h * 0.08))
    c.fill(c.rrect(1, 2, w - 1, h - 1, r), mix(colour, (0, 0, 0), 0.3))       # the lip
    c.fill(c.rrect(1, 1, w - 1, h - lip, r), colour)
    edge = np.abs(c.rrect(1, 1, w - 1, h - lip, r)) - 0.6
    c.fill(edge, mix(colour, WHITE, 0.25), 0.5)
    return c


def card(w, h, radius, alpha=0.86):
    """The interface's one panel: a dark card behind a panel's text, so nothing reads over the stage."""
    c = Canvas(w, h)
    c.fill(c.rrect(0.5, 0.5, w - 0.5, h - 0.5, radius), CARD, alpha)
    c.fill(np.abs(c.rrect(1, 1, w - 1, h - 1, radius - 0.5)) - 0.6, WHITE, 0.14)
    return c


def marker_bar(w, h):
    """The mark beside the chosen category or under the chosen slot."""
    c = Canvas(w, h)
    c.fill(c.rrect(0.5, 0.5, w - 0.5, h - 0.5, min(w, h) / 2), AMBER)
    return c


def panel(w, h, colour, alpha, radius):
    c = Canvas(w, h)
    c.fill(c.rrect(0.5, 0.5, w - 0.5, h - 0.5, radius), colour, alpha)
    c.fill(np.abs(c.rrect(1, 1, w - 1, h - 1, radius - 0.5)) - 0.6, WHITE, 0.18)
    return c


def disc(size, colour=HUD, alpha=0.62):
    """A round driving button: a translucent disc with a light rim."""
    c = Canvas(size, size)
    m = size / 2
    c.fill(c.circle(m, m, m - 1.5), colour, alpha)
    c.fill(np.abs(c.circle(m, m, m - 3)) - size * 0.018, WHITE, 0.85)
    return c


# ---- glyphs, in a box (x0, y0, side) ----

def arrow(c, x0, y0, s, direction, colour):
    """A straight arrow, pointing "left", "right" or "up"."""
    pts = [(0.18, 0.5), (0.52, 0.16), (0.52, 0.36), (0.84, 0.36), (0.84, 0.64), (0.52, 0.64), (0.52, 0.84)]
    if direction == "right":
        pts = [(1 - u, v) for u, v in pts]
    elif direction == "up":
        pts = [(v, u) for u, v in pts]
    c.fill(c.polygon([(x0 + u * s, y0 + v * s) for u, v in pts]), colour)


def check(c, x0, y0, s, colour, thick=0.1):
    r = s * thick
    c.fill(union(c.segment(x0 + s * 0.22, y0 + s * 0.52, x0 + s * 0.42, y0 + s * 0.72, r),
                 c.segment(x0 + s * 0.42, y0 + s * 0.72, x0 + s * 0.80, y0 + s * 0.30, r)), colour)


def plus(c, x0, y0, s, colour, vertical=True):
    r = s * 0.085
    bar = c.segment(x0 + s * 0.24, y0 + s * 0.5, x0 + s * 0.76, y0 + s * 0.5, r)
    if vertical:
        bar = union(bar, c.segment(x0 + s * 0.5, y0 + s * 0.24, x0 + s * 0.5, y0 + s * 0.76, r))
    c.fill(bar, colour)


def menu_bars(c, x0, y0, s, colour):
    r = s * 0.07
    c.fill(union(*[c.segment(x0 + s * 0.24, y0 + s * v, x0 + s * 0.76, y0 + s * v, r) for v in (0.3, 0.5, 0.7)]), colour)


def horn(c, x0, y0, s, colour):
    """A trumpet horn: a mouthpiece and a flaring bell, with sound waves."""
    c.fill(c.polygon([(x0 + s * 0.06, y0 + s * 0.4), (x0 + s * 0.26, y0 + s * 0.4), (x0 + s * 0.54, y0 + s * 0.14),
                      (x0 + s * 0.54, y0 + s * 0.86), (x0 + s * 0.26, y0 + s * 0.6), (x0 + s * 0.06, y0 + s * 0.6)]), colour)
    cx, cy = x0 + s * 0.54, y0 + s * 0.5
    ahead = c.polygon([(cx, cy), (cx + s, cy - s * 0.8), (cx + s, cy + s * 0.8)])
    for rr in (0.2, 0.36):
        c.fill(np.maximum(np.abs(c.circle(cx, cy, s * rr)) - s * 0.04, ahead), colour)


def lamp(c, x0, y0, s, colour):
    """A headlamp: a lens shaped like a D and three beams ahead of it."""
    body = c.ellipse(x0 + s * 0.42, y0 + s * 0.5, s * 0.22, s * 0.25)
    body = cut(body, c.rrect(x0, y0, x0 + s * 0.34, y0 + s, 0))
    c.fill(union(body, c.rrect(x0 + s * 0.28, y0 + s * 0.25, x0 + s * 0.36, y0 + s * 0.75, s * 0.02)), colour)
    for v in (0.32, 0.5, 0.68):
        c.fill(c.segment(x0 + s * 0.72, y0 + s * v, x0 + s * 0.88, y0 + s * (v + (v - 0.5) * 0.35), s * 0.04), colour)


def turn_over(c, x0, y0, s, colour):
    """Back on the wheels: three quarters of a circle ending in an arrow head."""
    cx, cy, r = x0 + s * 0.5, y0 + s * 0.52, s * 0.34
    steps = 24
    for i in range(steps):
        a, b = (math.radians(-60 + 270 * i / steps), math.radians(-60 + 270 * (i + 1) / steps))
        c.fill(c.segment(cx + r * math.cos(a), cy + r * math.sin(a), cx + r * math.cos(b), cy + r * math.sin(b), s * 0.055), colour)
    end = math.radians(-60)
    tip = (cx + r * math.cos(end), cy + r * math.sin(end))
    c.fill(c.polygon([(tip[0] - s * 0.16, tip[1] - s * 0.02), (tip[0] + s * 0.1, tip[1] - s * 0.12), (tip[0] + s * 0.04, tip[1] + s * 0.16)]), colour)


def eye(c, x0, y0, s, colour, background, slashed=True):
    """An eye (struck through: hide the controls)."""
    m = x0 + s / 2, y0 + s / 2
    lids = np.maximum(c.circle(m[0], m[1] + s * 0.28, s * 0.45), c.circle(m[0], m[1] - s * 0.28, s * 0.45))
    c.fill(lids, colour)
    c.fill(c.circle(m[0], m[1], s * 0.14), background)
    c.fill(c.circle(m[0], m[1], s * 0.07), colour)
    if slashed:
        c.fill(c.segment(x0 + s * 0.2, y0 + s * 0.8, x0 + s * 0.8, y0 + s * 0.2, s * 0.09), background)
        c.fill(c.segment(x0 + s * 0.2, y0 + s * 0.8, x0 + s * 0.8, y0 + s * 0.2, s * 0.045), colour)


def coin(c, x0, y0, s, colour, background):
    m = x0 + s / 2, y0 + s / 2
    c.fill(c.circle(*m, s * 0.34), colour)
    c.fill(np.abs(c.circle(*m, s * 0.25)) - s * 0.025, background)
    c.fill(c.rrect(m[0] - s * 0.04, m[1] - s * 0.14, m[0] + s * 0.04, m[1] + s * 0.14, s * 0.02), background)


def no_entry(c, x0, y0, s, colour):
    m = x0 + s / 2, y0 + s / 2
    c.fill(np.abs(c.circle(*m, s * 0.28)) - s * 0.06, colour)
    c.fill(c.segment(m[0] - s * 0.2, m[1] + s * 0.2, m[0] + s * 0.2, m[1] - s * 0.2, s * 0.06), colour)


def warning_sign(c, x0, y0, s, colour, mark):
    c.fill(c.polygon([(x0 + s * 0.5, y0 + s * 0.1), (x0 + s * 0.93, y0 + s * 0.88), (x0 + s * 0.07, y0 + s * 0.88)]) - s * 0.03, colour)
    exclamation(c, x0 + s * 0.1, y0 + s * 0.2, s * 0.8, mark)


def exclamation(c, x0, y0, s, colour):
    c.fill(c.segment(x0 + s * 0.5, y0 + s * 0.22, x0 + s * 0.5, y0 + s * 0.56, s * 0.08), colour)
    c.fill(c.circle(x0 + s * 0.5, y0 + s * 0.76, s * 0.08), colour)


def padlock(c, x0, y0, s, body, shackle):
    shank = np.abs(c.rrect(x0 + s * 0.3, y0 + s * 0.14, x0 + s * 0.7, y0 + s * 0.62, s * 0.2)) - s * 0.055
    c.fill(cut(shank, c.rrect(x0, y0 + s * 0.45, x0 + s, y0 + s, 0)), shackle)
    c.fill(c.rrect(x0 + s * 0.2, y0 + s * 0.44, x0 + s * 0.8, y0 + s * 0.88, s * 0.08), body)
    c.fill(union(c.circle(x0 + s * 0.5, y0 + s * 0.6, s * 0.07),
                 c.segment(x0 + s * 0.5, y0 + s * 0.6, x0 + s * 0.5, y0 + s * 0.76, s * 0.035)), shackle)


def gear(c, x0, y0, s, colour, background):
    m = x0 + s / 2, y0 + s / 2
    teeth = [c.segment(m[0] + s * 0.2 * math.cos(t), m[1] + s * 0.2 * math.sin(t), m[0] + s * 0.36 * math.cos(t),
                       m[1] + s * 0.36 * math.sin(t), s * 0.07) for t in (2 * math.pi * j / 8 for j in range(8))]
    c.fill(union(c.circle(*m, s * 0.27), *teeth), colour)
    c.fill(c.circle(*m, s * 0.11), background)


def star(c, x0, y0, s, colour):
    pts = []
    for j in range(10):
        t = -math.pi / 2 + math.pi * j / 5
        rr = s * (0.38 if j % 2 == 0 else 0.16)
        pts.append((x0 + s / 2 + rr * math.cos(t), y0 + s * 0.53 + rr * math.sin(t)))
    c.fill(c.polygon(pts), colour)


def info(c, x0, y0, s, colour, background):
    m = x0 + s / 2, y0 + s / 2
    c.fill(c.circle(*m, s * 0.34), colour)
    c.fill(c.circle(m[0], m[1] - s * 0.15, s * 0.05), background)
    c.fill(c.segment(m[0], m[1] - s * 0.03, m[0], m[1] + s * 0.18, s * 0.05), background)


def wrench(c, x0, y0, s, colour, background):
    c.fill(c.segment(x0 + s * 0.3, y0 + s * 0.7, x0 + s * 0.62, y0 + s * 0.38, s * 0.07), colour)
    c.fill(c.circle(x0 + s * 0.66, y0 + s * 0.34, s * 0.16), colour)
    c.fill(c.rrect(x0 + s * 0.62, y0 + s * 0.14, x0 + s * 0.74, y0 + s * 0.34, s * 0.02), background)
    c.fill(c.circle(x0 + s * 0.28, y0 + s * 0.72, s * 0.1), colour)


def play(c, x0, y0, s, colour):
    c.fill(c.polygon([(x0 + s * 0.3, y0 + s * 0.2), (x0 + s * 0.8, y0 + s * 0.5), (x0 + s * 0.3, y0 + s * 0.8)]) + s * 0.02, colour)


def truck_glyph(c, x0, y0, s, colour):
    truck_side(c, x0 + s * 0.05, y0 + s * 0.2, s * 0.9, s * 0.6, colour)


# ---- bodykit silhouettes, in a box (x0, y0, width, height) ----

def front_part(c, x0, y0, w, h, k, colour):
    """Front bumpers, seen from ahead: a bar, a bull bar, vents, spot lamps, a winch plate."""
    X = lambda u: x0 + u * w  # noqa: E731
    Y = lambda v: y0 + v * h  # noqa: E731
    if k == 0:
        c.fill(union(c.rrect(X(0.05), Y(0.40), X(0.95), Y(0.68), h * 0.05), c.rrect(X(0.1), Y(0.68), X(0.9), Y(0.78), h * 0.03)), colour)
    elif k == 1:
        r = h * 0.045
        bars = [c.segment(X(0.05), Y(v), X(0.95), Y(v), r) for v in (0.56, 0.76)]
        bars += [c.segment(X(u), Y(0.2), X(u), Y(0.8), r) for u in (0.3, 0.7)]
        bars.append(c.segment(X(0.3), Y(0.2), X(0.7), Y(0.2), r))
        c.fill(union(*bars), colour)
    elif k == 2:
        c.fill(union(c.rrect(X(0.05), Y(0.35), X(0.95), Y(0.72), h * 0.05),
                     c.polygon([(X(0.02), Y(0.72)), (X(0.98), Y(0.72)), (X(0.9), Y(0.82)), (X(0.1), Y(0.82))])), colour)
        for u in (0.22, 0.5, 0.78):
            c.fill(c.rrect(X(u - 0.09), Y(0.48), X(u + 0.09), Y(0.6), h * 0.03), (1, 1, 1), 0.35)
    elif k == 3:
        c.fill(c.rrect(X(0.05), Y(0.48), X(0.95), Y(0.74), h * 0.05), colour)
        for u in (0.28, 0.72):
            c.fill(c.circle(X(u), Y(0.34), h * 0.13), colour)
            c.fill(c.circle(X(u), Y(0.34), h * 0.07), (1, 1, 1), 0.45)
        for u in (0.14, 0.86):
            c.fill(c.rrect(X(u - 0.03), Y(0.74), X(u + 0.03), Y(0.86), h * 0.02), colour)
    else:
        c.fill(c.polygon([(X(0.02), Y(0.45)), (X(0.3), Y(0.32)), (X(0.7), Y(0.32)), (X(0.98), Y(0.45)),
                          (X(0.92), Y(0.8)), (X(0.08), Y(0.8))]), colour)
        c.fill(c.rrect(X(0.36), Y(0.42), X(0.64), Y(0.58), h * 0.06), (1, 1, 1), 0.35)


def rear_part(c, x0, y0, w, h, k, colour):
    """Rear bumpers, seen from behind: a step, tubes and a tow ball, a diffuser, reflectors, a plate."""
    X = lambda u: x0 + u * w  # noqa: E731
    Y = lambda v: y0 + v * h  # noqa: E731
    if k == 0:
        c.fill(union(c.rrect(X(0.05), Y(0.42), X(0.95), Y(0.7), h * 0.04), c.rrect(X(0.3), Y(0.34), X(0.7), Y(0.42), h * 0.02)), colour)
    elif k == 1:
        r = h * 0.05
        c.fill(union(c.segment(X(0.05), Y(0.55), X(0.95), Y(0.55), r), c.segment(X(0.14), Y(0.3), X(0.14), Y(0.55), r),
                     c.segment(X(0.86), Y(0.3), X(0.86), Y(0.55), r), c.rrect(X(0.46), Y(0.55), X(0.54), Y(0.72), h * 0.02),
                     c.circle(X(0.5), Y(0.76), h * 0.06)), colour)
    elif k == 2:
        c.fill(union(c.rrect(X(0.04), Y(0.3), X(0.96), Y(0.52), h * 0.04),
                     c.polygon([(X(0.1), Y(0.52)), (X(0.9), Y(0.52)), (X(0.8), Y(0.66)), (X(0.2), Y(0.66))])), colour)
        for u in np.linspace(0.2, 0.8, 6):
            c.fill(c.rrect(X(u - 0.012), Y(0.52), X(u + 0.012), Y(0.8), 0), colour)
    elif k == 3:
        c.fill(c.rrect(X(0.04), Y(0.32), X(0.96), Y(0.66), h * 0.05), colour)
        for u in (0.12, 0.88):
            c.fill(c.circle(X(u), Y(0.49), h * 0.07), (1, 0.35, 0.25), 0.9)
        for u in (0.4, 0.6):
            c.fill(c.rrect(X(u - 0.03), Y(0.66), X(u + 0.03), Y(0.82), h * 0.02), colour)
    else:
        c.fill(c.polygon([(X(0.02), Y(0.36)), (X(0.98), Y(0.36)), (X(0.9), Y(0.76)), (X(0.1), Y(0.76))]), colour)
        for u in (0.24, 0.76):
            c.fill(c.rrect(X(u - 0.08), Y(0.48), X(u + 0.08), Y(0.62), h * 0.04), (1, 1, 1), 0.35)


def skirt_part(c, x0, y0, w, h, k, colour):
    """Side skirts, seen from the side between two wheels."""
    X = lambda u: x0 + u * w  # noqa: E731
    Y = lambda v: y0 + v * h  # noqa: E731
    for u in (0.1, 0.9):  # the wheels it runs between, faint
        c.fill(np.abs(c.circle(X(u), Y(0.55), h * 0.22)) - h * 0.025, colour, 0.45)
    if k == 0:
        c.fill(c.rrect(X(0.22), Y(0.5), X(0.78), Y(0.66), h * 0.02), colour)
    elif k == 1:
        c.fill(c.segment(X(0.22), Y(0.66), X(0.78), Y(0.66), h * 0.045), colour)
        for u in (0.3, 0.5, 0.7):
            c.fill(c.rrect(X(u - 0.015), Y(0.5), X(u + 0.015), Y(0.66), 0), colour)
        c.fill(c.rrect(X(0.32), Y(0.56), X(0.68), Y(0.6), 0), colour)
    elif k == 2:
        c.fill(c.polygon([(X(0.22), Y(0.46)), (X(0.78), Y(0.52)), (X(0.78), Y(0.7)), (X(0.22), Y(0.7))]), colour)
        c.fill(c.polygon([(X(0.66), Y(0.58)), (X(0.76), Y(0.55)), (X(0.76), Y(0.64))]), (1, 1, 1), 0.4)
    elif k == 3:
        c.fill(c.rrect(X(0.2), Y(0.44), X(0.8), Y(0.7), h * 0.02), colour)
        for v in (0.5, 0.57, 0.64):
            c.fill(c.rrect(X(0.23), Y(v - 0.008), X(0.77), Y(v + 0.008), 0), (1, 1, 1), 0.35)
    else:
        c.fill(c.rrect(X(0.12), Y(0.64), X(0.88), Y(0.74), h * 0.02), colour)
        for u in np.linspace(0.2, 0.8, 5):
            c.fill(c.rrect(X(u - 0.02), Y(0.5), X(u + 0.02), Y(0.64), 0), colour)


def mirror_part(c, x0, y0, w, h, k, colour):
    """A mirror pair, seen from ahead beside a cab outline."""
    X = lambda u: x0 + u * w  # noqa: E731
    Y = lambda v: y0 + v * h  # noqa: E731
    c.fill(np.abs(c.rrect(X(0.3), Y(0.22), X(0.7), Y(0.86), h * 0.06)) - h * 0.02, colour, 0.45)
    for s in (-1, 1):
        u = lambda a: 0.5 + s * a  # noqa: E731
        lo, hi = sorted((u(0.2), u(0.3)))
        if k == 0:
            c.fill(c.rrect(X(lo), Y(0.4), X(hi), Y(0.44), 0), colour)
            a, b = sorted((u(0.3), u(0.36)))
            c.fill(c.rrect(X(a), Y(0.24), X(b), Y(0.62), h * 0.02), colour)
        elif k == 1:
            c.fill(c.rrect(X(lo), Y(0.44), X(hi), Y(0.48), 0), colour)
            c.fill(c.circle(X(u(0.36)), Y(0.46), h * 0.12), colour)
        elif k == 2:
            c.fill(c.polygon([(X(u(0.2)), Y(0.5)), (X(u(0.3)), Y(0.36)), (X(u(0.44)), Y(0.4)), (X(u(0.42)), Y(0.52)),
                              (X(u(0.28)), Y(0.56))]), colour)
        elif k == 3:
            for v in (0.32, 0.62):
                c.fill(c.rrect(X(min(u(0.2), u(0.38))), Y(v), X(max(u(0.2), u(0.38))), Y(v + 0.03), 0), colour)
            a, b = sorted((u(0.38), u(0.44)))
            c.fill(c.rrect(X(a), Y(0.24), X(b), Y(0.6), h * 0.02), colour)
            c.fill(c.circle(X(u(0.41)), Y(0.72), h * 0.07), colour)
        else:
            c.fill(c.segment(X(u(0.2)), Y(0.3), X(u(0.4)), Y(0.48), h * 0.025), colour)
            a, b = sorted((u(0.38), u(0.46)))
            c.fill(c.rrect(X(a), Y(0.42), X(b), Y(0.82), h * 0.02), colour)


def truck_side(c, x0, y0, w, h, colour):
    """A small truck seen from the side: the cab, the load bed and two wheels."""
    X = lambda u: x0 + u * w  # noqa: E731
    Y = lambda v: y0 + v * h  # noqa: E731
    c.fill(union(c.rrect(X(0.05), Y(0.3), X(0.66), Y(0.72), h * 0.03),
                 c.polygon([(X(0.68), Y(0.3)), (X(0.84), Y(0.3)), (X(0.95), Y(0.52)), (X(0.95), Y(0.72)), (X(0.68), Y(0.72))])), colour)
    for u in (0.22, 0.78):
        c.fill(c.circle(X(u), Y(0.76), h * 0.12), colour)


def neon_part(c, x0, y0, w, h, k, colour):
    glow = NEON[k]
    X = lambda u: x0 + u * w  # noqa: E731
    Y = lambda v: y0 + v * h  # noqa: E731
    for spread, alpha in ((0.3, 0.25), (0.2, 0.45), (0.1, 0.9)):
        c.fill(c.ellipse(X(0.5), Y(0.84), w * (0.28 + spread), h * (0.04 + spread * 0.3)), glow, alpha)
    truck_side(c, x0, y0 - h * 0.04, w, h, colour)


PARTS = {"depan": front_part, "belakang": rear_part, "skirt": skirt_part, "spion": mirror_part, "neon": neon_part}


def part_slot(kind, k):
    """A slot button of the bodykit shop: its part's silhouette."""
    w, h = 256, 198
    c = button(w, h, BLUE)
    PARTS[kind](c, w * 0.12, h * 0.08, w * 0.76, h * 0.84, k, INK)
    return c


def category(kind):
    """A category button: slate like the menu's, the category's part small at its left end."""
    w, h = 256, 56
    c = button(w, h, SLATE)
    PARTS[kind](c, w * 0.03, h * 0.26, h * 0.44 * 1.3, h * 0.44, 0 if kind != "neon" else 2, WHITE)
    return c


# ---- rims ----

def rim_finishes():
    """The colour of each design's rim on the trucks: the material the truck models give its rim."""
    assets = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
    with open(os.path.join(assets, "materials", "workshops.json")) as f:
        colours = {m["name"]: m["colour"] for m in json.load(f)["materials"]}
    with open(os.path.join(assets, "prefabs", "ModelT300.json")) as f:
        nodes = json.load(f)["nodes"]
    finishes = []
    for design in range(len(RIMS)):
        path = f"/ModelT300/Roda/DepanKiri/Velg{design}"
        material = next(n["components"]["MeshRenderer"]["material"] for n in nodes if n["path"] == path)
        hexa = colours[material]
        finishes.append(tuple(int(hexa[i:i + 2], 16) / 255 for i in (0, 2, 4)))
    return finishes


def rim(design, finish):
    """A wheel seen from outside: tyre, rim face in the design's style and finish, hub and nuts."""
    # Lit a little, as the stage light shows the model's rim; a black rim still reads on its barrel.
    metal = mix(finish, WHITE, 0.18)
    s = 256
    c = Canvas(s, s)
    m = s / 2
    style, count = RIMS[design]
    rim_r = {"low": 0.36, "road": 0.31, "terrain": 0.29, "mud": 0.27}[TYRES[design]]
    R = m - 4                                # the tyre's outer edge
    r = R * rim_r / 0.5                      # the rim, in proportion to the model's wheel (radius 0.5)
    tyre = c.circle(m, m, R)
    if TYRES[design] in ("terrain", "mud"):  # tread blocks notch the outline
        blocks = 20 if TYRES[design] == "terrain" else 14
        notches = [c.circle(m + R * math.cos(2 * math.pi * (j + 0.5) / blocks), m + R * math.sin(2 * math.pi * (j + 0.5) / blocks),
                            R * (0.07 if blocks == 20 else 0.1)) for j in range(blocks)]
        tyre = cut(tyre, union(*notches))
    c.fill(tyre, RUBBER)
    c.fill(np.abs(c.circle(m, m, (R + r) / 2)) - 1.0, (0.2, 0.2, 0.22))
    c.fill(c.circle(m, m, r), (0.05, 0.05, 0.06))            # the dark barrel behind the face
    c.fill(np.abs(c.circle(m, m, r - 3)) - 3.5, metal)     # the lip
    hub = r * (0.3 if style != "dish" else 0.45)

    def spoke(t, half_w, reach=None, start=hub * 0.8, colour=metal):
        reach = r - 4 - half_w if reach is None else reach  # the round end stays inside the lip
        c.fill(c.segment(m + start * math.cos(t), m + start * math.sin(t), m + reach * math.cos(t), m + reach * math.sin(t), half_w), colour)

    tau = 2 * math.pi
    if style == "spokes":
        for j in range(count):
            spoke(tau * j / count - math.pi / 2, r * 0.1)
    elif style == "twin":
        for j in range(count):
            for dt in (-0.12, 0.12):
                spoke(tau * j / count - math.pi / 2 + dt, r * 0.045)
    elif style == "star":
        for j in range(count):
            spoke(tau * j / count - math.pi / 2, r * 0.17)
            spoke(tau * (j + 0.5) / count - math.pi / 2, r * 0.06, reach=r * 0.6)
    elif style == "multi":
        for j in range(count):
            spoke(tau * j / count - math.pi / 2, r * 0.035)
    elif style == "mesh":
        # Two thin spokes crossed in depth at each place: from outside, one thin spoke.
        for j in range(count):
            spoke(tau * j / count - math.pi / 2, r * 0.04)
    elif style == "split":
        for j in range(count):
            t = tau * j / count - math.pi / 2
            spoke(t, r * 0.08, reach=r * 0.62)
            for dt in (-0.16, 0.16):
                c.fill(c.segment(m + r * 0.58 * math.cos(t), m + r * 0.58 * math.sin(t), m + (r - 4) * math.cos(t + dt),
                                 m + (r - 4) * math.sin(t + dt), r * 0.04), metal)
    else:
        # Solid faces: a steel disc with round holes, a deep dish with bolts, a bolted beadlock ring.
        face = metal
        c.fill(c.circle(m, m, r - 4), face)
        ring = {"steel": r * 0.62, "dish": r * 0.75, "beadlock": r - 8}[style]
        hole = {"steel": r * 0.13, "dish": r * 0.04, "beadlock": r * 0.035}[style]
        # Steel: holes through to the dark behind, as the model shows them.
        hole_colour = (0.04, 0.04, 0.045) if style == "steel" else (0.55, 0.56, 0.6)
        if style == "beadlock":
            c.fill(np.abs(c.circle(m, m, ring)) - r * 0.07, metal)
            hole_colour = (0.25, 0.26, 0.28)
        if style == "dish":
            c.fill(np.abs(c.circle(m, m, r * 0.6)) - 1.2, (0.6, 0.61, 0.65))
        for j in range(count):
            t = tau * j / count - math.pi / 2
            c.fill(c.circle(m + ring * math.cos(t), m + ring * math.sin(t), hole), hole_colour)
    c.fill(c.circle(m, m, hub), mix(metal, WHITE, 0.1))
    c.fill(np.abs(c.circle(m, m, hub)) - 1.0, (0.45, 0.46, 0.5))
    for j in range(5):                                     # wheel nuts
        t = tau * j / 5 - math.pi / 2
        c.fill(c.circle(m + hub * 0.6 * math.cos(t), m + hub * 0.6 * math.sin(t), hub * 0.12), (0.42, 0.43, 0.47))
    c.fill(c.circle(m, m, hub * 0.3), (0.5, 0.51, 0.55))
    return c


# ---- driving controls and gauges ----

def steering_wheel():
    s = 256
    c = Canvas(s, s)
    m = s / 2
    grip = (0.14, 0.15, 0.17)
    c.fill(np.abs(c.circle(m, m, m - 18)) - 14, grip)
    c.fill(np.abs(c.circle(m, m, m - 12)) - 2.5, (0.32, 0.33, 0.36), 0.8)   # a light edge on the rim
    for t in (math.pi, 0.0, math.pi / 2):                                    # left, right and down spokes
        c.fill(c.segment(m, m, m + (m - 22) * math.cos(t), m + (m - 22) * math.sin(t), 13), grip)
    c.fill(c.circle(m, m, 36), (0.2, 0.21, 0.24))
    c.fill(np.abs(c.circle(m, m, 36)) - 2, (0.4, 0.41, 0.45))
    c.fill(c.rrect(m - 14, m - 4, m + 14, m + 4, 4), (0.75, 0.76, 0.8))       # the horn badge
    c.fill(c.rrect(m - 6, 12, m + 6, 36, 3), (0.95, 0.6, 0.12))                # the straight-ahead mark
    return c


def pedal(w, h, ribs):
    c = Canvas(w, h)
    c.fill(c.rrect(w * 0.1, h * 0.04, w * 0.9, h * 0.96, w * 0.14), (0.2, 0.21, 0.23))
    c.fill(np.abs(c.rrect(w * 0.1, h * 0.04, w * 0.9, h * 0.96, w * 0.14)) - 1.5, (0.5, 0.51, 0.55))
    for i in range(ribs):
        v = h * (0.16 + 0.68 * (i + 0.5) / ribs)
        c.fill(c.segment(w * 0.24, v, w * 0.76, v, h * 0.022), (0.42, 0.43, 0.47))
    return c


def speedometer():
    s = 256
    c = Canvas(s, s)
    m = s / 2
    c.fill(c.circle(m, m, m - 2), (0.06, 0.07, 0.1), 0.88)
    c.fill(np.abs(c.circle(m, m, m - 5)) - 2.5, SILVER)
    # The needle sweeps 120 degrees either side of straight up, so the scale does too.
    start, sweep = math.radians(150), math.radians(240)
    steps = 40
    for i in range(steps + 1):
        t = start + sweep * i / steps
        major = i % 5 == 0
        outer, inner = m - 16, m - (38 if major else 28)
        colour = RED if i > steps * 0.8 else WHITE
        c.fill(c.segment(m + inner * math.cos(t), m + inner * math.sin(t), m + outer * math.cos(t), m + outer * math.sin(t),
                         2.6 if major else 1.3), colour)
    c.fill(c.circle(m, m, 12), (0.3, 0.31, 0.34))
    c.fill(c.circle(m, m, 5), (0.9, 0.3, 0.1))
    return c


def speedometer_needle():
    """The needle, drawn the size of the dial and pointing up from its centre, so it turns about it."""
    s = 256
    c = Canvas(s, s)
    m = s / 2
    c.fill(c.polygon([(m - 5, m + 14), (m - 1.5, 34), (m + 1.5, 34), (m + 5, m + 14)]) - 1.5, INK, 0.7)
    c.fill(c.polygon([(m - 4, m + 12), (m - 1, 36), (m + 1, 36), (m + 4, m + 12)]), (0.95, 0.28, 0.12))
    c.fill(c.circle(m, m, 9), (0.3, 0.31, 0.34))
    return c


def map_marker():
    """The active point on the minimap: a bright dot in a dark ring, seen over grass and road."""
    c = Canvas(64, 64)
    c.fill(c.circle(32, 32, 28), INK, 0.8)
    c.fill(c.circle(32, 32, 22), (1.0, 0.78, 0.2))
    c.fill(c.circle(32, 32, 9), (0.95, 0.3, 0.1))
    return c


def rain():
    """Drops on the windscreen: mostly clear, a scatter of drops with a bright edge and short runs."""
    w, h = 256, 144
    c = Canvas(w, h)
    rng = np.random.default_rng(20261224)
    drops = rng.random((70, 3))
    for u, v, size in drops:
        x, y, r = u * w, v * h, 1.2 + size * 3.2
        if size > 0.75:
            c.fill(c.segment(x, y, x, y + r * 3.5, r * 0.55), (0.75, 0.82, 0.9), 0.35)
        c.fill(c.circle(x, y, r), (0.7, 0.78, 0.86), 0.45)
        c.fill(c.circle(x - r * 0.3, y - r * 0.3, r * 0.35), WHITE, 0.6)
    return c


# ---- the list ----

def icon_button(w, h, colour, glyph):
    c = button(w, h, colour)
    s = min(w, h)
    glyph(c, (w - s) / 2, (h - s) / 2, s)
    return c


def labelled(w, h, colour, glyph=None):
    """A button the scenes label: its glyph, if any, at the left end, clear of the centred text."""
    c = button(w, h, colour)
    if glyph:
        s = h * 0.62
        glyph(c, h * 0.2, (h - s) / 2 - 1, s)
    return c


def badge(size, colour, glyph):
    c = Canvas(size, size)
    m = size / 2
    c.fill(c.circle(m, m, m - 1), mix(colour, (0, 0, 0), 0.3))
    c.fill(c.circle(m, m, m - 3), colour)
    glyph(c, 0, 0, size)
    return c


def tag(w, h, colour, glyph):
    """A slot marker of the bodykit shop: a pill as wide as the marker, its glyph in the middle."""
    c = Canvas(w, h)
    c.fill(c.rrect(0.5, 0.5, w - 0.5, h - 0.5, h / 2), mix(colour, (0, 0, 0), 0.3))
    c.fill(c.rrect(2, 2, w - 2, h - 2, h / 2 - 1.5), colour)
    glyph(c, (w - h) / 2, 0, h)
    return c


def hud(size, glyph):
    c = disc(size)
    s = size * 0.62
    glyph(c, (size - s) / 2, (size - s) / 2, s)
    return c


def loading_bar():
    w, h = 256, 16
    c = Canvas(w, h)
    c.fill(c.rrect(0.5, 0.5, w - 0.5, h - 0.5, 7.5), c.vertical((1.0, 0.86, 0.35), (0.93, 0.55, 0.1)))
    c.fill(c.rrect(4, 2.5, w - 4, 6.5, 2), WHITE, 0.3)
    return c


def overlay():
    c = Canvas(64, 64)
    c.fill(c.rrect(-8, -8, 72, 72, 0), c.vertical((0.05, 0.07, 0.11), (0.1, 0.14, 0.22)), 0.94)
    return c


def warning_panel():
    w, h = 256, 24
    c = Canvas(w, h)
    c.fill(c.rrect(0.5, 0.5, w - 0.5, h - 0.5, 6), c.vertical((0.9, 0.26, 0.2), (0.7, 0.12, 0.1)), 0.95)
    c.fill(np.abs(c.rrect(1, 1, w - 1, h - 1, 5.5)) - 0.5, (1, 0.75, 0.6), 0.5)
    for x0 in (4, w - 4 - 20):
        warning_sign(c, x0, 1, 21, AMBER, INK)
    return c


def sprites():
    """Every picture by its name, as a function drawing it."""
    out = {
        "tombol_beli": lambda: labelled(256, 73, GREEN, lambda c, x, y, s: coin(c, x, y, s, (1, 0.85, 0.3), GREEN)),
        "tombol_beli_lebar": lambda: labelled(256, 55, GREEN, lambda c, x, y, s: coin(c, x, y, s, (1, 0.85, 0.3), GREEN)),
        "tombol_pakai": lambda: labelled(256, 73, BLUE, lambda c, x, y, s: check(c, x, y, s, WHITE)),
        "tombol_kembali": lambda: labelled(256, 78, SLATE, lambda c, x, y, s: arrow(c, x, y, s, "left", WHITE)),
        "tombol_none": lambda: labelled(256, 78, SLATE, lambda c, x, y, s: no_entry(c, x, y, s, WHITE)),
        "tombol_klaim": lambda: labelled(256, 102, GOLD),
        "tombol_biru": lambda: labelled(256, 78, BLUE),
        "tombol_pilihan": lambda: labelled(256, 53, SLATE),
        "tombol_main": lambda: labelled(256, 75, ORANGE, lambda c, x, y, s: play(c, x, y, s, WHITE)),
        "tombol_truk": lambda: labelled(256, 64, BLUE, lambda c, x, y, s: truck_glyph(c, x, y, s, WHITE)),
        "tombol_toko": lambda: labelled(256, 64, BLUE, lambda c, x, y, s: coin(c, x, y, s, WHITE, BLUE)),
        "tombol_modif": lambda: labelled(256, 64, BLUE, lambda c, x, y, s: wrench(c, x, y, s, WHITE, BLUE)),
        "tombol_hadiah": lambda: labelled(256, 64, BLUE, lambda c, x, y, s: star(c, x, y, s, WHITE)),
        "tombol_setelan": lambda: labelled(256, 64, BLUE, lambda c, x, y, s: gear(c, x, y, s, WHITE, BLUE)),
        "tombol_info": lambda: labelled(256, 64, BLUE, lambda c, x, y, s: info(c, x, y, s, WHITE, BLUE)),
        "kartu": lambda: card(256, 137, 14),
        "kartu_baris": lambda: card(256, 64, 14),
        "tanda_kategori": lambda: marker_bar(16, 96),
        "tanda_slot": lambda: marker_bar(128, 12),
        "tombol_kiri": lambda: icon_button(128, 128, BLUE, lambda c, x, y, s: arrow(c, x, y, s, "left", WHITE)),
        "tombol_kanan": lambda: icon_button(128, 128, BLUE, lambda c, x, y, s: arrow(c, x, y, s, "right", WHITE)),
        "tombol_menu": lambda: icon_button(128, 94, SLATE, lambda c, x, y, s: menu_bars(c, x, y, s, WHITE)),
        "tombol_perbesar": lambda: icon_button(64, 64, BLUE, lambda c, x, y, s: plus(c, x, y, s, WHITE)),
        "tombol_perkecil": lambda: icon_button(64, 64, BLUE, lambda c, x, y, s: plus(c, x, y, s, WHITE, vertical=False)),
        "tombol_klakson": lambda: hud(128, lambda c, x, y, s: horn(c, x, y, s, WHITE)),
        "tombol_lampu": lambda: hud(128, lambda c, x, y, s: lamp(c, x, y, s, WHITE)),
        "tombol_sembunyi": lambda: hud(128, lambda c, x, y, s: eye(c, x, y, s, WHITE, HUD)),
        "tombol_balikkan": lambda: hud(128, lambda c, x, y, s: turn_over(c, x, y, s, WHITE)),
        "keypad_dasar": lambda: panel(256, 107, HUD, 0.5, 18),
        "setir": steering_wheel,
        "tanda_pilih": lambda: badge(64, WHITE, lambda c, x, y, s: check(c, x + s * 0.02, y, s, GREEN, thick=0.085)),
        "centang": lambda: tag(128, 45, GREEN, lambda c, x, y, s: check(c, x, y, s, WHITE, thick=0.09)),
        "gembok": lambda: tag(128, 45, SLATE, lambda c, x, y, s: padlock(c, x + s * 0.1, y + s * 0.06, s * 0.8, AMBER, (0.9, 0.9, 0.92))),
        "tanda_hadiah": lambda: badge(64, RED, lambda c, x, y, s: exclamation(c, x + s * 0.1, y + s * 0.08, s * 0.8, WHITE)),
        "warning_uang_kurang": warning_panel,
        "loading_bar": loading_bar,
        "loading_overlay": overlay,
        "hujan_kaca": rain,
        "pedal_gas": lambda: pedal(128, 256, 6),
        "pedal_rem": lambda: pedal(256, 192, 4),
        "panah_arah": lambda: arrow_up(),
        "speedometer": speedometer,
        "jarum_speedometer": speedometer_needle,
        "penanda_peta": map_marker,
    }
    for kind, category_name in (("depan", "kategori_depan"), ("belakang", "kategori_belakang"), ("skirt", "kategori_skirt"),
                                ("spion", "kategori_spion"), ("neon", "kategori_neon")):
        out[category_name] = lambda kind=kind: category(kind)
        for k in range(5):
            out[f"{kind}_{k}"] = lambda kind=kind, k=k: part_slot(kind, k)
    finishes = rim_finishes()
    for design in range(len(RIMS)):
        out[f"velg_{design}"] = lambda design=design: rim(design, finishes[design])
    return out


def arrow_up():
    """The way to go: a bright arrow with a dark outline, readable over the road and the sky."""
    c = Canvas(128, 128)
    pts = [(64, 8), (118, 66), (84, 66), (84, 120), (44, 120), (44, 66), (10, 66)]
    c.fill(c.polygon(pts) - 5, INK, 0.85)
    c.fill(c.polygon(pts), c.vertical((1.0, 0.86, 0.3), (0.96, 0.6, 0.1), 8, 120))
    return c


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "textures")
    os.makedirs(out, exist_ok=True)
    for name, draw in sorted(sprites().items()):
        picture = draw().rgba()
        assert max(picture.shape[:2]) <= 256, name
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(png_bytes(picture))


if __name__ == "__main__":
    main()
