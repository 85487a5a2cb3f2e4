#!/usr/bin/env python3
"""Draws the game's icon, a loaded timber truck on an amber badge, in the desktop's icon sizes.

  /usr/bin/python3 tools/make_icon.py [ICON_DIR]   (default: assets/icons)

Writes muatan_<N>.png for N in 16, 32, 48, 64, 128, 256 and 512: RGBA, drawn with the sprite
tool's signed-distance canvas (one pixel of soft edge at every size), so that the small sizes stay
sharp and the large ones smooth. The window shows muatan_64.png; the install puts each size into
the hicolor icon theme. Needs numpy; the same files come out every time.
"""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "models"))
from glb import png_bytes  # noqa: E402
from make_sprites import Canvas, mix, union  # noqa: E402

SIZES = (16, 32, 48, 64, 128, 256, 512)
BADGE = (0.98, 0.70, 0.16)
BODY = (0.78, 0.16, 0.16)
GLASS = (0.62, 0.79, 0.89)
TIMBER = (0.55, 0.36, 0.22)
LOG_END = (0.85, 0.66, 0.42)
TYRE = (0.12, 0.12, 0.14)
HUB = (0.78, 0.80, 0.83)


def icon(size):
    """The icon at `size` pixels a side; the drawing is laid out in units of the side."""
    c = Canvas(size, size)
    s = float(size)
    U = lambda u: u * s  # noqa: E731
    badge = c.rrect(0, 0, s, s, U(0.18))
    c.fill(badge, c.vertical(mix(BADGE, (1, 1, 1), 0.25), mix(BADGE, (0, 0, 0), 0.12)))
    # The load: two rows of logs with their cut ends facing the viewer's left.
    for top in (0.355, 0.415):
        c.fill(c.rrect(U(0.12), U(top), U(0.62), U(top + 0.065), U(0.03)), TIMBER)
        if size >= 48:
            for end in (0.152, 0.218):
                c.fill(c.circle(U(end) - U(0.006), U(top + 0.0325), U(0.026)), LOG_END)
    c.fill(c.rrect(U(0.12), U(0.48), U(0.66), U(0.66), U(0.015)), BODY)  # the bed
    cab = c.polygon([(U(0.66), U(0.38)), (U(0.83), U(0.38)), (U(0.88), U(0.47)), (U(0.88), U(0.66)), (U(0.66), U(0.66))])
    c.fill(cab, BODY)
    c.fill(c.polygon([(U(0.71), U(0.43)), (U(0.80), U(0.43)), (U(0.84), U(0.53)), (U(0.71), U(0.53))]), GLASS)
    wheels = [c.circle(U(x), U(0.70), U(0.08)) for x in (0.26, 0.54, 0.78)]
    c.fill(union(*wheels), TYRE)
    if size >= 32:
        for x in (0.26, 0.54, 0.78):
            c.fill(c.circle(U(x), U(0.70), U(0.032)), HUB)
    return c


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "assets", "icons")
    os.makedirs(out, exist_ok=True)
    for size in SIZES:
        with open(os.path.join(out, f"muatan_{size}.png"), "wb") as f:
            f.write(png_bytes(icon(size).rgba()))


if __name__ == "__main__":
    main()
