"""The forest's trees: four kinds, each a trunk and a crown, as meshes for the trees near the
player and as the triangles that tools/make_tree_atlas.py draws into the far cards.

A kind is modelled in units of its card's half size: it stands on y = 0, reaches at most y = 2
and stays within 1 of its axis, as its card spans x = -1 to 1 and y = 0 to 2. The front end
scales a mesh by the tree's own half size and turns it about its axis. Every kind is one mesh of
one material whose picture is a strip of colour swatches, so a kind is one draw however many
trees stand near; a triangle's three corners sit in the middle of its swatch.

The atlas's rows are the kinds (from its bottom): pines, round leafy trees, coconut palms and
tall slim trees; its four columns are variants of a kind, drawn from the mesh scaled by VARIANTS
and turned by its yaw, and the front end gives a near tree of a column the same scale.
"""
import math

import numpy as np

from glb import Part

KINDS = ["Pinus", "Trembesi", "Kelapa", "Cemara"]
# Per atlas column: (width, height) factors and the yaw in degrees the card shows the tree from.
VARIANTS = [(1.0, 1.0, 0.0), (0.86, 0.92, 100.0), (0.94, 0.84, 200.0), (0.8, 0.96, 290.0)]
# A phone's budget for one near tree of a kind.
TREE_TRIANGLES = 600

# The swatches, left to right, RGB in 0..1.
PALETTE = [
    (0.36, 0.24, 0.15),  # 0 bark
    (0.27, 0.18, 0.11),  # 1 dark bark
    (0.52, 0.43, 0.32),  # 2 palm trunk
    (0.09, 0.27, 0.13),  # 3 needles, shade
    (0.13, 0.35, 0.16),  # 4 needles
    (0.18, 0.43, 0.20),  # 5 needles, sunlit tips
    (0.20, 0.42, 0.13),  # 6 leaves, shade
    (0.28, 0.52, 0.17),  # 7 leaves
    (0.38, 0.60, 0.21),  # 8 leaves, sunlit
    (0.27, 0.50, 0.16),  # 9 fronds
    (0.38, 0.58, 0.20),  # 10 fronds, light
    (0.42, 0.36, 0.15),  # 11 coconuts
    (0.12, 0.33, 0.15),  # 12 slim crown, shade
    (0.17, 0.41, 0.18),  # 13 slim crown
    (0.23, 0.48, 0.21),  # 14 slim crown, sunlit
    (0.30, 0.22, 0.14),  # 15 roots and stubs
]
SWATCH = 4  # pixels a swatch is wide


def palette_picture():
    strip = np.zeros((SWATCH, SWATCH * len(PALETTE), 3), np.uint8)
    for k, c in enumerate(PALETTE):
        strip[:, k * SWATCH:(k + 1) * SWATCH] = [round(255 * v) for v in c]
    return strip


def swatch_uv(k):
    # A swatch spans the picture's height, so v does not matter.
    return ((k + 0.5) / len(PALETTE), 0.5)


class Soup:
    """Flat-shaded triangles, each with a swatch; the normal of each faces away from the point
    its shape names as inside (or up, for a flat leaf)."""

    def __init__(self):
        self.tris = []  # (a, b, c, normal, swatch)

    def tri(self, a, b, c, swatch, inside=None, normal=None):
        a, b, c = (np.asarray(p, float) for p in (a, b, c))
        n = np.cross(b - a, c - a)
        length = np.linalg.norm(n)
        if length < 1e-9:
            return
        n /= length
        want = normal if normal is not None else (a + b + c) / 3 - np.asarray(inside, float)
        if np.dot(n, want) < 0:
            b, c, n = c, b, -n
        self.tris.append((a, b, c, n, swatch))

    def quad(self, a, b, c, d, swatch, inside=None, normal=None):
        self.tri(a, b, c, swatch, inside, normal)
        self.tri(a, c, d, swatch, inside, normal)

    def part(self):
        p = Part()
        for a, b, c, n, k in self.tris:
            uv = [swatch_uv(k)] * 3
            p.add([a, b, c], [n] * 3, uv, uv, [0, 1, 2])
        return p

    def triangles(self):
        return len(self.tris)


def ring(centre, radius, segments, y, turn=0.0, wobble=None):
    pts = []
    for i in range(segments):
        t = 2 * math.pi * (i + turn) / segments
        r = radius * (wobble[i] if wobble is not None else 1.0)
        pts.append(np.array([centre[0] + r * math.cos(t), y, centre[2] + r * math.sin(t)]))
    return pts


def tube(soup, points, radii, segments, swatch):
    """A trunk through `points` (bottom first), `radii` at each, capped at the top."""
    rings = []
    for k, (p, r) in enumerate(zip(points, radii)):
        p = np.asarray(p, float)
        rings.append([p + np.array([r * math.cos(2 * math.pi * i / segments), 0, r * math.sin(2 * math.pi * i / segments)])
                      for i in range(segments)])
    for k in range(len(rings) - 1):
        inside = (np.asarray(points[k], float) + np.asarray(points[k + 1], float)) / 2
        for i in range(segments):
            j = (i + 1) % segments
            soup.quad(rings[k][i], rings[k][j], rings[k + 1][j], rings[k + 1][i], swatch, inside)
    top = np.asarray(points[-1], float)
    for i in range(segments):
        soup.tri(top, rings[-1][i], rings[-1][(i + 1) % segments], swatch, normal=(0, 1, 0))


def cone(soup, y0, y1, radius, segments, swatches, rng, turn=0.0, droop=0.0):
    """A tier of a conifer: a skirt whose rim dips between its tips, closed underneath."""
    wobble = 1 + 0.12 * (rng.random(segments) - 0.5)
    rim = ring((0, 0, 0), radius, segments, y0, turn, wobble)
    for i in range(segments):
        rim[i][1] -= droop * (i % 2)
    tip = np.array([0.0, y1, 0.0])
    under = np.array([0.0, y0 + 0.12 * (y1 - y0), 0.0])
    inside = np.array([0.0, (y0 + y1) / 2 - 0.1 * (y1 - y0), 0.0])
    for i in range(segments):
        j = (i + 1) % segments
        # Sunlit to the south-east, shaded behind: the swatch by the face's heading.
        t = 2 * math.pi * (i + 0.5 + turn) / segments
        k = swatches[1] if math.cos(t - 0.6) > 0.3 else swatches[0] if math.cos(t - 0.6) < -0.5 else swatches[2]
        soup.tri(rim[i], rim[j], tip, k, inside)
        soup.tri(rim[i], rim[j], under, swatches[0], normal=(0, -1, 0))


def blob(soup, centre, radii, rings, segments, swatches, rng, rough=0.12):
    """A lumpy low-poly ball of leaves: lighter on top, darker underneath."""
    c = np.asarray(centre, float)
    rx, ry, rz = radii
    grid = []
    for i in range(rings + 1):
        phi = math.pi * i / rings
        row = []
        for j in range(segments):
            t = 2 * math.pi * (j + 0.5 * (i % 2)) / segments
            bump = 1 + rough * (rng.random() - 0.5) * (0 < i < rings)
            row.append(c + np.array([rx * math.sin(phi) * math.cos(t), ry * math.cos(phi), rz * math.sin(phi) * math.sin(t)]) * bump)
        grid.append(row)
    for i in range(rings):
        k = swatches[2] if i < rings / 3 else swatches[1] if i < 2 * rings / 3 else swatches[0]
        for j in range(segments):
            jj = (j + 1) % segments
            a, b, cc, d = grid[i][j], grid[i][jj], grid[i + 1][jj], grid[i + 1][j]
            if i == 0:
                soup.tri(a, cc, d, k, c)
            elif i == rings - 1:
                soup.tri(a, b, d, k, c)
            else:
                soup.quad(a, b, cc, d, k, c)


def pine(rng):
    s = Soup()
    tube(s, [(0, 0, 0), (0, 1.0, 0), (0, 1.9, 0)], [0.07, 0.05, 0.025], 6, 0)
    tiers = [(0.30, 0.98, 0.80), (0.62, 1.28, 0.66), (0.92, 1.56, 0.52), (1.20, 1.80, 0.38), (1.48, 1.99, 0.24)]
    for k, (y0, y1, r) in enumerate(tiers):
        cone(s, y0, y1, r, 10, (3, 5, 4), rng, turn=0.37 * k, droop=0.06)
    return s


def leafy(rng):
    s = Soup()
    tube(s, [(0, 0, 0), (0.02, 0.5, 0), (0, 0.85, 0.02)], [0.10, 0.075, 0.06], 6, 1)
    # Two boughs out of the fork into the crown.
    for a, lean in ((0.4, 0.42), (2.6, 0.36), (4.4, 0.3)):
        tip = (lean * math.cos(a), 1.18, lean * math.sin(a))
        tube(s, [(0, 0.8, 0), tip], [0.05, 0.03], 5, 1)
    lobes = [((0, 1.42, 0), (0.62, 0.40, 0.62)), ((0.42, 1.24, 0.16), (0.42, 0.32, 0.40)),
             ((-0.40, 1.22, -0.12), (0.44, 0.33, 0.42)), ((0.06, 1.26, -0.44), (0.40, 0.30, 0.36)),
             ((-0.1, 1.7, 0.1), (0.40, 0.28, 0.40))]
    for centre, radii in lobes:
        blob(s, centre, radii, 4, 8, (6, 7, 8), rng)
    return s


def palm(rng):
    s = Soup()
    lean = 0.12
    pts, radii = [], []
    for k in range(6):
        t = k / 5
        pts.append((lean * t * t, 1.62 * t, 0.05 * t))
        radii.append(0.06 - 0.02 * t)
    tube(s, pts, radii, 6, 2)
    top = np.array(pts[-1], float)
    for k in range(3):   # the coconuts under the crown
        a = 2 * math.pi * k / 3
        blob(s, top + np.array([0.07 * math.cos(a), -0.06, 0.07 * math.sin(a)]), (0.055, 0.06, 0.055), 2, 5, (11, 11, 11), rng, 0)
    for k in range(11):
        a = 2 * math.pi * (k + 0.3 * rng.random()) / 11
        length = 0.7 + 0.1 * rng.random()
        d = np.array([math.cos(a), 0, math.sin(a)])
        side = np.array([-math.sin(a), 0, math.cos(a)])
        # A frond rises from the crown, arcs out and droops, folded along its rib.
        prev = None
        for j in range(5):
            t = j / 4
            rib = top + d * length * t + np.array([0, 0.22 * t - 0.55 * t * t, 0])
            w = 0.2 * math.sin(math.pi * min(1.0, t * 1.15 + 0.08))
            left, right = rib + side * w + np.array([0, -0.05 * w, 0]), rib - side * w + np.array([0, -0.05 * w, 0])
            if prev is not None:
                pr, pl, pri = prev
                sw = 10 if j % 2 else 9
                s.quad(pr, rib, left, pl, sw, normal=(0, 1, 0))
                s.quad(pr, pri, right, rib, sw, normal=(0, 1, 0))
            prev = (rib, left, right)
    return s


def slim(rng):
    s = Soup()
    tube(s, [(0, 0, 0), (0, 0.6, 0)], [0.06, 0.045], 6, 0)
    for centre, radii in (((0, 0.78, 0), (0.36, 0.36, 0.36)), ((0, 1.18, 0), (0.30, 0.42, 0.30)),
                          ((0, 1.62, 0), (0.20, 0.36, 0.20))):
        blob(s, centre, radii, 5, 8, (12, 13, 14), rng, rough=0.16)
    return s


def kinds():
    """The four kinds in the atlas's row order, made the same every time."""
    rng = np.random.default_rng(24)
    return [(name, make(rng)) for name, make in zip(KINDS, (pine, leafy, palm, slim))]


def make(glb):
    """The near trees' meshes, one top-level node per kind, into `glb`; their triangle counts."""
    material = glb.material("Pohon", texture=palette_picture())
    counts = {}
    for name, soup in kinds():
        if soup.triangles() > TREE_TRIANGLES:
            raise SystemExit(f"{name}: {soup.triangles()} triangles, over the budget of {TREE_TRIANGLES}")
        corners = np.array([p for tri in soup.tris for p in tri[:3]])
        if np.hypot(corners[:, 0], corners[:, 2]).max() > 1 or corners[:, 1].max() > 2 or corners[:, 1].min() < 0:
            raise SystemExit(f"{name}: reaches out of its card, which every turn of it must fit")
        counts[name] = soup.triangles()
        glb.node(name, glb.mesh(name, {material: soup.part()}))
    return counts
