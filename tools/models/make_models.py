#!/usr/bin/python3
"""Makes the game's models, their pictures and the prefabs that place them, from parameters.

  /usr/bin/python3 tools/models/make_models.py [ASSET_DIR]

Writes assets/models/*.glb (the forest's near trees in pohon.glb), assets/prefabs/Tempat*.json and the meshes of assets/prefabs/Model*.json. Needs numpy (python3-numpy).
Reads the mission points from the map scenes and the ground from assets/meshes/, so roads
follow the ground and pass through every point; the points themselves are never moved.
Running it again gives byte-identical files.
"""
import json
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import shapes  # noqa: E402
import trees  # noqa: E402
import trucks  # noqa: E402
from glb import Glb, Part  # noqa: E402

ASSETS = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
ROAD_WIDTH = 8.0
ROAD_LIFT = 0.06
# Each road's verge: a shoulder of packed gravel this wide beyond either edge, tucked a little under
# the road and lying between it and the grass, so the three never share a depth.
VERGE_M = 1.5
VERGE_TUCK_M = 0.15
VERGE_LIFT = 0.03
# The road's picture holds the asphalt on its left half and the verge's gravel on its right.
ASPHALT_U, VERGE_U = (0.0, 0.5), (0.52, 0.98)
# The fence round each map's edge: a post every this many metres, and the wall behind it this high.
EDGE_POST_M = 10.0
EDGE_WALL_M = 2.2
# The terrain maps' fence stands this far inside the terrain's edge; the towns' ground is this wide.
EDGE_INSET_M = 15.0
TOWN_GROUND_M = 1200.0
# A phone's budget: a building at most this many triangles.
BUILDING_TRIANGLES = 2000


# ---- pictures ----

def noise(rng, size, scale):
    return rng.normal(0, scale, (size, size, 1))


def picture(base, rng, size, grain):
    img = np.ones((size, size, 3)) * np.array(base, float) + noise(rng, size, grain)
    return np.clip(img, 0, 255).astype(np.uint8)


def asphalt_and_verge():
    """The road's one picture: the asphalt beside the verge's gravel, so a road and its verges
    draw together."""
    return np.concatenate([asphalt(), verge()], axis=1)


def verge():
    """Packed gravel and dirt: brown-grey with lighter stones and darker pits."""
    rng = np.random.default_rng(22)
    img = picture((132, 116, 94), rng, 256, 12).astype(float)
    stones = rng.random((256, 256)) < 0.05
    img[stones] += 34
    pits = rng.random((256, 256)) < 0.04
    img[pits] -= 30
    return np.clip(img, 0, 255).astype(np.uint8)


def asphalt():
    rng = np.random.default_rng(11)
    img = picture((70, 72, 76), rng, 256, 9).astype(float)
    u = (np.arange(256) + 0.5) / 256
    v = u[:, None]
    edge = ((u > 0.04) & (u < 0.07)) | ((u > 0.93) & (u < 0.96))
    img[:, edge] = (225, 225, 220)
    dash = (np.abs(u - 0.5) < 0.015)[None, :] & (v < 0.5)
    img[np.broadcast_to(dash, (256, 256))] = (235, 190, 40)
    return img.astype(np.uint8)


def bark():
    rng = np.random.default_rng(12)
    img = picture((96, 66, 44), rng, 128, 10).astype(float)
    stripes = 18 * np.sin(np.arange(128) * 0.9 + rng.normal(0, 0.6, 128))
    img += stripes[None, :, None]
    return np.clip(img, 0, 255).astype(np.uint8)


def sawn_wood():
    rng = np.random.default_rng(13)
    img = picture((212, 176, 128), rng, 128, 5).astype(float)
    grain = 14 * np.sin(np.arange(128)[:, None] * 0.35 + 3 * np.sin(np.arange(128)[None, :] * 0.05))
    img += grain[..., None]
    return np.clip(img, 0, 255).astype(np.uint8)


def end_grain():
    """A log's cut end: growth rings about the heart, the bark's dark edge round it."""
    rng = np.random.default_rng(19)
    c = (np.arange(128) + 0.5) / 64 - 1
    r = np.hypot(c[None, :], c[:, None])
    img = np.ones((128, 128, 3)) * np.array((204, 164, 110), float) + noise(rng, 128, 4)
    img -= (22 * (0.5 + 0.5 * np.sin(r * 44)))[..., None]
    img[r > 0.9] = (88, 60, 40)
    return np.clip(img, 0, 255).astype(np.uint8)


def wall(base, window):
    """A wall of 2 x 2 windows per repeat (one repeat is 6 m of wall)."""
    rng = np.random.default_rng(14 + sum(base))
    img = picture(base, rng, 256, 4).astype(float)
    for wx in (0, 128):
        for wy in (0, 128):
            img[wy + 40:wy + 100, wx + 34:wx + 94] = window
            img[wy + 68:wy + 72, wx + 34:wx + 94] = (60, 60, 60)
            img[wy + 40:wy + 100, wx + 62:wx + 66] = (60, 60, 60)
    return np.clip(img, 0, 255).astype(np.uint8)


def roof():
    rng = np.random.default_rng(15)
    img = picture((150, 62, 48), rng, 128, 6).astype(float)
    img += (20 * np.sin(np.arange(128) * 2 * math.pi / 16))[None, :, None]
    return np.clip(img, 0, 255).astype(np.uint8)


def planks():
    """Upright boards of weathered timber, a dark gap between each, their grain along them."""
    rng = np.random.default_rng(20)
    img = picture((168, 134, 96), rng, 128, 5).astype(float)
    for k in range(8):
        img[:, k * 16:(k + 1) * 16] *= 0.88 + 0.24 * rng.random()
        img[:, k * 16:k * 16 + 2] = (58, 44, 32)
    img += (8 * np.sin(np.arange(128)[None, :] * 1.3 + 2 * np.sin(np.arange(128)[:, None] * 0.07)))[..., None]
    return np.clip(img, 0, 255).astype(np.uint8)


def corrugated():
    """Zinc sheets: ribs across the picture, rust showing in streaks."""
    rng = np.random.default_rng(21)
    img = picture((150, 156, 160), rng, 128, 4).astype(float)
    img += (26 * np.sin(np.arange(128) * 2 * math.pi / 8))[None, :, None]
    rust = rng.random(128) < 0.12
    img[:, rust] = img[:, rust] * 0.7 + np.array((140, 80, 40)) * 0.3
    return np.clip(img, 0, 255).astype(np.uint8)


def gravel():
    return picture((128, 118, 102), np.random.default_rng(16), 128, 18)


def leaves():
    return picture((58, 112, 50), np.random.default_rng(17), 64, 22)


def crate():
    rng = np.random.default_rng(18)
    img = picture((180, 140, 90), rng, 128, 6).astype(float)
    for k in range(0, 128, 32):
        img[k:k + 3, :] = (110, 80, 50)
    img[:, 0:4] = img[:, 124:128] = (110, 80, 50)
    return np.clip(img, 0, 255).astype(np.uint8)


class Looks:
    """The materials of one file, each made on first use."""

    def __init__(self, glb):
        self.glb = glb

    def __getattr__(self, name):
        made = {
            "Aspal": lambda: self.glb.material("Aspal", texture=asphalt_and_verge()),
            "Kulit": lambda: self.glb.material("KulitKayu", texture=bark()),
            "Potong": lambda: self.glb.material("KayuPotong", texture=sawn_wood()),
            "UjungKayu": lambda: self.glb.material("UjungKayu", colour=(0.78, 0.62, 0.42, 1)),
            "Serat": lambda: self.glb.material("SeratKayu", texture=end_grain()),
            "Tali": lambda: self.glb.material("TaliPengikat", colour=(0.95, 0.55, 0.08, 1), rough=0.8),
            "Peti": lambda: self.glb.material("PetiKayu", texture=crate()),
            "Apel": lambda: self.glb.material("Apel", colour=(0.78, 0.1, 0.08, 1), rough=0.5),
            "Daun": lambda: self.glb.material("Daun", texture=leaves()),
            "Batang": lambda: self.glb.material("Batang", colour=(0.36, 0.25, 0.16, 1)),
            "Kerikil": lambda: self.glb.material("Kerikil", texture=gravel()),
            "Atap": lambda: self.glb.material("Atap", texture=roof()),
            "DindingPabrik": lambda: self.glb.material("DindingPabrik", texture=wall((170, 176, 182), (90, 120, 140))),
            "DindingBata": lambda: self.glb.material("DindingBata", texture=wall((168, 92, 70), (70, 100, 130))),
            "DindingKrem": lambda: self.glb.material("DindingKrem", texture=wall((226, 212, 180), (80, 110, 140))),
            "DindingKaca": lambda: self.glb.material("DindingKaca", texture=wall((120, 136, 150), (40, 70, 100))),
            "Logam": lambda: self.glb.material("Logam", colour=(0.42, 0.44, 0.47, 1), rough=0.4),
            "Beton": lambda: self.glb.material("Beton", colour=(0.62, 0.62, 0.6, 1)),
            "Pagar": lambda: self.glb.material("Pagar", colour=(0.55, 0.42, 0.28, 1)),
            "Ungu": lambda: self.glb.material("GerbangUngu", colour=(0.6, 0.35, 0.7, 1)),
            "Papan": lambda: self.glb.material("Papan", texture=planks()),
            "Seng": lambda: self.glb.material("Seng", texture=corrugated(), rough=0.5),
            "Kusen": lambda: self.glb.material("Kusen", colour=(0.30, 0.21, 0.13, 1)),
        }
        if name not in made:
            raise AttributeError(name)
        return made[name]()


def parts_of(materials):
    """{material index: Part}, in the order given."""
    return {m: Part() for m in materials}


# ---- cargo, sized to the bed: 2.2 m wide, 5.5 m long, from the bed floor at y = -0.5 ----

CARGO_WIDTH, CARGO_LENGTH, CARGO_FLOOR = 2.2, 5.5, -0.5


def ball(part, centre, radius, rings=4, segments=6, upper=False):
    """A low sphere, or its upper half: an apple's round."""
    pos, nrm, uv, idx = [], [], [], []
    for i in range(rings + 1):
        phi = (math.pi / 2 if upper else math.pi) * i / rings
        for j in range(segments + 1):
            t = 2 * math.pi * j / segments
            n = (math.sin(phi) * math.cos(t), math.cos(phi), math.sin(phi) * math.sin(t))
            pos.append(tuple(centre[k] + radius * n[k] * (0.9 if k == 1 else 1.0) for k in range(3)))
            nrm.append(n)
            uv.append((j / segments, i / rings))
    for i in range(rings):
        for j in range(segments):
            a, b = i * (segments + 1) + j, (i + 1) * (segments + 1) + j
            idx += [a, b, b + 1, a, b + 1, a + 1]
    trucks.add_faced(part, pos, nrm, uv, idx)


def strap(part, x_half, y_top, z, y_floor=CARGO_FLOOR, width=0.06):
    """A strap over the load at z: across its top and down both sides to the bed's floor."""
    shapes.box(part, (0, y_top + 0.01, z), (2 * x_half + 0.04, 0.02, width))
    for s in (-1, 1):
        shapes.box(part, (s * (x_half + 0.01), (y_top + y_floor) / 2, z), (0.02, y_top - y_floor, width))


def cargo():
    g = Glb()
    look = Looks(g)
    root = g.node("Muatan")
    rng = np.random.default_rng(31)
    # Logs: three below, two on top, of uneven girth and length, bark round them and the rings
    # showing at their cut ends; strapped down at three places.
    p = parts_of([look.Kulit, look.Serat, look.Tali])
    for row, xs in enumerate(([-0.72, 0, 0.72], [-0.36, 0.36])):
        for k, x in enumerate(xs):
            r = 0.34 - 0.04 * rng.random()
            y = CARGO_FLOOR + 0.34 + row * 0.34 * 1.7 - (0.34 - r) * (1 - row)
            length = CARGO_LENGTH - 0.1 - 0.3 * rng.random()
            zc = 0.1 * (rng.random() - 0.5)
            # A slight taper from butt to top, bark-rough in its facets.
            trucks.lathe(p[look.Kulit], [(-length / 2, r), (0, r * 0.96), (length / 2, r * 0.9)], 12, centre=(zc, 0, 0))
            for arr in p[look.Kulit].pos[-2:]:
                arr[:] = arr[:, [1, 2, 0]] + np.array([x, y, 0], np.float32)
            for arr in p[look.Kulit].nrm[-2:]:
                arr[:] = arr[:, [1, 2, 0]]
            for s, rr in ((-1, r), (1, r * 0.9)):
                shapes.cylinder(p[look.Serat], (x, y, zc + s * (length / 2 - 0.01)), "z", rr * 1.0, 0.03, segments=12, caps=True)
    for z in (-1.9, 0, 1.9):
        strap(p[look.Tali], 1.08, CARGO_FLOOR + 0.34 * 1.7 + 0.68, z)
    g.node("Kayu", g.mesh("Kayu", p), parent=root)
    # Sawn beams: three layers of four with bevelled arrises, their end grain showing, on thin
    # spacer sticks, strapped.
    p = parts_of([look.Potong, look.UjungKayu, look.Tali])
    for layer in range(3):
        y = CARGO_FLOOR + 0.15 + layer * 0.32
        for k in range(4):
            length = CARGO_LENGTH - 0.1 - 0.2 * ((k + layer) % 3)
            trucks.bevel_box(p[look.Potong], (-0.8 + k * 0.533, y, 0), (0.5, 0.28, length), 0.02)
        for z in (-2.2, -0.7, 0.7, 2.2):
            shapes.box(p[look.UjungKayu], (0, y + 0.15, z), (CARGO_WIDTH - 0.1, 0.04, 0.06))
    for z in (-1.8, 0, 1.8):
        strap(p[look.Tali], CARGO_WIDTH / 2 - 0.04, CARGO_FLOOR + 0.94, z)
    g.node("Balok", g.mesh("Balok", p), parent=root)
    # Apple crates: two rows of five, two high, slatted (their picture), the top layer open and
    # heaped with apples (their upper halves: the rest lies in the crate); strapped over both rows.
    p = parts_of([look.Peti, look.Apel, look.Tali])
    for layer in range(2):
        for row in range(2):
            for k in range(5):
                cx, cy, cz = -0.55 + row * 1.1, CARGO_FLOOR + 0.25 + layer * 0.5, -2.2 + k * 1.1
                shapes.box(p[look.Peti], (cx, cy, cz), (1.0, 0.48, 1.0), skip=("+y",) if layer == 1 else ())
    for row in range(2):
        for k in range(5):
            cx, cz = -0.55 + row * 1.1, -2.2 + k * 1.1
            for a in range(3):
                for b in range(2):
                    jitter = rng.random(3) - 0.5
                    ax, az = cx - 0.3 + a * 0.3 + 0.03 * jitter[0], cz - 0.2 + b * 0.4 + 0.04 * jitter[1]
                    ball(p[look.Apel], (ax, CARGO_FLOOR + 0.86 + 0.03 * jitter[2], az), 0.15, rings=2, segments=6, upper=True)
    for z in (-1.65, 1.65):
        strap(p[look.Tali], CARGO_WIDTH / 2 - 0.03, CARGO_FLOOR + 1.0, z)
    g.node("Apel", g.mesh("Apel", p), parent=root)
    g.write(os.path.join(ASSETS, "models", "muatan.glb"))


# ---- markers: a glowing ring on the ground and a floating arrow, per kind of point ----

MARKERS = {"Misi": (1.0, 0.84, 0.31), "Pabrik": (0.31, 0.76, 0.97), "Pindah": (0.73, 0.41, 0.78)}


def markers():
    g = Glb()
    # An arrow outline, tip up, counter-clockwise from the foot of its shaft.
    arrow = [(0.0, 0.0), (0.5, 0.0), (0.5, 1.4), (1.2, 1.4), (0.0, 2.8), (-1.2, 1.4), (-0.5, 1.4), (-0.5, 0.0)]
    for kind, colour in MARKERS.items():
        m = g.material("Penanda" + kind, colour=colour + (1,), emission=colour)
        p = {m: Part()}
        shapes.ring(p[m], (0, 0.05, 0), 3.3, 4.0, segments=40)
        g.node("Cincin" + kind, g.mesh("Cincin" + kind, p))
        p = {m: Part()}
        # Points down at the ring: the outline turned over (and reversed, to stay counter-clockwise).
        flipped = [(x, 2.8 - y) for x, y in arrow][::-1]
        shapes.extrude(p[m], flipped, 0.3, centre=(0, -1.4, 0))
        g.node("Panah" + kind, g.mesh("Panah" + kind, p))
    g.write(os.path.join(ASSETS, "models", "penanda.glb"))


# ---- buildings and yard pieces ----

class Piece:
    """A placeable piece: a top-level node of bangunan.glb and the boxes that make it solid."""

    def __init__(self, name, solids, building):
        self.name, self.solids, self.building = name, solids, building


def buildings():
    g = Glb()
    look = Looks(g)
    pieces = {}

    def piece(name, build, building=True):
        parts = {}
        solids = []

        def part(material):
            return parts.setdefault(material, Part())

        build(part, solids)
        tris = sum(p.triangles() for p in parts.values())
        if building and tris > BUILDING_TRIANGLES:
            raise SystemExit(f"{name}: {tris} triangles, over the budget of {BUILDING_TRIANGLES}")
        g.node(name, g.mesh(name, parts))
        pieces[name] = Piece(name, solids, building)

    def hall(part, solids, w, h, d, wall_look, rise):
        shapes.box(part(wall_look), (0, h / 2, 0), (w, h, d), tile=6, skip=("+y", "-y"))
        shapes.gable_roof(part(look.Atap), (0, h, 0), w + 1, d + 1, rise, tile=3)
        solids.append(((0, (h + rise) / 2, 0), (w, h + rise, d)))

    def factory(part, solids):
        hall(part, solids, 30, 10, 20, look.DindingPabrik, 4)
        shapes.cylinder(part(look.Beton), (11, 9, -6), "y", 1.2, 18, segments=14)
        shapes.box(part(look.Beton), (0, 0.6, 11.5), (14, 1.2, 3), tile=2)
        solids.append(((11, 9, -6), (2.4, 18, 2.4)))
        solids.append(((0, 0.6, 11.5), (14, 1.2, 3)))
        for x in (-9, 9):
            shapes.box(part(look.Logam), (x, 3, 10.05), (5, 6, 0.1))
            for y in np.arange(0.6, 6, 0.6):   # the roller doors' slats
                shapes.box(part(look.Beton), (x, y, 10.11), (4.8, 0.05, 0.03))
        sign(part(look.Beton), part(look.Logam), "PABRIK", (0, 7.5, 10.08), 1.6)

    def sawmill(part, solids):
        # An open shed on posts over the saw, the saw house at its back.
        for x in (-9, 9):
            for z in (-6, 0, 6):
                shapes.box(part(look.Potong), (x, 3.5, z), (0.4, 7, 0.4), tile=2)
                solids.append(((x, 3.5, z), (0.4, 7, 0.4)))
        shapes.gable_roof(part(look.Atap), (0, 7, 0), 19.5, 14, 3, tile=3)
        sign(part(look.Potong), part(look.Logam), "PENGGERGAJIAN", (0, 7.9, 7.0), 0.7)
        for x in (-4.2, 4.2):   # the sign's hangers
            shapes.box(part(look.Logam), (x, 7.2, 7.0), (0.06, 0.6, 0.06))
        shapes.box(part(look.Logam), (0, 1, 0), (2, 2, 8))
        shapes.cylinder(part(look.Logam), (0, 2.2, 0), "x", 1.1, 0.1, segments=20)
        solids.append(((0, 1, 0), (2, 2, 8)))
        shapes.box(part(look.DindingBata), (0, 3, -10), (12, 6, 6), tile=6, skip=("-y",))
        solids.append(((0, 3, -10), (12, 6, 6)))
        for layer in range(3):
            shapes.box(part(look.Potong), (-5, 0.25 + layer * 0.5, 4), (3, 0.45, 6), tile=2)
        solids.append(((-5, 0.75, 4), (3, 1.5, 6)))

    def apple_factory(part, solids):
        hall(part, solids, 26, 9, 18, look.DindingKrem, 3.5)
        shapes.box(part(look.Beton), (0, 0.6, 10.5), (12, 1.2, 3), tile=2)
        solids.append(((0, 0.6, 10.5), (12, 1.2, 3)))
        sign(part(look.Apel), part(look.Beton), "PABRIK APEL", (0, 11.5, 9.1), 1.0, depth=0.3)
        for k in range(3):
            shapes.box(part(look.Peti), (-10 + k * 1.1, 0.5, 10.5), (1, 1, 1))
        solids.append(((-8.9, 0.5, 10.5), (3.2, 1, 1)))

    def shed(part, solids):
        # A plank shed on a timber frame under a zinc roof: double doors braced in a Z at its
        # front, a framed window on its side, and a lean-to over a stack of firewood. Four
        # materials, so the yards' twelve sheds stay four calls.
        w, h, d, rise = 6, 3.5, 5, 1.2
        shapes.box(part(look.Papan), (0, h / 2, 0), (w, h, d), tile=3, skip=("+y", "-y"))
        shapes.gable_roof(part(look.Seng), (0, h, 0), w + 0.8, d + 0.8, rise, tile=2)
        solids.append(((0, (h + rise) / 2, 0), (w, h + rise, d)))
        for x in (-w / 2, w / 2):   # the corner posts and the sill
            for z in (-d / 2, d / 2):
                shapes.box(part(look.Kusen), (x, h / 2, z), (0.22, h, 0.22))
        shapes.box(part(look.Kusen), (0, 0.1, 0), (w + 0.1, 0.2, d + 0.1), skip=("-y",))
        for side in (-1, 1):   # the doors: two leaves in a frame, each braced
            cx = side * 0.62
            shapes.box(part(look.Papan), (cx, 1.35, d / 2 + 0.04), (1.2, 2.5, 0.06), tile=3)
            for y in (0.35, 2.35):
                shapes.box(part(look.Kusen), (cx, y, d / 2 + 0.09), (1.1, 0.14, 0.04))
            a = math.atan2(2.0, 1.0) * side
            trucks.obox(part(look.Kusen), (cx, 1.35, d / 2 + 0.09),
                        [(math.cos(a), math.sin(a), 0), (-math.sin(a), math.cos(a), 0), (0, 0, 1)], (2.1, 0.12, 0.04))
            shapes.box(part(look.Logam), (side * 0.12, 1.3, d / 2 + 0.13), (0.05, 0.3, 0.04))
        shapes.box(part(look.Kusen), (0, 2.67, d / 2 + 0.05), (2.7, 0.16, 0.1))
        for x in (-1.3, 1.3):
            shapes.box(part(look.Kusen), (x, 1.35, d / 2 + 0.05), (0.14, 2.7, 0.1))
        # The window on the +x side, with its sill and a small hood.
        shapes.box(part(look.Logam), (w / 2 + 0.02, 2.0, 0.6), (0.04, 0.8, 1.1))
        for dy, dz, sy, sz in ((0.45, 0, 0.1, 1.3), (-0.45, 0, 0.1, 1.3), (0, 0.6, 0.9, 0.1), (0, -0.6, 0.9, 0.1), (0, 0, 0.9, 0.06)):
            shapes.box(part(look.Kusen), (w / 2 + 0.05, 2.0 + dy, 0.6 + dz), (0.08, sy, sz))
        shapes.box(part(look.Seng), (w / 2 + 0.2, 2.55, 0.6), (0.4, 0.05, 1.5))
        # The lean-to on the -x side: a zinc roof sloping out to two posts, firewood under it.
        x0, x1, y0, y1 = -w / 2, -w / 2 - 2.0, 2.9, 2.3
        slope = math.hypot(x1 - x0, y1 - y0)
        n = (-(y0 - y1) / slope, (x0 - x1) / slope, 0)
        corners = [(x1, y1, -d / 2), (x1, y1, d / 2), (x0, y0, d / 2), (x0, y0, -d / 2)]
        trucks.add_faced(part(look.Seng), corners, [n] * 4, [(0, 0), (d / 2, 0), (d / 2, slope / 2), (0, slope / 2)], [0, 1, 2, 0, 2, 3])
        for z in (-d / 2 + 0.2, d / 2 - 0.2):
            shapes.box(part(look.Kusen), (x1 + 0.1, y1 / 2, z), (0.16, y1, 0.16))
        for row in range(3):
            for k in range(6 - row):
                shapes.cylinder(part(look.Kusen), (x0 - 0.35 - 0.13 * row, 0.14 + row * 0.25, -1.6 + k * 0.62 + 0.31 * row), "x", 0.13,
                                0.6, segments=7, tile=1.5)
        solids.append(((x0 - 1.0, y0 / 2, 0), (2.0, y0, d)))

    def house(wall_look, w, d, h):
        def build(part, solids):
            hall(part, solids, w, h, d, wall_look, 2.5)
            # A front door in its frame, a step of concrete, and a brick chimney through the roof.
            shapes.box(part(look.Potong), (w / 4, 1.05, d / 2 + 0.02), (1.0, 2.1, 0.04))
            shapes.box(part(look.Beton), (w / 4, 2.2, d / 2 + 0.03), (1.3, 0.12, 0.06))
            shapes.box(part(look.Beton), (w / 4, 0.06, d / 2 + 0.25), (1.4, 0.12, 0.5))
            solids.append(((w / 4, 0.06, d / 2 + 0.25), (1.4, 0.12, 0.5)))
            shapes.box(part(look.DindingBata), (-w / 4, h + 2.0, -d / 5), (0.7, 2.2, 0.7), tile=6)
        return build

    def tower(wall_look, w, d, h, name=None):
        def build(part, solids):
            shapes.box(part(wall_look), (0, h / 2, 0), (w, h, d), tile=6, skip=("-y",))
            shapes.box(part(look.Beton), (0, h + 0.4, 0), (w + 0.4, 0.8, d + 0.4))
            solids.append(((0, (h + 0.8) / 2, 0), (w + 0.4, h + 0.8, d + 0.4)))
            # A glass entrance in a concrete surround on the ground floor, a band between the
            # floors, and the plant on the roof.
            shapes.box(part(look.Beton), (0, 1.5, d / 2 + 0.03), (3.4, 3.0, 0.06))
            shapes.box(part(look.DindingKaca), (0, 1.3, d / 2 + 0.07), (2.6, 2.6, 0.04))
            shapes.box(part(look.Beton), (0, 3.4, 0), (w + 0.1, 0.3, d + 0.1))
            for x, z in ((-w / 4, -d / 4), (w / 5, d / 6)):
                shapes.box(part(look.Logam), (x, h + 1.6, z), (2.0, 1.6, 1.6))
            if name:
                sign(part(look.Beton), part(look.Logam), name, (0, 4.6, d / 2 + 0.1), 0.8)
        return build

    def log_pile(part, solids):
        for row, n in enumerate((5, 4, 3)):
            for k in range(n):
                x = (k - (n - 1) / 2) * 0.9
                shapes.cylinder(part(look.Kulit), (x, 0.45 + row * 0.78, 0), "z", 0.45, 8, segments=10, tile=1.5)
        solids.append(((0, 1.2, 0), (4.6, 2.4, 8)))

    def beam_rack(part, solids):
        for x in (-2, 2):
            for z in (-3, 3):
                shapes.box(part(look.Logam), (x, 1.2, z), (0.2, 2.4, 0.2))
        for layer in range(4):
            for k in range(6):
                shapes.box(part(look.Potong), (-1.6 + k * 0.64, 0.3 + layer * 0.5, 0), (0.55, 0.4, 7.4), tile=2)
        solids.append(((0, 1.2, 0), (4.4, 2.4, 7.4)))

    def pad(part, solids):
        # Gravel ground: drivable, a mesh collider of its own top.
        shapes.box(part(look.Kerikil), (0, 0.04, 0), (24, 0.08, 24), tile=4, skip=("-y",))

    def fence(part, solids):
        # Posts with pointed caps, two rails and pickets between the posts.
        for k in range(6):
            x = -5 + k * 2
            shapes.box(part(look.Pagar), (x, 0.6, 0), (0.15, 1.2, 0.15))
            trucks.prism_x(part(look.Pagar), [(-0.075, 1.2), (0.075, 1.2), (0.0, 1.35)], x - 0.075, x + 0.075)
        for y in (0.35, 0.9):
            shapes.box(part(look.Pagar), (0, y, 0.06), (10.2, 0.12, 0.06))
        for k in range(5):
            for j in (-0.5, 0, 0.5):
                shapes.box(part(look.Pagar), (-4 + k * 2 + j, 0.55, 0.07), (0.1, 0.95, 0.03))
        solids.append(((0, 0.6, 0), (10.2, 1.2, 0.2)))

    def apple_tree(part, solids):
        # A trunk that forks under a rounded crown of three lobes, apples hanging on its skin.
        shapes.cylinder(part(look.Batang), (0, 0.9, 0), "y", 0.18, 1.8, segments=8)
        for a in (0.5, -0.6):
            trucks.obox(part(look.Batang), (0.25 * math.sin(a * 2), 2.0, 0.25 * math.cos(a * 2)),
                        [(math.cos(a), math.sin(a), 0), (-math.sin(a), math.cos(a), 0), (0, 0, 1)], (0.16, 0.9, 0.16))
        lobes = ((0, 3.0, 0, 1.45), (0.7, 2.6, 0.5, 0.95), (-0.6, 2.7, -0.4, 1.0))
        for cx, cy, cz, r in lobes:
            ball(part(look.Daun), (cx, cy, cz), r, rings=4, segments=8)
        for k in range(10):
            t = 2 * math.pi * k / 10
            y = 2.4 + 0.5 * (k % 3)
            r = 1.42 * math.sqrt(max(0.0, 1 - ((y - 3.0) / 1.6) ** 2)) + 0.02
            ball(part(look.Apel), (r * math.cos(t), y, r * math.sin(t)), 0.11, rings=3, segments=5)
        solids.append(((0, 1.0, 0), (0.4, 2.0, 0.4)))

    def crate_stack(part, solids):
        for layer in range(3):
            for k in range(3):
                shapes.box(part(look.Peti), (-1.1 + k * 1.1, 0.5 + layer, 0), (1, 1, 1))
        solids.append(((0, 1.5, 0), (3.2, 3, 1)))

    def lamp_post(part, solids):
        # A concrete footing, a pole tapering in three steps, a collar, and an arm that rises
        # out to the head.
        shapes.cylinder(part(look.Beton), (0, 0.3, 0), "y", 0.22, 0.6, segments=8)
        for k, (y, r, h) in enumerate(((1.6, 0.13, 2.0), (3.6, 0.1, 2.0), (5.3, 0.08, 1.4))):
            shapes.cylinder(part(look.Logam), (0, y, 0), "y", r, h, segments=8, caps=k == 2)
        shapes.cylinder(part(look.Logam), (0, 2.6, 0), "y", 0.15, 0.12, segments=8)
        trucks.obox(part(look.Logam), (0.45, 6.1, 0), [(math.cos(0.25), math.sin(0.25), 0), (-math.sin(0.25), math.cos(0.25), 0), (0, 0, 1)],
                    (1.0, 0.09, 0.09))
        shapes.box(part(look.Logam), (1.1, 6.1, 0), (0.5, 0.08, 0.08))
        solids.append(((0, 3, 0), (0.44, 6, 0.44)))

    def lamp_head(part, solids):
        # Drawn with the night-lamp glow that the clock turns up after dusk.
        shapes.box(part(look.Logam), (1.2, 5.9, 0), (0.5, 0.2, 0.35))

    def gate(text):
        def build(part, solids):
            # Wide enough that its pillars stand clear of the zone it frames: each pillar on a
            # plinth, bevelled, under a capital and a lamp; between them a purple truss high over
            # the road carrying the name of where it leads.
            for x in (-9.5, 9.5):
                shapes.box(part(look.Beton), (x, 0.35, 0), (1.9, 0.7, 1.9), skip=("-y",))
                trucks.bevel_box(part(look.Beton), (x, 3.75, 0), (1.4, 6.1, 1.4), 0.12)
                shapes.box(part(look.Ungu), (x, 6.95, 0), (1.7, 0.3, 1.7))
                shapes.box(part(look.Beton), (x, 7.75, 0), (1.5, 1.3, 1.2))
                shapes.box(part(look.Ungu), (x, 8.5, 0), (1.8, 0.2, 1.5))
                shapes.cylinder(part(look.Ungu), (x, 8.8, 0), "y", 0.08, 0.4, segments=6)
                ball(part(look.Beton), (x, 9.2, 0), 0.3, rings=4, segments=8)
                solids.append(((x, 3.5, 0), (1.9, 7, 1.9)))
            for y in (6.7, 8.3):   # the truss's chords and its struts
                trucks.bevel_box(part(look.Ungu), (0, y, 0), (17.6, 0.3, 0.4), 0.05)
            for k in range(8):
                x = -8.8 + k * 2.2
                shapes.box(part(look.Ungu), (x, 7.5, 0), (0.18, 1.3, 0.3))
                a = math.atan2(1.3, 2.2) * (1 if k % 2 else -1)
                trucks.obox(part(look.Ungu), (x + 1.1, 7.5, 0), [(math.cos(a), math.sin(a), 0), (-math.sin(a), math.cos(a), 0), (0, 0, 1)],
                            (2.55, 0.14, 0.26))
            solids.append(((0, 7.5, 0), (17.6, 1.9, 0.5)))
            # The name stands on the truss, over the zone's floating arrow, read from either side.
            for facing in (1, -1):
                sign(part(look.Beton), part(look.Ungu), text, (0, 9.35, facing * 0.06), 1.0, depth=0.1, facing=facing)
            for x in (-1.6, 1.6):
                shapes.box(part(look.Ungu), (x, 8.55, 0), (0.14, 0.3, 0.14))
        return build

    def spawn_pad(part, solids):
        # The spawn yard's ground: drivable, a mesh collider of its own top.
        shapes.box(part(look.Kerikil), (0, 0.04, 0), (10, 0.08, 14), tile=4, skip=("-y",))
        for x in (-4.7, 4.7):
            shapes.box(part(look.Beton), (x, 0.09, 0), (0.3, 0.03, 13.6))

    def guard_post(part, solids):
        # The yard keeper's booth: concrete walls under a flat roof that overhangs the door.
        # Its front (+z) has the door and a window; the sides a window each, for watching the yard.
        shapes.box(part(look.Beton), (0, 0.08, 0), (2.7, 0.16, 2.7), skip=("-y",))
        shapes.box(part(look.Beton), (0, 1.4, 0), (2.4, 2.8, 2.4), skip=("-y",))
        shapes.box(part(look.Beton), (0, 2.9, 0.2), (3.0, 0.2, 3.4))
        shapes.box(part(look.Beton), (0, 3.05, 0.2), (2.8, 0.1, 3.2), skip=("-y",))
        shapes.box(part(look.Kusen), (0.55, 1.08, 1.22), (0.9, 1.85, 0.05), skip=("-z",))
        shapes.box(part(look.Beton), (0.22, 1.05, 1.26), (0.06, 0.06, 0.05), skip=("-z",))
        for centre, frame, pane in ((( -0.55, 1.65, 1.22), (0.9, 0.8, 0.05), (0.76, 0.66, 0.06)),
                                    ((1.22, 1.65, 0), (0.05, 0.8, 1.3), (0.06, 0.66, 1.16)),
                                    ((-1.22, 1.65, 0), (0.05, 0.8, 1.3), (0.06, 0.66, 1.16))):
            # Dark panes in a light surround: two materials, so the booth costs the yard one
            # call more than a plain box.
            shapes.box(part(look.Beton), centre, frame)
            shapes.box(part(look.Kusen), centre, pane)
        # The yard's barrier beside it, its arm raised: the way out stays open.
        shapes.box(part(look.Beton), (1.75, 0.55, 0.9), (0.3, 1.1, 0.3), skip=("-y",))
        a = 1.2
        axes = [(math.cos(a), math.sin(a), 0), (-math.sin(a), math.cos(a), 0), (0, 0, 1)]
        for k in range(4):
            d = 0.2 + 0.8 * k + 0.4
            look_k = look.Kusen if k % 2 else look.Beton
            trucks.obox(part(look_k), (1.75 + d * math.cos(a), 1.15 + d * math.sin(a), 0.9), axes, (0.8, 0.1, 0.1))
        # Solid out to the roof's edge: a truck's cab meets the overhang before the wall; the
        # barrier's post is solid too.
        solids.append(((0, 1.5, 0.2), (3.0, 3.0, 3.4)))
        solids.append(((1.75, 0.55, 0.9), (0.3, 1.1, 0.3)))

    def drums(part, solids):
        for k, (x, z) in enumerate(((0, 0), (0.62, 0.1), (0.3, 0.6), (-0.5, 0.5))):
            shapes.cylinder(part(look.Logam), (x, 0.45, z), "y", 0.3, 0.9, segments=12)
        solids.append(((0.05, 0.45, 0.3), (1.5, 0.9, 1.3)))

    piece("Pabrik", factory)
    piece("Penggergajian", sawmill)
    piece("PabrikApel", apple_factory)
    piece("Gudang", shed)
    piece("Rumah1", house(look.DindingBata, 8, 10, 4))
    piece("Rumah2", house(look.DindingKrem, 10, 8, 5))
    piece("Toko", tower(look.DindingKrem, 12, 10, 6, "TOKO"))
    piece("Kantor", tower(look.DindingKaca, 14, 14, 18, "KANTOR"))
    piece("Menara", tower(look.DindingPabrik, 12, 12, 30))
    piece("Gerbang", gate("KOTA"))
    piece("GerbangHutan", gate("HUTAN"))
    piece("TumpukanKayu", log_pile, building=False)
    piece("RakBalok", beam_rack, building=False)
    piece("Alas", pad, building=False)
    piece("Pagar", fence, building=False)
    piece("PohonApel", apple_tree, building=False)
    piece("TumpukanPeti", crate_stack, building=False)
    piece("TiangLampu", lamp_post, building=False)
    piece("KepalaLampu", lamp_head, building=False)
    piece("AlasSpawn", spawn_pad, building=False)
    piece("PosJaga", guard_post)
    piece("TongOli", drums, building=False)
    g.write(os.path.join(ASSETS, "models", "bangunan.glb"))
    return pieces


# ---- signs: a place's name in block letters, each lit pixel one quad ----

FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "G": ["01111", "10000", "10000", "10111", "10001", "10001", "01111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "J": ["00111", "00010", "00010", "00010", "00010", "10010", "01100"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    " ": ["00000"] * 7,
}


def sign(board, letters, text, centre, height, depth=0.12, facing=1):
    """A board facing +z (or -z, `facing` -1) at `centre` with `text` on its face in block letters
    `height` tall; the letters' quads stand just proud of the board, so they read from the road."""
    px = height / 7
    width = len(text) * 6 * px - px
    cx, cy, cz = centre
    shapes.box(board, (cx, cy, cz), (width + 4 * px, height + 4 * px, depth))
    z = cz + facing * (depth / 2 + 0.01)
    for k, ch in enumerate(text):
        x0 = -width / 2 + k * 6 * px
        for row, bits in enumerate(FONT[ch]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    # Read from the front: the world is left-handed, so a reader facing the board
                    # from +z has +x on the left, and one from -z on the right.
                    xa, xb = cx - facing * (x0 + col * px), cx - facing * (x0 + (col + 1) * px)
                    y = cy + height / 2 - (row + 1) * px
                    trucks.quad(letters, (xa, y, z), (xb, y, z), (xb, y + px, z), (xa, y + px, z), (0, 0, facing))


# ---- the ground, as the engine builds it (src/engine/terrain_mesh.cpp) ----

class Ground:
    def __init__(self, file):
        t = json.load(open(os.path.join(ASSETS, "meshes", file + ".json")))["terrain"]
        self.size, self.cells = t["size"], t["cells"]
        self.flat, self.rise, self.edge = t.get("flatHalfSize", 0), t.get("riseDistance", 0), t.get("edgeHeight", 0)
        self.hills = t.get("hills", [])

    def analytic(self, x, z):
        d = max(abs(x), abs(z)) - self.flat
        if d <= 0:
            return 0.0
        ramp = min(1.0, d / self.rise) if self.rise > 0 else 1.0
        ramp = ramp * ramp * (3 - 2 * ramp)
        margin = self.size / 2 - self.flat
        h = self.edge * min(1.0, d / margin) if margin > 0 else 0
        for hill in self.hills:
            (wx, wz), (px, pz) = hill["wavelength"], hill["phase"]
            h += hill["height"] * 0.25 * (1 + math.sin(2 * math.pi * x / wx + px)) * (1 + math.sin(2 * math.pi * z / wz + pz))
        return ramp * h

    def line(self, i):
        return -self.size / 2 + self.size * i / self.cells

    def __call__(self, x, z):
        """The height of the ground mesh's own triangles at (x, z)."""
        step = self.size / self.cells
        i = min(max(int(math.floor((x + self.size / 2) / step)), 0), self.cells - 1)
        j = min(max(int(math.floor((z + self.size / 2) / step)), 0), self.cells - 1)
        x0, z0 = self.line(i), self.line(j)
        fx, fz = (x - x0) / step, (z - z0) / step
        h00, h10 = self.analytic(x0, z0), self.analytic(x0 + step, z0)
        h01, h11 = self.analytic(x0, z0 + step), self.analytic(x0 + step, z0 + step)
        if fx >= fz:
            return h00 + fx * (h10 - h00) + fz * (h11 - h10)
        return h00 + fz * (h01 - h00) + fx * (h11 - h01)


def flat(x, z):
    return 0.0


# ---- roads ----

def arc(radius, start_deg, end_deg, step_m=10.0):
    """Points of a circle about the origin, angle 0 on +z, growing towards +x."""
    n = max(2, int(abs(end_deg - start_deg) * math.pi / 180 * radius / step_m) + 1)
    return [(radius * math.sin(math.radians(a)), radius * math.cos(math.radians(a))) for a in np.linspace(start_deg, end_deg, n)]


def line(a, b, step_m=10.0, beyond=0.0):
    """A straight road from a to b, running on `beyond` metres past b (so a point at b lies on
    the road's surface, not at its very end)."""
    if beyond:
        d = math.dist(a, b)
        b = (b[0] + (b[0] - a[0]) / d * beyond, b[1] + (b[1] - a[1]) / d * beyond)
    n = max(2, int(math.dist(a, b) / step_m) + 1)
    return [(a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t) for t in np.linspace(0, 1, n)]


def edge_fence(drawn, wall, half, ground):
    """A fence round the square of `half` metres from the centre, on the ground: posts and two
    rails drawn, and a wall to stop a truck, from a metre under the ground to above a truck's
    bonnet, so nothing drives off the map's edge."""
    corners = [(-half, -half), (half, -half), (half, half), (-half, half)]
    n = int(round(2 * half / EDGE_POST_M))
    for c in range(4):
        (x0, z0), (x1, z1) = corners[c], corners[(c + 1) % 4]
        pts = [(x0 + (x1 - x0) * k / n, z0 + (z1 - z0) * k / n) for k in range(n + 1)]
        # The square runs counter-clockwise seen from above: its inside is to the left.
        dx, dz = (x1 - x0) / (2 * half), (z1 - z0) / (2 * half)
        inward = np.array([-dz, 0, dx])
        for k, (x, z) in enumerate(pts):
            h = ground(x, z)
            if k < n:
                shapes.box(drawn, (x, h + 0.5, z), (0.2, 1.6, 0.2), skip=("-y",))
            if k == 0:
                continue
            (px, pz), ph = pts[k - 1], ground(*pts[k - 1])
            # The rails face the map: nobody looks at the fence from outside it.
            o = inward * 0.1
            for y, t in ((0.45, 0.14), (0.95, 0.14)):
                quad = [(px + o[0], ph + y - t / 2, pz + o[2]), (x + o[0], h + y - t / 2, z + o[2]),
                        (x + o[0], h + y + t / 2, z + o[2]), (px + o[0], ph + y + t / 2, pz + o[2])]
                drawn.add(quad, [inward] * 4, [(0, 0), (1, 0), (1, 1), (0, 1)], [(0, 0), (1, 0), (1, 1), (0, 1)], [0, 1, 2, 0, 2, 3])
            quad = [(px, ph - 1.0, pz), (x, h - 1.0, z), (x, h + EDGE_WALL_M, z), (px, ph + EDGE_WALL_M, pz)]
            wall.add(quad, [inward] * 4, [(0, 0)] * 4, [(0, 0)] * 4, [0, 1, 2, 0, 2, 3])


def roads(file, lines, ground, edge):
    """The roads of a map and the fence round its edge, `edge` metres from the centre."""
    g = Glb()
    look = Looks(g)
    # Drawn: the roads and their verges, one material. Solid: the roads alone; the verge lies on
    # the ground, which is solid already, so a wheel rolls off it without a step.
    drawn, solid = Part(), Part()
    for pts in lines:
        for part in (drawn, solid):
            shapes.strip(part, pts, ROAD_WIDTH, ground, lift=ROAD_LIFT, u_range=ASPHALT_U)
    for pts in lines:
        for side in (-1, 1):
            shapes.strip(drawn, pts, VERGE_M + VERGE_TUCK_M, ground, lift=VERGE_LIFT, u_range=VERGE_U,
                         offset=side * (ROAD_WIDTH / 2 + (VERGE_M - VERGE_TUCK_M) / 2))
    g.node("Jalan", g.mesh("Jalan", {look.Aspal: drawn}))
    g.node("JalanPadat", g.mesh("JalanPadat", {look.Aspal: solid}))
    drawn, wall = {look.Pagar: Part()}, Part()
    edge_fence(drawn[look.Pagar], wall, edge, ground)
    g.node("PagarTepi", g.mesh("PagarTepi", drawn))
    g.node("DindingTepi", g.mesh("DindingTepi", {look.Pagar: wall}))
    g.write(os.path.join(ASSETS, "models", file))


def road_points(lines, ground):
    """Each road's centre line as points on its surface, for the scene: where a truck that is
    put back on the road goes, and which way it faces."""
    return [[[round(x, 3), round(ground(x, z) + ROAD_LIFT, 3), round(z, 3)] for x, z in pts] for pts in lines]


# ---- the prefabs that place everything ----

def mission_points(scene):
    doc = json.load(open(os.path.join(ASSETS, "scenes", scene + ".json")))
    return {n["path"].rsplit("/", 1)[1]: (n["position"][0], n["position"][2]) for n in doc["nodes"]
            if "position" in n and n.get("tag", "Untagged") != "Untagged"}


class Placer:
    def __init__(self, root, pieces):
        self.root, self.pieces, self.nodes = root, pieces, [{"path": "/" + root}]
        self.groups = set()

    def group(self, name):
        if name not in self.groups:
            self.groups.add(name)
            self.nodes.append({"path": f"/{self.root}/{name}"})
        return f"/{self.root}/{name}"

    def place(self, group, name, piece, x, y, z, yaw=0, material=None, collider=True):
        node = {"path": f"{self.group(group)}/{name}", "position": [round(x, 3), round(y, 3), round(z, 3)]}
        if yaw:
            node["euler"] = [0, yaw, 0]
        renderer = {"mesh": f"models/bangunan.glb#{piece}"}
        if material:
            renderer["material"] = material
        components = {"MeshRenderer": renderer}
        solids = self.pieces[piece].solids
        if collider and len(solids) == 1:
            centre, size = solids[0]
            components["BoxCollider"] = {"centre": list(centre), "size": list(size)}
        node["components"] = components
        self.nodes.append(node)
        if collider and len(solids) > 1:
            for k, (centre, size) in enumerate(solids):
                self.nodes.append({"path": f"{node['path']}/Padat{k}",
                                   "components": {"BoxCollider": {"centre": list(centre), "size": list(size)}}})
        return node["path"]

    def pad(self, group, name, x, y, z):
        path = self.place(group, name, "Alas", x, y, z, collider=False)
        self.nodes[-1]["components"]["MeshCollider"] = {"mesh": "models/bangunan.glb#Alas"}
        return path

    def road(self, model, lines, ground):
        self.nodes.append({"path": f"/{self.root}/Jalan", "components": {
            "MeshRenderer": {"mesh": f"models/{model}#Jalan", "castShadows": False},
            "MeshCollider": {"mesh": f"models/{model}#JalanPadat"}}})
        for k, points in enumerate(road_points(lines, ground)):
            self.nodes.append({"path": f"/{self.root}/Jalan/Ruas{k}", "scripts": [
                {"class": "RuasJalan", "fields": {"titik": points}}]})
        self.nodes.append({"path": f"/{self.root}/Tepi", "components": {
            "MeshRenderer": {"mesh": f"models/{model}#PagarTepi"},
            "MeshCollider": {"mesh": f"models/{model}#DindingTepi"}}})

    def town_ground(self):
        """The grass under a town, solid: the truck drives on it off the streets."""
        self.nodes.append({"path": f"/{self.root}/Tanah", "scale": [TOWN_GROUND_M, 1, TOWN_GROUND_M], "components": {
            "MeshRenderer": {"mesh": "Quad", "material": "Ground"},
            "MeshCollider": {"mesh": "Quad"}}})

    def lamps(self, spots, ground):
        self.group("TiangLampu")
        self.group("LampuMalam")
        for k, (x, z, yaw) in enumerate(spots):
            y = ground(x, z)
            self.place("TiangLampu", f"Tiang{k}", "TiangLampu", x, y, z, yaw)
            self.nodes.append({"path": f"/{self.root}/TiangLampu/Tiang{k}/Kepala", "components": {
                "MeshRenderer": {"mesh": "models/bangunan.glb#KepalaLampu", "material": "LampGlow", "castShadows": False}}})
            # The light hangs under the head, 1.2 m out along the arm.
            a = math.radians(yaw)
            self.nodes.append({"path": f"/{self.root}/LampuMalam/Lampu{k}",
                               "position": [round(x + 1.2 * math.cos(a), 3), round(y + 5.7, 3), round(z - 1.2 * math.sin(a), 3)],
                               "components": {"LightSource": {"colour": "FFD79A", "intensity": 1.2}}})
        self.nodes.append({"path": f"/{self.root}/LampuJalan", "scripts": [
            {"class": "LampuMalamManager", "fields": {"lampu_malam": f"/{self.root}/LampuMalam"}}]})

    @staticmethod
    def marker(scene_path, kind):
        """The entries a scene uses for its point's marker (written into the scene, not here)."""
        return [{"path": scene_path + "/Penanda", "components": {
                    "MeshRenderer": {"mesh": f"models/penanda.glb#Cincin{kind}", "castShadows": False}}},
                {"path": scene_path + "/Penanda/Panah", "position": [0, 7, 0], "components": {
                    "MeshRenderer": {"mesh": f"models/penanda.glb#Panah{kind}", "castShadows": False}}}]

    def write(self):
        with open(os.path.join(ASSETS, "prefabs", self.root + ".json"), "w") as f:
            json.dump({"nodes": self.nodes}, f, indent=2)
            f.write("\n")


def away_from_origin(x, z, distance):
    r = math.hypot(x, z)
    return x + x / r * distance, z + z / r * distance


def yaw_facing_origin(x, z):
    return round(math.degrees(math.atan2(-x, -z)), 3)


def map1(pieces):
    ground = Ground("TerrainMap1")
    pts = mission_points("Map1")
    # A ring road through the twelve timber yards; a road in from the top yard past the beam
    # drop yards' square to the factory and the sawmill; the square joined to the ring on the
    # diagonals, the south-east one running on to the gate of the city.
    ring_r = math.hypot(*pts["PointKayu0"])
    fac, saw = pts["PointPabrik"], pts["PointBalokKayu"]
    corners = [pts[f"PointKayuBalok{k}"] for k in range(4)]
    half = abs(corners[0][0])
    lines = [arc(ring_r, 0, 360),
             line((0, ring_r), fac, beyond=8), line(fac, saw, beyond=8),
             line((half, half), (-half, half)), line((-half, half), (-half, -half)),
             line((-half, -half), (half, -half)), line((half, -half), (half, half))]
    gate = pts["PindahMapKota"]
    for cx, cz in corners:
        s = ring_r / math.hypot(cx, cz)
        if cx > 0 and cz < 0:
            lines.append(line((cx, cz), gate, beyond=8))
        else:
            lines.append(line((cx, cz), (cx * s, cz * s)))
    roads("jalan_map1.glb", lines, ground, ground.size / 2 - EDGE_INSET_M)

    p = Placer("TempatMap1", pieces)
    p.road("jalan_map1.glb", lines, ground)
    for k in range(12):
        x, z = pts[f"PointKayu{k}"]
        # The yard lies outside the ring, its log piles beside the road, never on the point.
        yx, yz = away_from_origin(x, z, 16)
        p.pad("YardKayu", f"Alas{k}", yx, ground(yx, yz), yz)
        yaw = yaw_facing_origin(x, z)
        for side, piece in ((-1, "TumpukanKayu"), (1, "TumpukanKayu")):
            a = math.radians(yaw)
            ox, oz = math.cos(a) * side * 7, -math.sin(a) * side * 7
            p.place("YardKayu", f"Tumpukan{k}_{'ab'[side > 0]}", piece, yx + ox, ground(yx + ox, yz + oz), yz + oz, yaw)
        fx, fz = away_from_origin(x, z, 28)
        p.place("YardKayu", f"Pagar{k}", "Pagar", fx, ground(fx, fz), fz, yaw)
        sx, sz = away_from_origin(x, z, 24)
        a = math.radians(yaw)
        sx, sz = sx + math.cos(a) * 9, sz - math.sin(a) * 9
        p.place("YardKayu", f"Gudang{k}", "Gudang", sx, ground(sx, sz), sz, yaw)
    # The factory and the sawmill stand south of the road's end, their fronts to the points.
    p.place("Pabrik", "Pabrik", "Pabrik", fac[0] - 8, 0, fac[1] - 26)
    p.place("Penggergajian", "Penggergajian", "Penggergajian", saw[0] + 6, 0, saw[1] - 22)
    for k, (x, z) in enumerate(corners):
        # Inside the square, where no road runs: the diagonal outward carries the link to the ring.
        yx, yz = away_from_origin(x, z, -24)
        p.pad("YardBalok", f"Alas{k}", yx, 0, yz)
        yaw = yaw_facing_origin(x, z) + 90
        a = math.radians(yaw - 90)
        for side in (-1, 1):
            ox, oz = math.cos(a) * side * 7, -math.sin(a) * side * 7
            p.place("YardBalok", f"Rak{k}_{'ab'[side > 0]}", "RakBalok", yx + ox, 0, yz + oz, yaw)
    gx, gz = gate
    # Across the road's end: the gate's width runs square to the road.
    p.place("Gerbang", "Gerbang", "Gerbang", gx, ground(gx, gz), gz, -45)
    p.write()
    return {n: "Misi" for n in pts if n.startswith("PointKayu")} | {"PointPabrik": "Pabrik", "PointBalokKayu": "Pabrik", "PindahMapKota": "Pindah"}


def map2(pieces):
    ground = Ground("TerrainMap2")
    pts = mission_points("Map2")
    ring_r = math.hypot(*pts["PointApel0"])
    fac = pts["PointPabrikApel"]
    lines = [arc(ring_r, 0, 360), line((0, ring_r), fac, beyond=8)]
    roads("jalan_map2.glb", lines, ground, ground.size / 2 - EDGE_INSET_M)
    p = Placer("TempatMap2", pieces)
    p.road("jalan_map2.glb", lines, ground)
    for k in range(12):
        x, z = pts[f"PointApel{k}"]
        yaw = yaw_facing_origin(x, z)
        a = math.radians(yaw)
        # An orchard block outside the ring: rows of trees, crates stacked by the road.
        for row in range(3):
            for col in range(5):
                d = 20 + row * 6
                side = (col - 2) * 6
                ox, oz = away_from_origin(x, z, d)
                tx, tz = ox + math.cos(a) * side, oz - math.sin(a) * side
                p.place("Kebun", f"Pohon{k}_{row}_{col}", "PohonApel", tx, ground(tx, tz), tz, yaw)
        cx, cz = away_from_origin(x, z, 10)
        cx, cz = cx + math.cos(a) * 8, cz - math.sin(a) * 8
        p.place("Kebun", f"Peti{k}", "TumpukanPeti", cx, ground(cx, cz), cz, yaw)
    p.place("PabrikApel", "PabrikApel", "PabrikApel", fac[0], 0, fac[1] - 24)
    p.write()
    return {n: "Misi" for n in pts if n.startswith("PointApel")} | {"PointPabrikApel": "Pabrik"}


def town(pieces, root, model, gate=None):
    """A small town: a grid of streets, buildings along them, lamps at the crossings."""
    p = Placer(root, pieces)
    block = 60
    grid = [-block, 0, block]
    lines = [line((-90, z), (90, z)) for z in grid] + [line((x, -90), (x, 90)) for x in grid]
    if gate:
        # A street from the corner crossing out to the gate of the transfer zone.
        lines.append(line((-block, block), gate, beyond=8))
    roads(model, lines, flat, TOWN_GROUND_M / 2 - EDGE_INSET_M)
    p.town_ground()
    p.road(model, lines, flat)
    # Inner blocks hold four buildings each; the outer ones, by the town's edge, a row of two.
    spots = [(bx + dx, bz + dz, dz) for bx in (-block / 2, block / 2) for bz in (-block / 2, block / 2)
             for dx, dz in ((-12, -12), (12, 12), (12, -12), (-12, 12))]
    inner = len(spots)
    spots += [(bx, bz + dz, dz) for bx in (-77, 77) for bz in (-block / 2, block / 2) for dz in (-12, 12)]
    kinds = ["Rumah1", "Toko", "Rumah2", "Kantor", "Rumah1", "Menara", "Toko", "Rumah2"]
    small = ["Rumah1", "Toko", "Rumah2"]
    for k, (x, z, dz) in enumerate(spots):
        piece = kinds[k % len(kinds)] if k < inner else small[k % len(small)]
        p.place("Gedung", f"Gedung{k}", piece, x, 0, z, 0 if dz > 0 else 180)
    spots = []
    for x in grid:
        for z in grid:
            spots.append((x + 6, z + 6, 0))
    p.lamps(spots, flat)
    if gate:
        p.place("Gerbang", "Gerbang", "GerbangHutan", gate[0], 0, gate[1], -45)
    p.write()


def forest_trees():
    """The forest's near trees, one node per kind (the front end places them where the forest
    grew its trees); tools/make_tree_atlas.py draws the far cards from the same kinds."""
    g = Glb()
    trees.make(g)
    g.write(os.path.join(ASSETS, "models", "pohon.glb"))


def set_markers(scene, kinds, places):
    """Each point's marker in the scene becomes the ring and the arrow, and the scene places the
    prefab of its places once, as its last entry; nothing else changes."""
    path = os.path.join(ASSETS, "scenes", scene + ".json")
    doc = json.load(open(path))
    # The places bring the ground of a town; a scene's own bare picture of grass gives way to it.
    doc["nodes"] = [n for n in doc["nodes"] if n["path"] not in ("/Tempat", "/Ground") and not n["path"].startswith("/Tempat/")]
    out = []
    for n in doc["nodes"]:
        parts = n["path"].split("/")
        if parts[-1] == "Panah" and parts[-2] == "Penanda":
            continue
        if parts[-1] == "Penanda" and parts[-2] in kinds:
            out += Placer.marker("/".join(parts[:-1]), kinds[parts[-2]])
            continue
        out.append(n)
    out.append({"path": "/Tempat", "prefab": places})
    doc["nodes"] = out
    with open(path, "w") as f:
        json.dump(doc, f, indent=2)
        f.write("\n")


def spawn_yard(pieces):
    """A gravel yard where the truck starts, its booth and drums beside it, clear of the lamps and
    of the way out ahead; the scene places it once, as its last entry."""
    spawn = next(n for n in json.load(open(os.path.join(ASSETS, "scenes", "MainScene.json")))["nodes"] if n["path"] == "/SpawnPoint")
    x, _, z = spawn["position"]
    p = Placer("TempatSpawn", pieces)
    p.place("Yard", "Alas", "AlasSpawn", x, 0, z, collider=False)
    p.nodes[-1]["components"]["MeshCollider"] = {"mesh": "models/bangunan.glb#AlasSpawn"}
    p.place("Yard", "PosJaga", "PosJaga", x - 5.5, 0, z - 6, 90)
    p.place("Yard", "TongOli", "TongOli", x + 4.2, 0, z - 3)
    p.write()
    scene = os.path.join(ASSETS, "scenes", "MainScene.json")
    doc = json.load(open(scene))
    doc["nodes"] = [n for n in doc["nodes"] if n["path"] != "/TempatSpawn"] + [{"path": "/TempatSpawn", "prefab": "TempatSpawn"}]
    with open(scene, "w") as f:
        json.dump(doc, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    os.makedirs(os.path.join(ASSETS, "models"), exist_ok=True)
    cargo()
    markers()
    forest_trees()
    trucks.make(ASSETS)
    pieces = buildings()
    set_markers("Map1", map1(pieces), "TempatMap1")
    set_markers("Map2", map2(pieces), "TempatMap2")
    town(pieces, "TempatKota", "jalan_kota.glb", gate=mission_points("Map Kota")["PindahMap1"])
    set_markers("Map Kota", {"PindahMap1": "Pindah"}, "TempatKota")
    town(pieces, "TempatMap3", "jalan_map3.glb")
    set_markers("Map3", {}, "TempatMap3")
    spawn_yard(pieces)
