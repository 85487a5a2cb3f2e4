#!/usr/bin/env python3
"""Draws the forest's tree atlas: 4 x 4 cells of far cards on a transparent ground, each drawn
from the near tree's own mesh (tools/models/trees.py), so a tree keeps its shape as it goes from
mesh to card.

Usage: /usr/bin/python3 tools/make_tree_atlas.py [FOLDER]   (writes FOLDER/tree_atlas.png, by default
into assets/textures; needs numpy)

Rows from the bottom of the picture are the kinds: pines, round leafy trees, coconut palms and
tall slim trees; columns are a kind's variants (trees.VARIANTS: its width, height and the side it
is seen from). Each cell's trunk stands on the cell's lower edge, where the quad rests on the
ground; the front end flips the picture's rows on upload so that texture v = 0 is the picture's
bottom. The cards are lit as the forest's shader lights the near meshes, from the upper left in
front, and the same picture comes out every time.
"""

import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "models"))
import glb  # noqa: E402
import trees  # noqa: E402

SIZE = 512  # 128 pixels a tree: its trunk and crown still read on a card 10 m away
CELLS = 4
CELL = SIZE // CELLS
SAMPLES = 3  # per axis, for smooth edges
# Toward the light, in the card's frame (x to the right, y up, z toward the viewer).
LIGHT = np.array([-0.45, 0.75, 0.5]) / np.linalg.norm([-0.45, 0.75, 0.5])


def shade(normal):
    """The light a face takes: as forest_scatter_mesh.frag gives a near tree's face."""
    return 0.62 + 0.48 * max(float(np.dot(normal, LIGHT)), 0.0)


def draw_cell(soup, variant):
    """One card, `CELL - 2` pixels a side and SAMPLES times finer: RGB and coverage."""
    width, height, yaw = variant
    side = (CELL - 2) * SAMPLES
    colour = np.zeros((side, side, 3))
    depth = np.full((side, side), -np.inf)
    a = math.radians(yaw)
    turn = np.array([[math.cos(a), 0, math.sin(a)], [0, 1, 0], [-math.sin(a), 0, math.cos(a)]])
    scale = np.array([width, height, width])
    ys, xs = np.mgrid[0:side, 0:side]
    # Pixel centres in the card's frame: x from -1 to 1, y from 2 at the top row to 0.
    px = (xs + 0.5) / side * 2 - 1
    py = 2 - (ys + 0.5) / side * 2
    for p0, p1, p2, n, swatch in soup.tris:
        tri = np.array([turn @ (p * scale) for p in (p0, p1, p2)])
        normal = turn @ (n / scale)
        normal /= np.linalg.norm(normal)
        if normal[2] < 0:  # the back of a thin leaf shows as its front does
            normal = -normal
        lo, hi = tri[:, :2].min(axis=0), tri[:, :2].max(axis=0)
        c0 = max(int(math.floor((lo[0] + 1) / 2 * side)), 0)
        c1 = min(int(math.ceil((hi[0] + 1) / 2 * side)), side)
        r0 = max(int(math.floor((2 - hi[1]) / 2 * side)), 0)
        r1 = min(int(math.ceil((2 - lo[1]) / 2 * side)), side)
        if c0 >= c1 or r0 >= r1:
            continue
        x, y = px[r0:r1, c0:c1], py[r0:r1, c0:c1]
        (x0, y0, z0), (x1, y1, z1), (x2, y2, z2) = tri
        area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0)
        if abs(area) < 1e-12:
            continue
        w1 = ((x - x0) * (y2 - y0) - (x2 - x0) * (y - y0)) / area
        w2 = ((x1 - x0) * (y - y0) - (x - x0) * (y1 - y0)) / area
        w0 = 1 - w1 - w2
        inside = (w0 >= 0) & (w1 >= 0) & (w2 >= 0)
        z = w0 * z0 + w1 * z1 + w2 * z2
        nearer = inside & (z > depth[r0:r1, c0:c1])
        depth[r0:r1, c0:c1][nearer] = z[nearer]
        colour[r0:r1, c0:c1][nearer] = np.array(trees.PALETTE[swatch]) * shade(normal)
    covered = np.isfinite(depth)
    # Average the samples of each pixel: colour over the covered ones, coverage as alpha.
    shape = (CELL - 2, SAMPLES, CELL - 2, SAMPLES)
    hits = covered.reshape(shape).sum(axis=(1, 3))
    rgb = (colour * covered[..., None]).reshape(shape + (3,)).sum(axis=(1, 3)) / np.maximum(hits, 1)[..., None]
    return np.clip(rgb, 0, 1), hits / SAMPLES ** 2


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets", "textures")
    out = os.path.join(folder, "tree_atlas.png")
    atlas = np.zeros((SIZE, SIZE, 4), np.uint8)
    for row, (_, soup) in enumerate(trees.kinds()):
        for col, variant in enumerate(trees.VARIANTS):
            rgb, alpha = draw_cell(soup, variant)
            # Row 0 is the picture's bottom; a pixel of margin keeps each cell from bleeding.
            top = SIZE - (row + 1) * CELL + 1
            left = col * CELL + 1
            cell = atlas[top:top + CELL - 2, left:left + CELL - 2]
            cell[..., :3] = np.round(rgb * 255).astype(np.uint8)
            cell[..., 3] = np.round(alpha * 255).astype(np.uint8)
    atlas[atlas[..., 3] == 0] = 0
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with open(out, "wb") as f:
        f.write(glb.png_bytes(atlas))


if __name__ == "__main__":
    main()
