"""The five trucks, their bodykit parts, strobe lamps and wheels, and the Model prefabs' meshes.

Every truck shares one frame, the one the Model prefabs place their slots on: the front at
z = +4.1, the back at z = -4.1, wheels of 0.5 m at x = +-1.2, z = +-2.8, the bed's floor at
y = 2.9 (where the cargo sits). Within it each model has a cab, a bed and lamps of its own.
"""
import json
import math
import os

import numpy as np

import shapes
from glb import Glb, Part

MODELS = ["APF", "Graga", "NewMax", "T300", "Y120"]
WHEEL_DESIGNS = 14
WHEEL_RADIUS = 0.5
LENGTH, TOP = 8.6, 4.1   # what the livery picture spans: the truck's length and its highest point
HALF_WIDTH = 1.2
DECK = 2.85              # the bed floor's top, just under the cargo's floor
# A phone's budget for a truck with its heaviest part of each kind and its four wheels; below the
# floor a truck reads as a box again.
TRUCK_TRIANGLES = 15000
TRUCK_TRIANGLES_LEAST = 3000
PART_TRIANGLES = 2000


# ---- shapes the trucks need beyond the common ones ----

def add_faced(part, pos, nrm, uv0, idx):
    """Triangles wound to face their normals; set 1 is filled in later or mirrors set 0."""
    P = np.asarray(pos, float)
    N = np.asarray(nrm, float)
    tris = np.asarray(idx).reshape(-1, 3).copy()
    geo = np.cross(P[tris[:, 1]] - P[tris[:, 0]], P[tris[:, 2]] - P[tris[:, 0]])
    want = N[tris[:, 0]] + N[tris[:, 1]] + N[tris[:, 2]]
    flip = np.einsum("ij,ij->i", geo, want) < 0
    tris[flip] = tris[flip][:, [0, 2, 1]]
    part.add(P, N, uv0, uv0, tris.reshape(-1))


def prism_x(part, outline, x0, x1):
    """A convex outline of (z, y) points swept across x from x0 to x1, flat-shaded."""
    n = len(outline)
    area = sum(outline[i][0] * outline[(i + 1) % n][1] - outline[(i + 1) % n][0] * outline[i][1] for i in range(n))
    for x, s in ((x0, -1), (x1, 1)):
        pos = [(x, y, z) for z, y in outline]
        add_faced(part, pos, [(s, 0, 0)] * n, [(z, y) for z, y in outline], [k for i in range(1, n - 1) for k in (0, i, i + 1)])
    for i in range(n):
        (z0, y0), (z1, y1) = outline[i], outline[(i + 1) % n]
        d = math.hypot(z1 - z0, y1 - y0)
        # Outward: to the right of travel for a counter-clockwise outline in (z, y).
        nz, ny = (y1 - y0) / d, -(z1 - z0) / d
        if area < 0:
            nz, ny = -nz, -ny
        pos = [(x0, y0, z0), (x1, y0, z0), (x1, y1, z1), (x0, y1, z1)]
        add_faced(part, pos, [(0, ny, nz)] * 4, [(0, 0), (1, 0), (1, d), (0, d)], [0, 1, 2, 0, 2, 3])


def obox(part, centre, axes, size):
    """A box along three unit axes (rows of `axes`), `size` along each."""
    c = np.asarray(centre, float)
    A = np.asarray(axes, float)
    h = np.asarray(size, float) / 2
    for k in range(3):
        for s in (-1, 1):
            n = A[k] * s
            u, v = A[(k + 1) % 3], A[(k + 2) % 3]
            hu, hv = h[(k + 1) % 3], h[(k + 2) % 3]
            f = c + n * h[k]
            pos = [f + u * hu * a + v * hv * b for a, b in ((-1, -1), (1, -1), (1, 1), (-1, 1))]
            add_faced(part, pos, [n] * 4, [(0, 0), (1, 0), (1, 1), (0, 1)], [0, 1, 2, 0, 2, 3])


def lathe(part, profile, segments, centre=(0, 0, 0), smooth=False):
    """A profile of (x, r) points turned about the x axis; travel so that the outside is on the
    left of the profile's way in (x, r) (up a side, along the tread, down the other side)."""
    cx, cy, cz = centre
    for i in range(len(profile) - 1):
        (xa, ra), (xb, rb) = profile[i], profile[i + 1]
        d = math.hypot(xb - xa, rb - ra)
        if d == 0:
            continue
        nx, nr = -(rb - ra) / d, (xb - xa) / d
        pos, nrm, uv, idx = [], [], [], []
        for j in range(segments + 1):
            t = 2 * math.pi * j / segments
            cs, sn = math.cos(t), math.sin(t)
            for x, r in ((xa, ra), (xb, rb)):
                pos.append((cx + x, cy + r * cs, cz + r * sn))
                nrm.append((nx, nr * cs, nr * sn))
                uv.append((j / segments, 0 if x == xa and r == ra else 1))
        for j in range(segments):
            k = 2 * j
            idx += [k, k + 2, k + 3, k, k + 3, k + 1]
        add_faced(part, pos, nrm, uv, idx)


def quad(part, a, b, c, d, n):
    add_faced(part, [a, b, c, d], [n] * 4, [(0, 0), (1, 0), (1, 1), (0, 1)], [0, 1, 2, 0, 2, 3])


def livery_uvs(part, y_offset=0.0):
    """Set 1 of a painted body: a livery picture spans each side once, front to back and ground
    to roof, read the right way round from either side; the front, back and roof take it at the
    same scale, so no face gets a stretched sliver of it."""
    for k, (P, N) in enumerate(zip(part.pos, part.nrm)):
        y = P[:, 1] + y_offset
        uv = np.zeros((len(P), 2), np.float32)
        for i in range(len(P)):
            x, z = P[i, 0], P[i, 2]
            nx, ny, nz = np.abs(N[i])
            v = (TOP - y[i]) / TOP
            if nx >= ny and nx >= nz:
                u = (LENGTH / 2 - z) / LENGTH if N[i, 0] > 0 else (z + LENGTH / 2) / LENGTH
            elif nz >= ny:
                u = 0.5 + x / TOP if N[i, 2] > 0 else 0.5 - x / TOP
            else:
                u, v = (z + LENGTH / 2) / LENGTH, 0.5 + x / TOP
            uv[i] = (u, v)
        part.uv1[k] = uv


# ---- the trucks ----

def offset_outline(outline, b):
    """A convex outline moved inwards by b along each edge's normal (corners where they meet)."""
    n = len(outline)
    area = sum(outline[i][0] * outline[(i + 1) % n][1] - outline[(i + 1) % n][0] * outline[i][1] for i in range(n))
    lines = []
    for i in range(n):
        (z0, y0), (z1, y1) = outline[i], outline[(i + 1) % n]
        d = math.hypot(z1 - z0, y1 - y0)
        nz, ny = -(y1 - y0) / d, (z1 - z0) / d   # left of travel
        if area < 0:
            nz, ny = -nz, -ny
        lines.append(((z0 + nz * b, y0 + ny * b), (z1 - z0, y1 - y0)))
    out = []
    for i in range(n):
        (pa, da), (pb, db) = lines[i - 1], lines[i]
        den = da[0] * db[1] - da[1] * db[0]
        if abs(den) < 1e-9:
            out.append(pb)
            continue
        t = ((pb[0] - pa[0]) * db[1] - (pb[1] - pa[1]) * db[0]) / den
        out.append((pa[0] + da[0] * t, pa[1] + da[1] * t))
    return out


def chamfer(outline, cut):
    """Each corner of an outline cut back by `cut` along both its edges (a bevelled profile)."""
    out = []
    n = len(outline)
    for i in range(n):
        p, a, b = np.array(outline[i]), np.array(outline[i - 1]), np.array(outline[(i + 1) % n])
        la, lb = np.linalg.norm(a - p), np.linalg.norm(b - p)
        c = min(cut, la / 3, lb / 3)
        out.append(tuple(p + (a - p) / la * c))
        out.append(tuple(p + (b - p) / lb * c))
    return out


def bevel_prism_x(part, outline, x0, x1, b):
    """A convex outline swept across x with every edge bevelled by b: the end faces take the
    outline moved in by b, and the band between them leans in over the last b of each end."""
    inner = offset_outline(outline, b)
    n = len(outline)
    for x, s in ((x0, -1), (x1, 1)):
        pos = [(x, y, z) for z, y in inner]
        add_faced(part, pos, [(s, 0, 0)] * n, [(z, y) for z, y in inner], [k for i in range(1, n - 1) for k in (0, i, i + 1)])
    rings = [(x0, inner), (x0 + b, outline), (x1 - b, outline), (x1, inner)]
    cz = sum(p[0] for p in outline) / n
    cy = sum(p[1] for p in outline) / n
    for (xa, ra), (xb, rb) in zip(rings, rings[1:]):
        for i in range(n):
            j = (i + 1) % n
            pa, pb, pc, pd = (xa, ra[i][1], ra[i][0]), (xa, ra[j][1], ra[j][0]), (xb, rb[j][1], rb[j][0]), (xb, rb[i][1], rb[i][0])
            P = np.array([pa, pb, pc, pd], float)
            nrm = np.cross(P[2] - P[0], P[1] - P[3])
            mid = P.mean(axis=0)
            if np.dot(nrm, mid - np.array([(x0 + x1) / 2, cy, cz])) < 0:
                nrm = -nrm
            nrm /= np.linalg.norm(nrm)
            length = math.hypot(ra[j][0] - ra[i][0], ra[j][1] - ra[i][1])
            add_faced(part, P, [nrm] * 4, [(0, 0), (1, 0), (1, length), (0, length)], [0, 1, 2, 0, 2, 3])


def bevel_box(part, centre, size, b):
    """A box with its edges along x bevelled (the edges a player sees from the side and front)."""
    cx, cy, cz = centre
    hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
    b = min(b, hy / 2, hz / 2, hx / 2)
    outline = chamfer([(cz - hz, cy - hy), (cz + hz, cy - hy), (cz + hz, cy + hy), (cz - hz, cy + hy)], b)
    bevel_prism_x(part, outline, cx - hx, cx + hx, b * 0.6)


def arch(part, cz, cy, r_in, r_out, x0, x1, a0=0.0, a1=math.pi, segments=10):
    """A wheel arch (mudguard) about the axis along x through (cz, cy), from angle a0 to a1
    (0 towards +z, pi/2 up)."""
    for i in range(segments):
        t0 = a0 + (a1 - a0) * i / segments
        t1 = a0 + (a1 - a0) * (i + 1) / segments
        c0, s0, c1, s1 = math.cos(t0), math.sin(t0), math.cos(t1), math.sin(t1)
        for r, sign in ((r_out, 1), (r_in, -1)):
            pos = [(x0, cy + r * s0, cz + r * c0), (x1, cy + r * s0, cz + r * c0), (x1, cy + r * s1, cz + r * c1), (x0, cy + r * s1, cz + r * c1)]
            nrm = [(0, sign * s0, sign * c0), (0, sign * s0, sign * c0), (0, sign * s1, sign * c1), (0, sign * s1, sign * c1)]
            add_faced(part, pos, nrm, [(0, 0), (1, 0), (1, 1), (0, 1)], [0, 1, 2, 0, 2, 3])
        for x, s in ((x0, -1), (x1, 1)):
            pos = [(x, cy + r_in * s0, cz + r_in * c0), (x, cy + r_out * s0, cz + r_out * c0), (x, cy + r_out * s1, cz + r_out * c1), (x, cy + r_in * s1, cz + r_in * c1)]
            add_faced(part, pos, [(s, 0, 0)] * 4, [(0, 0), (1, 0), (1, 1), (0, 1)], [0, 1, 2, 0, 2, 3])


# Each model: its cab's side outline (z, y), where its glass lies, its bed, lamps, roof, exhaust
# and where its bodykit's mirrors and dashboard strobes sit. All are cab-overs but the T300, whose
# bonnet runs out ahead of its cab.
DESIGNS = {
    # A square cab-over with a flat face, a short day cab and a dropside bed; a stack behind the cab.
    "APF": {"cab": [(2.3, 1.05), (4.1, 1.05), (4.1, 2.05), (4.04, 3.15), (2.3, 3.15)], "cut": 0.08,
            "back": 2.3, "bed": "dropside", "lamp": "square", "roof": None, "glass": (2.15, 3.0),
            "stack": True, "mirror": (2.45, 3.95), "dash": 3.85},
    # A crew cab, four doors long, rounded at the roof, stake sides on a shorter bed.
    "Graga": {"cab": [(1.0, 1.05), (4.1, 1.05), (4.1, 1.95), (3.95, 3.05), (3.6, 3.28), (1.0, 3.28)], "cut": 0.14,
              "back": 1.0, "bed": "stakes", "lamp": "round", "roof": None, "glass": (2.1, 2.95),
              "stack": False, "mirror": (2.45, 3.9), "dash": 3.75},
    # A raked face, a sleeper behind the seats and an air deflector on the roof, with a slatted bed.
    "NewMax": {"cab": [(1.5, 1.05), (4.1, 1.05), (4.15, 1.85), (3.82, 3.12), (1.5, 3.12)], "cut": 0.1,
               "back": 1.5, "bed": "slats", "lamp": "slim", "roof": "deflector", "glass": (2.0, 3.0),
               "stack": True, "mirror": (2.4, 3.8), "dash": 3.7},
    # A bonneted truck: a long nose ahead of a tall cab with a sun visor, a tipper-style bed.
    "T300": {"cab": [(1.35, 1.05), (2.95, 1.05), (2.95, 2.2), (2.85, 3.45), (1.35, 3.45)], "cut": 0.08,
             "back": 1.35, "bed": "tipper", "lamp": "twin", "roof": "visor", "glass": (2.3, 3.25),
             "stack": True, "mirror": (2.6, 2.75), "dash": 2.7,
             "bonnet": [(2.8, 1.05), (4.1, 1.05), (4.1, 1.95), (3.9, 2.12), (2.8, 2.2)]},
    # A short nose ahead of a rounded cab, a flatbed with low rails and round rear fenders.
    "Y120": {"cab": [(2.3, 1.05), (4.15, 1.05), (4.15, 1.75), (3.98, 1.95), (3.8, 3.05), (3.4, 3.2), (2.3, 3.2)], "cut": 0.12,
             "back": 2.3, "bed": "flat", "lamp": "wide", "roof": None, "glass": (2.05, 2.95),
             "stack": False, "mirror": (2.4, 3.85), "dash": 3.7},
}
CAB_BEVEL = 0.06


def cab_face_z(outline, y):
    """Where the cab's front surface is at height y (its outline's front edges)."""
    best = None
    top = max(p[0] for p in outline)
    for i in range(len(outline)):
        (z0, y0), (z1, y1) = outline[i], outline[(i + 1) % len(outline)]
        if min(y0, y1) <= y <= max(y0, y1) and y0 != y1 and min(z0, z1) > top - 1.0:
            z = z0 + (z1 - z0) * (y - y0) / (y1 - y0)
            best = z if best is None else max(best, z)
    return best


class Kit:
    """The parts of one truck by material."""

    def __init__(self):
        self.body, self.chrome, self.rubber, self.trim = Part(), Part(), Part(), Part()
        self.glass, self.frame, self.tail, self.amber = Part(), Part(), Part(), Part()
        # Few parts keep a truck to few draw calls: the tail lamps' housings go with the body's
        # trim, and the chassis's chrome with the rest of the chrome.
        self.frame_chrome, self.tail_trim = self.chrome, self.trim


def grille(k, model, zf, face):
    """The grille on the front face at z = zf: a chrome surround, dark slats and a badge."""
    gw, gh, gy = {"APF": (1.3, 0.55, 1.6), "Graga": (1.5, 0.5, 1.55), "NewMax": (1.7, 0.3, 1.45),
                  "T300": (1.3, 0.75, 1.5), "Y120": (1.15, 0.4, 1.4)}[model]
    z = zf + 0.01
    shapes.box(k.trim, (0, gy, z), (gw, gh, 0.03))
    for x in (-gw / 2, gw / 2):
        shapes.box(k.chrome, (x, gy, z + 0.02), (0.05, gh + 0.05, 0.05))
    for y in (gy - gh / 2, gy + gh / 2):
        shapes.box(k.chrome, (0, y, z + 0.02), (gw + 0.05, 0.05, 0.05))
    if face == "bars":
        for j in range(1, 5):
            shapes.box(k.chrome, (0, gy - gh / 2 + j * gh / 5, z + 0.025), (gw - 0.04, 0.025, 0.03))
    elif face == "mesh":
        for j in range(1, 8):
            shapes.box(k.chrome, (-gw / 2 + j * gw / 8, gy, z + 0.025), (0.02, gh - 0.04, 0.03))
        shapes.box(k.chrome, (0, gy, z + 0.03), (gw - 0.04, 0.02, 0.03))
    else:
        for j in range(1, 3):
            shapes.box(k.chrome, (0, gy - gh / 2 + j * gh / 3, z + 0.025), (gw - 0.04, 0.05, 0.03))
    shapes.cylinder(k.chrome, (0, gy + gh / 2 + 0.12, z + 0.01), "z", 0.07, 0.04, segments=12)


def truck(model):
    d = DESIGNS[model]
    k = Kit()
    cab = d["cab"]
    w = HALF_WIDTH
    body = k.body
    # The cab, bevelled all round; its roof pieces.
    bevel_prism_x(body, chamfer(cab, d["cut"]), -w, w, CAB_BEVEL)
    if "bonnet" in d:
        bevel_prism_x(body, chamfer(d["bonnet"], 0.1), -0.9, 0.9, 0.05)
        # Front wings over the front wheels, from the bonnet's sides to the truck's width.
        for s in (-1, 1):
            arch(body, 2.8, 0.5, 0.6, 0.66, s * 0.9 if s > 0 else -w, w if s > 0 else -0.9, 0.0, math.pi, 12)
            bevel_box(body, (s * (w - 0.15), 1.25, 3.75), (0.3, 0.42, 0.7), 0.05)
            shapes.box(k.trim, (s * 0.9, 1.0, 2.8), (0.02, 0.6, 1.2))
        zf_nose = 4.1
    else:
        zf_nose = cab_face_z(cab, 1.5)
    if d["roof"] == "deflector":
        bevel_prism_x(body, [(1.6, 3.1), (3.7, 3.1), (2.6, 3.72), (1.6, 3.75)], -w + 0.12, w - 0.12, 0.04)
    if d["roof"] == "visor":
        obox(k.trim, (0, 3.42, 3.0), [(1, 0, 0), (0, math.cos(0.25), -math.sin(0.25)), (0, math.sin(0.25), math.cos(0.25))], (2.3, 0.05, 0.4))
        for x in np.linspace(-0.9, 0.9, 5):   # marker lamps along the visor
            shapes.box(k.amber, (x, 3.4, 3.2), (0.1, 0.05, 0.05))
    else:
        top = max(p[1] for p in cab) + (0.62 if d["roof"] == "deflector" else 0.0)
        zt = cab_face_z(cab, max(p[1] for p in cab) - 0.05) if d["roof"] != "deflector" else 2.9
        for x in (-0.5, 0.0, 0.5):
            shapes.box(k.amber, (x, top + 0.03, zt - 0.12), (0.12, 0.06, 0.06))
    # Door lines, handles and the arch of the front wheel cut into the cab's side.
    back = d["back"]
    cab_front = max(p[0] for p in cab)
    doors = [(back + 0.05, min(cab_front, 4.0) - 0.1)] if back > 2 or "bonnet" in d else [(back + 0.05, 2.45), (2.5, 4.0)]
    for s in (-1, 1):
        x = s * (w + 0.004)
        for z0, z1 in doors:
            for z in (z0, z1):
                quad(k.trim, (x, 1.15, z - 0.01), (x, 1.15, z + 0.01), (x, 2.95, z + 0.01), (x, 2.95, z - 0.01), (s, 0, 0))
            shapes.box(k.chrome, (s * (w + 0.02), 2.0, z0 + 0.2), (0.03, 0.05, 0.2))
        if "bonnet" not in d:
            arch(k.trim, 2.8, 0.5, 0.56, 0.62, s * (w - 0.05) if s > 0 else -w - 0.01, w + 0.01 if s > 0 else -(w - 0.05), 0.0, math.pi, 10)
        # Steps below the door: two treads on a hanger.
        zs = back + 0.3 if "bonnet" in d else min(back + 0.25, 2.05)
        for y in (0.62, 0.92):
            shapes.box(k.chrome, (s * (w - 0.12), y, zs), (0.26, 0.03, 0.36))
        shapes.box(k.frame, (s * (w - 0.02), 0.8, zs), (0.04, 0.45, 0.36))
    grille(k, model, zf_nose, {"APF": "bars", "Graga": "mesh", "NewMax": "slats", "T300": "bars", "Y120": "slats"}[model])
    # Corner indicators beside the headlamps.
    for s in (-1, 1):
        shapes.box(k.amber, (s * 0.9, 1.42, cab_face_z(cab, 1.42) + 0.01 if "bonnet" not in d else 4.11), (0.3, 0.08, 0.04))
        if "bonnet" not in d:
            shapes.box(k.amber, (s * (w + 0.005), 1.45, cab_front - 0.35), (0.02, 0.08, 0.2))

    # The bed: a painted box over a subframe on the rails, and its sides above the floor.
    front, rear = back - (0.32 if d["stack"] else 0.1), -4.1
    mid, length = (front + rear) / 2, front - rear
    bed_low = 1.45
    bevel_box(body, (0, (bed_low + DECK) / 2, mid), (2 * w, DECK - bed_low, length), 0.04)
    for s in (-1, 1):
        shapes.box(k.trim, (s * (w + 0.004), bed_low + 0.12, mid), (0.01, 0.06, length - 0.1))   # a rub strip
        shapes.box(k.frame, (s * 0.5, (1.03 + bed_low) / 2, mid), (0.14, bed_low - 1.03, length - 0.2))
    for z in np.linspace(rear + 0.3, front - 0.3, 6):
        shapes.box(k.frame, (0, bed_low - 0.06, z), (2 * w - 0.1, 0.1, 0.1))
    bed = d["bed"]
    if bed == "dropside":
        for s in (-1, 1):
            bevel_box(body, (s * (w - 0.04), DECK + 0.25, mid), (0.08, 0.5, length), 0.02)
        bevel_box(body, (0, DECK + 0.25, rear + 0.04), (2 * w, 0.5, 0.08), 0.02)
        bevel_box(body, (0, DECK + 0.4, front - 0.04), (2 * w, 0.8, 0.08), 0.02)
        for z in np.linspace(rear + 0.3, front - 0.3, 4):
            for s in (-1, 1):
                shapes.box(k.chrome, (s * (w + 0.01), DECK + 0.25, z), (0.04, 0.5, 0.06))
    elif bed == "stakes":
        for z in np.linspace(rear + 0.1, front - 0.1, 5):
            for s in (-1, 1):
                bevel_box(body, (s * (w - 0.06), DECK + 0.55, z), (0.12, 1.1, 0.12), 0.02)
        for y in (DECK + 0.35, DECK + 0.75, DECK + 1.05):
            for s in (-1, 1):
                shapes.box(k.frame, (s * (w - 0.02), y, mid), (0.06, 0.1, length))
            shapes.box(k.frame, (0, y, rear + 0.03), (2 * w, 0.1, 0.06))
        bevel_box(body, (0, DECK + 0.55, front - 0.06), (2 * w, 1.1, 0.12), 0.02)
    elif bed == "slats":
        for j in range(4):
            y = DECK + 0.15 + j * 0.28
            for s in (-1, 1):
                bevel_box(body, (s * (w - 0.04), y, mid), (0.08, 0.2, length), 0.02)
            bevel_box(body, (0, y, rear + 0.04), (2 * w, 0.2, 0.08), 0.02)
        shapes.box(k.frame, (0, DECK + 0.75, front - 0.05), (2 * w, 1.5, 0.1))
    elif bed == "tipper":
        for s in (-1, 1):
            prism_x(body, [(rear, DECK), (front - 0.1, DECK), (front - 0.1, DECK + 0.8), (rear, DECK + 0.65)],
                    s * w - 0.05 if s > 0 else -w, s * w if s > 0 else -w + 0.05)
        shapes.box(body, (0, DECK + 0.3, rear + 0.05), (2 * w, 0.6, 0.1))
        # The headboard rises over the back of the cab and reaches forward as a canopy.
        shapes.box(body, (0, DECK + 0.6, front - 0.05), (2 * w, 1.2, 0.1))
        bevel_box(body, (0, DECK + 1.15, front + 0.35), (2 * w, 0.08, 0.9), 0.03)
        for z in np.linspace(rear + 0.4, front - 0.4, 5):
            for s in (-1, 1):
                shapes.box(k.frame, (s * (w + 0.01), DECK + 0.35, z), (0.04, 0.6, 0.08))
    else:  # flat
        for s in (-1, 1):
            shapes.box(k.chrome, (s * (w - 0.03), DECK + 0.15, mid), (0.06, 0.06, length))
            for z in np.linspace(rear + 0.1, front - 0.1, 6):
                shapes.box(k.chrome, (s * (w - 0.03), DECK + 0.08, z), (0.06, 0.16, 0.06))
        shapes.box(k.frame, (0, DECK + 0.5, front - 0.05), (2 * w, 1.0, 0.1))
    # The floor of the bed.
    shapes.box(k.frame, (0, DECK - 0.02, mid), (2 * w - 0.02, 0.04, length - 0.02), skip=("-y",))
    # Mudguards over the rear wheels (round painted fenders on the Y120) and mudflaps behind them.
    for s in (-1, 1):
        x0, x1 = (0.85, w + 0.02) if s > 0 else (-w - 0.02, -0.85)
        if bed == "flat":
            arch(body, -2.8, 0.5, 0.6, 0.65, x0, x1, 0.0, math.pi, 12)
        else:
            arch(k.trim, -2.8, 0.5, 0.6, 0.64, x0, x1, 0.0, math.pi, 12)
        shapes.box(k.rubber, (s * 1.02, 0.45, -3.45), (0.36, 0.6, 0.02))
        shapes.box(k.rubber, (s * 1.02, 0.5, 2.15 if "bonnet" not in d else 2.1), (0.36, 0.5, 0.02))
    for part, dy in ((body, 0.0),):
        livery_uvs(part, dy)

    # Glass: windscreen, side windows, back window, each on a dark pane just inside it.
    lo, hi = d["glass"]
    zf_lo, zf_hi = cab_face_z(cab, lo), cab_face_z(cab, hi)
    slope = np.array([0, hi - lo, zf_hi - zf_lo])
    n_front = np.cross(np.array([1.0, 0, 0]), slope)
    n_front /= np.linalg.norm(n_front)
    if n_front[2] < 0:
        n_front = -n_front
    inset = w - 0.14
    for part, lift in ((k.trim, 0.008), (k.glass, 0.018)):
        e = n_front * lift
        quad(part, (-inset, lo + e[1], zf_lo + e[2]), (inset, lo + e[1], zf_lo + e[2]),
             (inset, hi + e[1], zf_hi + e[2]), (-inset, hi + e[1], zf_hi + e[2]), n_front)
        for s in (-1, 1):
            x = s * (w + lift)
            z_end = min(zf_lo, zf_hi) - 0.15
            panes = [(back + 0.15, z_end)] if back > 2 or "bonnet" in d else [(back + 0.15, 2.4), (2.55, z_end)]
            if model == "NewMax":
                panes = [(2.3, z_end)]
            for z0, z1 in panes:
                quad(part, (x, lo, z0), (x, lo, z1), (x, hi - 0.05, z1), (x, hi - 0.05, z0), (s, 0, 0))
        zb = back - lift
        if model != "NewMax":
            quad(part, (-0.8, lo + 0.1, zb), (0.8, lo + 0.1, zb), (0.8, hi - 0.1, zb), (-0.8, hi - 0.1, zb), (0, 0, -1))
    # Wipers on the windscreen.
    for x in (-0.45, 0.35):
        shapes.box(k.trim, (x, lo + 0.1 + n_front[1] * 0.03, zf_lo + 0.03 + (zf_hi - zf_lo) * 0.1), (0.55, 0.02, 0.02))

    # The chassis: rails, cross members, axles with their hubs and springs, the fuel tank and its
    # straps, a battery box, the exhaust, and the bumper's mounts.
    f = k.frame
    for s in (-1, 1):
        shapes.box(f, (s * 0.5, 0.9, 0), (0.16, 0.26, 8.0))
        for z in (-2.8, 2.8):
            shapes.box(f, (s * 0.5, 0.7, z), (0.1, 0.08, 1.3))            # leaf springs
            shapes.box(f, (s * 0.5, 0.62, z), (0.09, 0.06, 0.9))
    for z in (-3.6, -1.8, 0.0, 1.8, 3.6):
        shapes.box(f, (0, 0.9, z), (1.0, 0.12, 0.12))
    for z in (-2.8, 2.8):
        shapes.cylinder(f, (0, 0.5, z), "x", 0.07, 2.2, segments=8)
    shapes.cylinder(f, (0, 0.5, -2.8), "x", 0.2, 0.35, segments=12)         # the differential
    shapes.cylinder(f, (0, 0.6, -1.0), "z", 0.05, 3.4, segments=8)          # the drive shaft
    shapes.cylinder(k.frame_chrome, (-0.88, 0.72, 0.2), "z", 0.28, 1.3, segments=16)
    for z in (-0.3, 0.7):
        shapes.cylinder(f, (-0.88, 0.72, z), "z", 0.29, 0.05, segments=16, caps=False)
    shapes.cylinder(k.frame_chrome, (-0.88, 0.93, 0.75), "y", 0.05, 0.08, segments=8)   # filler cap
    bevel_box(f, (0.9, 0.85, 0.0), (0.6, 0.45, 1.1), 0.04)                 # battery and tool box
    shapes.box(k.frame_chrome, (1.2, 0.85, 0.0), (0.02, 0.05, 0.3))
    if d["stack"]:
        zx = back - 0.16
        shapes.cylinder(k.frame_chrome, (0.95, 2.6, zx), "y", 0.07, 3.0, segments=12)
        shapes.cylinder(f, (0.95, 4.05, zx), "y", 0.075, 0.06, segments=12)
        shapes.cylinder(k.frame_chrome, (0.95, 1.5, zx), "y", 0.11, 0.6, segments=12)   # its heat shield
    else:
        shapes.cylinder(f, (0.75, 0.62, -1.0), "z", 0.05, 2.6, segments=8)
        shapes.cylinder(k.frame_chrome, (0.75, 0.62, -2.35), "z", 0.06, 0.15, segments=10)
        shapes.cylinder(k.frame_chrome, (0.75, 0.6, 0.6), "z", 0.14, 0.7, segments=12)   # the silencer
    for s in (-1, 1):
        shapes.box(f, (s * 0.5, 0.9, 4.1), (0.14, 0.14, 0.3))                # bumper mounts
    shapes.box(f, (0, 0.55, -4.0), (2.2, 0.1, 0.1))                         # the underrun bar
    for s in (-1, 1):
        shapes.box(f, (s * 0.8, 0.75, -4.0), (0.08, 0.4, 0.08))

    # Tail lamps at the back of the bed, in their housings, and the plate.
    for s in (-1, 1):
        if model in ("APF", "T300"):
            shapes.box(k.tail, (s * 0.95, 1.62, rear - 0.03), (0.3, 0.22, 0.04))
            shapes.box(k.amber, (s * 0.62, 1.62, rear - 0.03), (0.18, 0.22, 0.04))
        elif model == "Graga":
            shapes.cylinder(k.tail, (s * 0.95, 1.62, rear - 0.03), "z", 0.11, 0.04, segments=12)
            shapes.cylinder(k.amber, (s * 0.68, 1.62, rear - 0.03), "z", 0.09, 0.04, segments=12)
        else:
            shapes.box(k.tail, (s * 0.9, 1.62, rear - 0.03), (0.5, 0.14, 0.04))
            shapes.box(k.amber, (s * 0.9, 1.52, rear - 0.03), (0.5, 0.05, 0.04))
        shapes.box(k.tail_trim, (s * 0.82, 1.62, rear - 0.01), (0.72, 0.3, 0.02))
    shapes.box(k.tail_trim, (0, 1.62, rear - 0.015), (0.5, 0.22, 0.02))
    return k


def headlamp(model, side):
    """A headlamp about its node (at x = +-0.9, y = 1.2, z = 4.15): its lens, then its bezel."""
    p, bezel = Part(), Part()
    kind = DESIGNS[model]["lamp"]
    if kind == "square":
        shapes.box(p, (0, 0, 0.01), (0.36, 0.26, 0.05))
        shapes.box(bezel, (0, 0, -0.01), (0.44, 0.34, 0.05))
    elif kind == "round":
        shapes.cylinder(p, (0, 0, 0.01), "z", 0.16, 0.05, segments=18)
        shapes.cylinder(bezel, (0, 0, -0.01), "z", 0.21, 0.05, segments=18)
    elif kind == "slim":
        obox(p, (0, 0, 0.01), [(1, 0, 0), (0, math.cos(0.3), -math.sin(0.3)), (0, math.sin(0.3), math.cos(0.3))], (0.5, 0.14, 0.05))
        shapes.box(bezel, (0, 0, -0.01), (0.62, 0.2, 0.05))
    elif kind == "twin":
        for x in (-0.11, 0.11):
            shapes.cylinder(p, (x, 0, 0.01), "z", 0.09, 0.05, segments=14)
        shapes.box(bezel, (0, 0, -0.01), (0.46, 0.24, 0.05))
    else:
        shapes.box(p, (0, 0, 0.01), (0.5, 0.18, 0.05))
        shapes.box(bezel, (0, 0, -0.01), (0.58, 0.25, 0.05))
    return p, bezel


# ---- bodykit parts, about their slots' nodes ----

def front_bumper(k):
    """Stock and five fronts, each about its node (y 0.5 to 0.7 above the ground, z = 4.2)."""
    p = Part()
    if k == "Ori":  # a bevelled bar with wrapped ends, a plate's recess and a tow eye
        bevel_box(p, (0, 0, 0), (2.0, 0.35, 0.22), 0.05)
        for s in (-1, 1):
            obox(p, (s * 1.1, 0, -0.06), [(math.cos(0.5), 0, s * -math.sin(0.5)), (0, 1, 0), (s * math.sin(0.5), 0, math.cos(0.5))],
                 (0.3, 0.33, 0.18))
        shapes.box(p, (0, 0.0, 0.115), (0.52, 0.14, 0.02))
        shapes.cylinder(p, (0.55, -0.1, 0.13), "x", 0.03, 0.12, segments=8)
    elif k == 0:  # a plain bar with a lip under it
        shapes.box(p, (0, 0, 0), (2.5, 0.4, 0.28))
        shapes.box(p, (0, -0.24, 0.06), (2.3, 0.08, 0.32))
    elif k == 1:  # a tube bull bar
        for y in (-0.1, 0.2):
            shapes.cylinder(p, (0, y, 0.1), "x", 0.06, 2.4, segments=10)
        for x in (-0.45, 0.45):
            shapes.cylinder(p, (x, 0.45, 0.1), "y", 0.06, 1.4, segments=10)
        shapes.cylinder(p, (0, 1.15, 0.1), "x", 0.06, 0.96, segments=10)
    elif k == 2:  # a deep bumper with a splitter and three vents
        shapes.box(p, (0, 0.05, 0), (2.5, 0.5, 0.3))
        prism_x(p, [(-0.1, -0.25), (0.35, -0.25), (0.3, -0.2), (-0.1, -0.18)], -1.3, 1.3)
        for x in (-0.7, 0, 0.7):
            shapes.box(p, (x, 0.02, 0.16), (0.45, 0.16, 0.04))
    elif k == 3:  # a rally bumper with two spot lamps and tow hooks
        shapes.box(p, (0, 0, 0), (2.45, 0.36, 0.3))
        for x in (-0.6, 0.6):
            shapes.cylinder(p, (x, 0.35, 0.12), "z", 0.15, 0.14, segments=14)
        for x in (-0.9, 0.9):
            shapes.box(p, (x, -0.1, 0.22), (0.08, 0.12, 0.18))
    else:  # a winch bumper: a heavy plate, angled wings and the drum
        prism_x(p, [(-0.2, -0.3), (0.35, -0.25), (0.4, 0.3), (-0.2, 0.35)], -0.8, 0.8)
        for s in (-1, 1):
            obox(p, (s * 1.0, 0.0, 0.0), [(math.cos(0.5), 0, s * -math.sin(0.5)), (0, 1, 0), (s * math.sin(0.5), 0, math.cos(0.5))],
                 (0.6, 0.55, 0.3))
        shapes.cylinder(p, (0, 0.05, 0.45), "x", 0.12, 0.7, segments=12)
    return p


def rear_bumper(k):
    p = Part()
    if k == 0:  # a step bar
        shapes.box(p, (0, 0, 0), (2.4, 0.3, 0.3))
        shapes.box(p, (0, 0.16, -0.1), (1.2, 0.04, 0.35))
    elif k == 1:  # tubes and a tow ball
        shapes.cylinder(p, (0, 0.05, -0.05), "x", 0.07, 2.4, segments=10)
        for x in (-0.9, 0.9):
            shapes.cylinder(p, (x, 0.2, -0.05), "y", 0.06, 0.5, segments=8)
        shapes.box(p, (0, -0.1, -0.25), (0.12, 0.08, 0.3))
        shapes.cylinder(p, (0, -0.02, -0.38), "y", 0.06, 0.1, segments=10)
    elif k == 2:  # a diffuser with fins
        shapes.box(p, (0, 0.1, 0), (2.5, 0.3, 0.3))
        prism_x(p, [(0.1, -0.05), (0.1, -0.3), (-0.3, -0.2), (-0.15, -0.05)], -1.2, 1.2)
        for x in np.linspace(-0.9, 0.9, 6):
            shapes.box(p, (x, -0.2, -0.15), (0.04, 0.2, 0.35))
    elif k == 3:  # twin hitch plates and round reflectors
        shapes.box(p, (0, 0, 0), (2.45, 0.45, 0.25))
        for x in (-1.0, 1.0):
            shapes.cylinder(p, (x, 0.0, -0.14), "z", 0.09, 0.04, segments=12)
        for x in (-0.3, 0.3):
            shapes.box(p, (x, -0.15, -0.2), (0.1, 0.15, 0.2))
    else:  # a heavy plate with pockets for lamps and angled ends
        prism_x(p, [(0.2, -0.3), (-0.35, -0.25), (-0.4, 0.3), (0.2, 0.35)], -0.9, 0.9)
        for s in (-1, 1):
            obox(p, (s * 1.05, 0.0, 0.0), [(math.cos(0.4), 0, s * math.sin(0.4)), (0, 1, 0), (s * -math.sin(0.4), 0, math.cos(0.4))],
                 (0.5, 0.6, 0.3))
    return p


def skirt(k):
    """Side pieces on both flanks between the wheels, about the node (y about 0.3, z = 0)."""
    p = Part()
    for s in (-1, 1):
        x = s * 1.25
        if k == "Ori":
            shapes.box(p, (x, 0.1, 0), (0.05, 0.2, 4.4))
        elif k == 0:  # flat panels
            shapes.box(p, (x, 0.05, 0), (0.08, 0.32, 4.4))
        elif k == 1:  # tube steps
            shapes.cylinder(p, (x + s * 0.1, 0.05, 0), "z", 0.06, 4.2, segments=10)
            for z in (-1.6, 0, 1.6):
                shapes.box(p, (x, 0.1, z), (0.22, 0.06, 0.06))
            for z in (-1.0, 1.0):
                shapes.box(p, (x + s * 0.1, 0.12, z), (0.16, 0.02, 0.5))
        elif k == 2:  # aero skirts with a scoop ahead of the rear wheel
            prism_x(p, [(-2.3, -0.15), (2.3, -0.15), (2.3, 0.2), (-2.3, 0.28)], x - 0.05, x + 0.05)
            obox(p, (x + s * 0.05, 0.05, -1.9), [(1, 0, 0), (0, 1, 0), (0, 0, 1)], (0.06, 0.2, 0.5))
        elif k == 3:  # panels with strakes
            shapes.box(p, (x, 0.05, 0), (0.08, 0.4, 4.6))
            for y in (-0.05, 0.08, 0.2):
                shapes.box(p, (x + s * 0.05, y, 0), (0.03, 0.04, 4.3))
        else:  # rock sliders with step plates
            shapes.box(p, (x + s * 0.08, -0.02, 0), (0.16, 0.16, 5.2))
            for z in np.linspace(-2.2, 2.2, 5):
                shapes.box(p, (x, 0.12, z), (0.14, 0.2, 0.1))
            shapes.box(p, (x + s * 0.08, 0.07, 0), (0.2, 0.02, 1.6))
    return p


def mirrors(k):
    """A mirror pair beside the cab's doors, about the node (y = 2.4, z = 3.9)."""
    p = Part()
    for s in (-1, 1):
        if k == "Ori":
            shapes.box(p, (s * 1.3, 0, 0), (0.2, 0.04, 0.04))
            shapes.box(p, (s * 1.42, 0, 0), (0.06, 0.25, 0.16))
        elif k == 0:  # tall rectangles
            shapes.box(p, (s * 1.32, 0.1, 0), (0.25, 0.04, 0.04))
            shapes.box(p, (s * 1.48, 0.0, 0), (0.06, 0.45, 0.2))
        elif k == 1:  # round chrome
            shapes.box(p, (s * 1.32, 0, 0), (0.22, 0.05, 0.05))
            shapes.cylinder(p, (s * 1.5, 0, 0), "x", 0.16, 0.08, segments=16)
        elif k == 2:  # teardrop aero shells
            prism = [(-0.05, -0.1), (0.15, -0.06), (0.2, 0.05), (0.0, 0.12), (-0.12, 0.05)]
            prism_x(p, prism, s * 1.3 if s > 0 else -1.62, s * 1.62 if s > 0 else -1.3)
        elif k == 3:  # towing mirrors with a second, convex glass below
            shapes.box(p, (s * 1.4, 0.15, 0), (0.4, 0.04, 0.04))
            shapes.box(p, (s * 1.4, -0.2, 0), (0.4, 0.04, 0.04))
            shapes.box(p, (s * 1.62, 0.05, 0), (0.06, 0.5, 0.24))
            shapes.cylinder(p, (s * 1.62, -0.3, 0), "x", 0.1, 0.06, segments=12)
        else:  # long arms reaching forward and down, wide glasses
            obox(p, (s * 1.4, 0.2, 0.25), [(1, 0, 0), (0, math.cos(0.6), math.sin(0.6)), (0, -math.sin(0.6), math.cos(0.6))],
                 (0.06, 0.06, 0.7))
            shapes.box(p, (s * 1.48, -0.05, 0.45), (0.08, 0.55, 0.3))
    return p


def strobe(place):
    """A strobe lamp: its housing and a ribbed lens, about its node."""
    p = Part()
    size = {"Depan": (0.28, 0.12, 0.05), "Dashboard": (0.28, 0.08, 0.08), "Samping": (0.05, 0.12, 0.28), "Belakang": (0.28, 0.12, 0.05)}[place]
    shapes.box(p, (0, 0, 0), size)
    out = {"Depan": (0, 0, 1), "Dashboard": (0, 0, 1), "Samping": (1, 0, 0), "Belakang": (0, 0, -1)}[place]
    along = 2 if place == "Samping" else 0
    for k in (-1, 0, 1):
        c = np.array(out, float) * (max(size[0], size[2]) * 0 + min(size[0], size[2]) / 2 + 0.01)
        c[along] += k * size[along] / 3
        dims = [0.02, size[1] * 0.8, 0.02]
        dims[along] = size[along] / 4
        shapes.box(p, tuple(c), tuple(dims))
    return p


# ---- wheels ----

# Rim style and tyre style per design; the first seven are narrow, the last seven wide.
RIMS = [("spokes", 5), ("steel", 8), ("twin", 5), ("mesh", 10), ("dish", 6), ("star", 3), ("multi", 12),
        ("beadlock", 8), ("spokes", 6), ("steel", 6), ("twin", 6), ("star", 4), ("dish", 8), ("split", 7)]
TYRES = ["road", "road", "low", "low", "road", "low", "road",
         "terrain", "mud", "terrain", "mud", "low", "terrain", "mud"]


def tyre(design):
    """A tyre: a bulging sidewall with a raised ring of lettering near the rim, rounded
    shoulders and a tread of grooves and shoulder blocks (road and low tyres) or deep lugs."""
    p = Part()
    width = 0.3 if design < 7 else 0.42
    kind = TYRES[design]
    rim_r = {"low": 0.36, "road": 0.31, "terrain": 0.29, "mud": 0.27}[kind]
    h = width / 2
    R = WHEEL_RADIUS
    segments = 36
    wall = R - rim_r
    shoulder = 0.03 if kind == "low" else 0.06
    half = [(-h + 0.012, rim_r), (-h + 0.002, rim_r + 0.3 * wall), (-h - 0.006, rim_r + 0.6 * wall),
            (-h, R - shoulder), (-h + shoulder * 0.4, R - shoulder * 0.25), (-h + shoulder * 0.8, R)]
    profile = half + [(-x, r) for x, r in reversed(half)]
    lathe(p, profile, segments)
    for s in (-1, 1):   # the lettering band on each wall
        band = [(s * (h + 0.003), rim_r + 0.42 * wall), (s * (h + 0.003), rim_r + 0.52 * wall)]
        lathe(p, band if s < 0 else band[::-1], segments)
    if kind in ("terrain", "mud"):
        blocks = 20 if kind == "terrain" else 14
        deep = 0.03 if kind == "terrain" else 0.05
        for j in range(blocks):
            t = 2 * math.pi * (j + 0.5) / blocks
            radial = (0, math.cos(t), math.sin(t))
            tangent = (0, -math.sin(t), math.cos(t))
            for side in (-1, 1):
                off = side * width / 4 + (0.03 if j % 2 else -0.03)
                c = (off, (R + deep / 2) * radial[1], (R + deep / 2) * radial[2])
                obox(p, c, [(1, 0, 0), radial, tangent], (width / 2 - 0.04, deep, 0.1 if kind == "terrain" else 0.14))
    else:
        for x in ((-h / 2, h / 2) if kind == "road" else (0.0,)):
            lathe(p, [(x - 0.012, R + 0.004), (x + 0.012, R + 0.004)], segments)
        blocks = 24
        for j in range(blocks):
            t = 2 * math.pi * (j + 0.5) / blocks
            radial = (0, math.cos(t), math.sin(t))
            tangent = (0, -math.sin(t), math.cos(t))
            for side in (-1, 1):
                c = (side * (h - 0.045), (R + 0.004) * radial[1], (R + 0.004) * radial[2])
                obox(p, c, [(1, 0, 0), radial, tangent], (0.05, 0.012, 0.07))
    return p


def rim(design, side):
    """The rim seen from outside the truck: `side` is -1 for the left wheels, +1 for the right.
    Its face, and the dark of the holes through a steel face (a part of its own, in the file's
    dark material, as the truck's rim material paints only the face)."""
    p, holes = Part(), Part()
    style, count = RIMS[design]
    width = 0.3 if design < 7 else 0.42
    kind = TYRES[design]
    rim_r = {"low": 0.36, "road": 0.31, "terrain": 0.29, "mud": 0.27}[kind]
    face = side * (width / 2 - 0.04)
    # The barrel and its outer lip.
    lathe(p, [(-side * width / 2 + side * 0.02, rim_r - 0.005), (face, rim_r - 0.005)][::side], 24)
    lip = [(face - side * 0.01, rim_r - 0.03), (face + side * 0.015, rim_r + 0.01)]
    lathe(p, lip if side > 0 else lip[::-1], 24)
    hub = 0.09 if style != "dish" else 0.14
    shapes.cylinder(p, (face, 0, 0), "x", hub, 0.06, segments=12)
    inset = face - side * (0.04 if style in ("dish", "steel") else 0.02)

    def spoke(t, half_w, depth, reach=rim_r - 0.02, start=hub, x=None, twist=0.0):
        radial = np.array([0, math.cos(t), math.sin(t)])
        tangent = np.array([0, -math.sin(t), math.cos(t)])
        mid = (start + reach) / 2
        c = np.array([face if x is None else x, 0, 0]) + radial * mid
        axes = [radial, tangent * math.cos(twist) + np.array([1, 0, 0]) * math.sin(twist), np.cross(radial, tangent)]
        axes[2] = np.cross(axes[0], axes[1])
        obox(p, c, axes, (reach - start, 2 * half_w, depth))

    if style == "spokes":
        for j in range(count):
            spoke(2 * math.pi * j / count, 0.035, 0.04)
    elif style == "twin":
        for j in range(count):
            t = 2 * math.pi * j / count
            for dt in (-0.09, 0.09):
                spoke(t + dt, 0.016, 0.035)
    elif style == "star":
        for j in range(count):
            spoke(2 * math.pi * j / count, 0.06, 0.05)
            spoke(2 * math.pi * (j + 0.5) / count, 0.02, 0.03, reach=rim_r * 0.6)
    elif style == "multi":
        for j in range(count):
            spoke(2 * math.pi * j / count, 0.012, 0.03)
    elif style == "mesh":
        for j in range(count):
            t = 2 * math.pi * j / count
            spoke(t, 0.012, 0.03, twist=0.5)
            spoke(t, 0.012, 0.03, twist=-0.5)
    elif style == "split":
        for j in range(count):
            t = 2 * math.pi * j / count
            spoke(t, 0.03, 0.035, reach=rim_r * 0.6)
            spoke(t + 0.12, 0.015, 0.03, start=rim_r * 0.55)
            spoke(t - 0.12, 0.015, 0.03, start=rim_r * 0.55)
    else:
        # Steel, dish and beadlock faces: a disc, with holes shown as dark-through rings of bolts
        # (steel), a deep flat dish with a ring of bolts (dish), or a bolted outer ring (beadlock).
        lathe(p, [(inset, hub), (inset, rim_r - 0.01)][::side] if side > 0 else [(inset, rim_r - 0.01), (inset, hub)], 24)
        ring_r = {"steel": rim_r * 0.62, "dish": rim_r * 0.75, "beadlock": rim_r - 0.02}[style]
        for j in range(count):
            t = 2 * math.pi * j / count
            if style == "steel":
                # A hole: its dark just proud of the disc, in a raised collar.
                c = (inset + side * 0.004, ring_r * math.cos(t), ring_r * math.sin(t))
                shapes.cylinder(holes, c, "x", 0.042, 0.006, segments=10)
                shapes.cylinder(p, (inset + side * 0.002, c[1], c[2]), "x", 0.05, 0.006, segments=10, caps=False)
                continue
            # A dish's bolts stand on its face; a beadlock's on its outer ring.
            x = inset + side * 0.015 if style == "dish" else face + side * 0.03
            shapes.cylinder(p, (x, ring_r * math.cos(t), ring_r * math.sin(t)), "x", 0.02, 0.03, segments=6)
        if style == "beadlock":
            lathe(p, [(face + side * 0.02, rim_r - 0.04), (face + side * 0.02, rim_r + 0.005)][::side], 24)
    return p, holes


# ---- files and prefabs ----

def triangles(parts):
    return sum(p.triangles() for p in parts)


def check(name, part):
    if part.triangles() > PART_TRIANGLES:
        raise SystemExit(f"{name}: {part.triangles()} triangles, over {PART_TRIANGLES}")


def make(assets):
    wheels = Glb()
    rubber = wheels.material("Karet", colour=(0.07, 0.07, 0.075, 1), rough=0.95)
    plain = wheels.material("Velg", colour=(0.5, 0.5, 0.52, 1), rough=0.4)
    through = wheels.material("VelgLubang", colour=(0.04, 0.04, 0.045, 1), rough=0.9)
    wheel_tris = []
    for i in range(WHEEL_DESIGNS):
        t = tyre(i)
        check(f"Ban{i}", t)
        wheels.node(f"Ban{i}", wheels.mesh(f"Ban{i}", {rubber: t}))
        sides = []
        for side, word in ((-1, "Kiri"), (1, "Kanan")):
            r, holes = rim(i, side)
            check(f"Velg{i}{word}", r)
            wheels.node(f"Velg{i}{word}", wheels.mesh(f"Velg{i}{word}", {plain: r, through: holes}))
            sides.append(r.triangles() + holes.triangles())
        wheel_tris.append(t.triangles() + max(sides))
    wheels.write(os.path.join(assets, "models", "roda.glb"))

    kit = Glb()
    kit_mat = kit.material("Bodykit", colour=(0.37, 0.39, 0.41, 1), rough=0.5)
    glow = kit.material("Strobo", colour=(1, 0.3, 0.3, 1), emission=(1, 0.3, 0.3))
    kit_tris = {}
    for word, make_part, kinds in (("Depan", front_bumper, ["Ori", 0, 1, 2, 3, 4]), ("Belakang", rear_bumper, [0, 1, 2, 3, 4]),
                                   ("Skirt", skirt, ["Ori", 0, 1, 2, 3, 4]), ("Spion", mirrors, ["Ori", 0, 1, 2, 3, 4])):
        for k in kinds:
            name = f"{word}{k}"
            part = make_part(k)
            check(name, part)
            kit.node(name, kit.mesh(name, {kit_mat: part}))
            kit_tris[word] = max(kit_tris.get(word, 0), part.triangles())
    for place in ("Depan", "Dashboard", "Samping", "Belakang"):
        part = strobe(place)
        kit.node("Strobo" + place, kit.mesh("Strobo" + place, {glow: part}))
        kit_tris["Strobo"] = kit_tris.get("Strobo", 0) + 3 * part.triangles()
    kit.write(os.path.join(assets, "models", "bodykit.glb"))

    for model in MODELS:
        g = Glb()
        # The paint comes first in the body's mesh: it is the part the paint and livery address.
        paint = g.material("Cat" + model, colour=(0.8, 0.8, 0.8, 1), rough=0.5)
        chrome = g.material("Krom", colour=(0.78, 0.8, 0.83, 1), rough=0.15)
        rubber = g.material("Karet", colour=(0.06, 0.06, 0.065, 1), rough=0.95)
        trim = g.material("Trim", colour=(0.13, 0.135, 0.14, 1), rough=0.7)
        glass_m = g.material("Kaca", colour=(0.62, 0.79, 0.89, 0.75), rough=0.1)
        frame_m = g.material("Sasis", colour=(0.12, 0.12, 0.13, 1), rough=0.8)
        tail_m = g.material("LampuRem", colour=(0.8, 0.05, 0.05, 1), emission=(0.6, 0.02, 0.02))
        amber_m = g.material("LampuSein", colour=(1.0, 0.55, 0.1, 1), emission=(0.5, 0.25, 0.02))
        lamp_m = g.material("LampuDepan", colour=(1, 0.95, 0.85, 1), emission=(0.9, 0.85, 0.7))
        k = truck(model)
        lamps = [headlamp(model, s) for s in (-1, 1)]
        # The headlamps' bezels are chrome on the body, about each lamp's node.
        for s, (_, bezel) in zip((-1, 1), lamps):
            for P, N, U, I in zip(bezel.pos, bezel.nrm, bezel.uv0, bezel.idx):
                k.chrome.add(P + np.array([s * 0.9, 1.2, 4.15], np.float32), N, U, U, I - I.min())
        # The body is placed 1.5 m up and the glass at its cab: their meshes are about those nodes.
        # The chrome, the rubber and the lamps' lenses are drawn about the chassis's and the tail
        # lamps' nodes, which cast no shadow: each kind of part is a draw call, and one more in
        # the shadow pass for the parts that cast one.
        for part, dy, dz in ((k.body, -1.5, 0.0), (k.trim, -1.5, 0.0), (k.glass, -2.2, -3.2)):
            for arr in part.pos:
                arr[:, 1] += dy
                arr[:, 2] += dz
        livery_uvs(k.trim, 1.5)
        meshes = (("Body", {paint: k.body, trim: k.trim}),
                  ("Kaca", {glass_m: k.glass}),
                  ("Sasis", {frame_m: k.frame, chrome: k.chrome, rubber: k.rubber}),
                  ("LampuBelakang", {tail_m: k.tail, amber_m: k.amber}),
                  # One lamp for both sides, so that the pair is one draw.
                  ("LampuDepan", {lamp_m: lamps[0][0]}))
        own = 0
        for name, parts in meshes:
            for m, part in parts.items():
                own += part.triangles()
            g.node(name, g.mesh(name, parts))
        total = own + 4 * max(wheel_tris) + kit_tris["Depan"] + kit_tris["Belakang"] \
            + kit_tris["Skirt"] + kit_tris["Spion"] + kit_tris["Strobo"]
        if total > TRUCK_TRIANGLES:
            raise SystemExit(f"{model}: {total} triangles with its parts and wheels, over {TRUCK_TRIANGLES}")
        if own + 4 * min(wheel_tris) < TRUCK_TRIANGLES_LEAST:
            raise SystemExit(f"{model}: {own + 4 * min(wheel_tris)} triangles on its stock wheels, under {TRUCK_TRIANGLES_LEAST}")
        g.write(os.path.join(assets, "models", f"truk_{model.lower()}.glb"))
        prefab(assets, model)


WHEEL_PLACES = ["DepanKiri", "DepanKanan", "BelakangKiri", "BelakangKanan"]


# Where the stock front bumper's top meets the cab's underside, and each variant by as much again.
BUMPER_Y = {"Ori": 0.9, "Depan0": 0.85, "Depan1": 0.9, "Depan2": 0.95, "Depan3": 1.0, "Depan4": 1.05}


def place(model, rel, n):
    """Sets the slots' places on this truck: the bumpers under its face, the mirrors at its doors,
    the strobes on its face, its dashboard, its tool box and the back of its bed."""
    d = DESIGNS[model]
    face = 4.1 if "bonnet" in d else cab_face_z(d["cab"], 1.2)
    parts = rel.split("/")
    old = n.get("position")
    if rel.startswith("/Bodykit/Depan/"):
        n["position"] = [0, BUMPER_Y[parts[3]], round(face + 0.1, 3)]
    elif rel.startswith("/Bodykit/Spion/"):
        y, z = d["mirror"]
        lift = 0.0 if parts[3] == "Ori" else 0.03 * int(parts[3][len("Spion"):])
        n["position"] = [0, round(y + lift, 3), z]
    elif rel.startswith("/Strobo/") and len(parts) == 4:
        x = old[0]
        n["position"] = {"Depan": [x, 1.2, round(face + 0.03, 3)], "Dashboard": [x, 2.6, d["dash"]],
                         "Samping": [1.23, 0.9, old[2]], "Belakang": [x, 1.85, -4.13]}[parts[2]]


def prefab(assets, model):
    """Points the Model prefab's nodes at the meshes; names, paths, order and scripts stay."""
    path = os.path.join(assets, "prefabs", f"Model{model}.json")
    doc = json.load(open(path))
    root = f"/Model{model}"
    added = {f"{root}/Sasis", f"{root}/LampuBelakang"} | {f"{root}/Roda/{w}/Velg{i}/Ban" for w in WHEEL_PLACES for i in range(WHEEL_DESIGNS)}
    nodes = [n for n in doc["nodes"] if n["path"] not in added]
    truck_file = f"models/truk_{model.lower()}.glb"

    def mesh(n, name):
        n.pop("scale", None)
        n["components"]["MeshRenderer"]["mesh"] = name

    for n in nodes:
        rel = n["path"][len(root):]
        parts = rel.split("/")
        place(model, rel, n)
        if "components" not in n or "MeshRenderer" not in n["components"]:
            continue
        if rel == "/Body":
            mesh(n, truck_file + "#Body")
        elif rel == "/Cabin":
            mesh(n, truck_file + "#Kaca")
        elif rel.startswith("/Lampu/"):
            mesh(n, truck_file + "#LampuDepan")
        elif rel.startswith("/Bodykit/"):
            slot, piece = parts[2], parts[3]
            mesh(n, f"models/bodykit.glb#{slot}{'Ori' if piece == 'Ori' else piece[len(slot):]}")
        elif rel.startswith("/Roda/"):
            side = "Kiri" if parts[2].endswith("Kiri") else "Kanan"
            mesh(n, f"models/roda.glb#{parts[3]}{side}")
        elif rel.startswith("/Strobo/"):
            mesh(n, f"models/bodykit.glb#Strobo{parts[2]}")
    nodes.append({"path": f"{root}/Sasis", "components": {"MeshRenderer": {"mesh": truck_file + "#Sasis", "castShadows": False}}})
    nodes.append({"path": f"{root}/LampuBelakang", "components": {"MeshRenderer": {"mesh": truck_file + "#LampuBelakang", "castShadows": False}}})
    for w in WHEEL_PLACES:
        for i in range(WHEEL_DESIGNS):
            nodes.append({"path": f"{root}/Roda/{w}/Velg{i}/Ban", "components": {"MeshRenderer": {"mesh": f"models/roda.glb#Ban{i}"}}})
    doc["nodes"] = nodes
    with open(path, "w") as f:
        json.dump(doc, f, indent=2)
        f.write("\n")
