"""Shapes added to a Part: boxes, prisms, cylinders, rings, arrows, ground strips.

Faces wind counter-clockwise seen from outside. Texture set 0 repeats every `tile` metres
(world-sized), set 1 spans each face or strip once (0 to 1), for pictures laid over a whole face.
"""
import math

import numpy as np


def box(part, centre, size, tile=1.0, skip=()):
    hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
    faces = {"+x": ((1, 0, 0), (0, 0, -1), (0, 1, 0)), "-x": ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
             "+y": ((0, 1, 0), (1, 0, 0), (0, 0, -1)), "-y": ((0, -1, 0), (1, 0, 0), (0, 0, 1)),
             "+z": ((0, 0, 1), (1, 0, 0), (0, 1, 0)), "-z": ((0, 0, -1), (-1, 0, 0), (0, 1, 0))}
    half = np.array([hx, hy, hz])
    for key, (n, u, v) in faces.items():
        if key in skip:
            continue
        n, u, v = np.array(n, float), np.array(u, float), np.array(v, float)
        su, sv = abs(u @ half), abs(v @ half)
        centre_f = np.array(centre) + n * abs(n @ half)
        corners = [centre_f + u * su * a + v * sv * b for a, b in ((-1, -1), (1, -1), (1, 1), (-1, 1))]
        uv0 = [((a + 1) * su / tile, (b + 1) * sv / tile) for a, b in ((-1, -1), (1, -1), (1, 1), (-1, 1))]
        uv1 = [((a + 1) / 2, (1 - b) / 2) for a, b in ((-1, -1), (1, -1), (1, 1), (-1, 1))]
        part.add(corners, [n] * 4, uv0, uv1, [0, 1, 2, 0, 2, 3])


def cylinder(part, centre, axis, radius, length, segments=10, tile=1.0, caps=True):
    """A cylinder along axis 'x', 'y' or 'z'."""
    a = {"x": 0, "y": 1, "z": 2}[axis]
    b, c = [(1, 2), (2, 0), (0, 1)][a]
    centre = np.array(centre, float)
    pos, nrm, uv0, uv1 = [], [], [], []
    for i in range(segments + 1):
        t = 2 * math.pi * i / segments
        d = np.zeros(3)
        d[b], d[c] = math.cos(t), math.sin(t)
        for s in (-0.5, 0.5):
            p = centre + d * radius
            p[a] += s * length
            pos.append(p)
            nrm.append(d)
            uv0.append((i / segments * 2 * math.pi * radius / tile, (s + 0.5) * length / tile))
            uv1.append((i / segments, s + 0.5))
    idx = []
    for i in range(segments):
        k = 2 * i
        idx += [k, k + 2, k + 3, k, k + 3, k + 1]
    part.add(pos, nrm, uv0, uv1, idx)
    if caps:
        for s in (-0.5, 0.5):
            n = np.zeros(3)
            n[a] = 1 if s > 0 else -1
            ring = []
            for i in range(segments):
                t = 2 * math.pi * i / segments
                d = np.zeros(3)
                d[b], d[c] = math.cos(t), math.sin(t)
                p = centre + d * radius
                p[a] += s * length
                ring.append(p)
            mid = centre.copy()
            mid[a] += s * length
            cap_pos = [mid] + ring
            cap_uv = [(0.5, 0.5)] + [(0.5 + 0.5 * math.cos(2 * math.pi * i / segments),
                                      0.5 + 0.5 * math.sin(2 * math.pi * i / segments)) for i in range(segments)]
            idx = []
            for i in range(segments):
                j = (i + 1) % segments
                idx += [0, 1 + i, 1 + j] if s > 0 else [0, 1 + j, 1 + i]
            part.add(cap_pos, [n] * len(cap_pos), cap_uv, cap_uv, idx)


def gable_roof(part, centre, width, depth, rise, tile=1.0):
    """A ridge roof along z over a width x depth footprint whose eaves are at centre's height."""
    cx, cy, cz = centre
    w, d = width / 2, depth / 2
    slope = math.hypot(w, rise)
    for side in (-1, 1):
        n = np.array([side * rise, w, 0]) / slope
        eave, ridge = (cx + side * w, cy, 0), (cx, cy + rise, 0)
        corners = [(eave[0], eave[1], cz - d), (eave[0], eave[1], cz + d), (ridge[0], ridge[1], cz + d), (ridge[0], ridge[1], cz - d)]
        if side < 0:
            corners = [corners[1], corners[0], corners[3], corners[2]]
        uv0 = [(0, 0), (depth / tile, 0), (depth / tile, slope / tile), (0, slope / tile)]
        part.add(corners, [n] * 4, uv0, [(0, 0), (1, 0), (1, 1), (0, 1)], [0, 2, 1, 0, 3, 2])
    for side in (-1, 1):
        n = np.array([0, 0, side], float)
        tri = [(cx - w, cy, cz + side * d), (cx + w, cy, cz + side * d), (cx, cy + rise, cz + side * d)]
        if side < 0:
            tri = [tri[1], tri[0], tri[2]]
        part.add(tri, [n] * 3, [(0, 0), (width / tile, 0), (width / 2 / tile, rise / tile)],
                 [(0, 0), (1, 0), (0.5, 1)], [0, 1, 2])


def ring(part, centre, inner, outer, segments=32):
    """A flat ring facing up."""
    cx, cy, cz = centre
    pos, uv = [], []
    for i in range(segments + 1):
        t = 2 * math.pi * i / segments
        for r in (inner, outer):
            pos.append((cx + r * math.sin(t), cy, cz + r * math.cos(t)))
            uv.append((i / segments, 0 if r == inner else 1))
    idx = []
    for i in range(segments):
        k = 2 * i
        idx += [k, k + 1, k + 3, k, k + 3, k + 2]
    part.add(pos, [(0, 1, 0)] * len(pos), uv, uv, idx)


def extrude(part, outline, depth, centre=(0, 0, 0)):
    """A flat outline in the x-y plane (counter-clockwise), given thickness along z."""
    cx, cy, cz = centre
    n = len(outline)
    for side in (-1, 1):
        z = cz + side * depth / 2
        pos = [(cx + x, cy + y, z) for x, y in outline]
        idx = []
        # The outline is convex or a fan from its first point covers it (arrows are).
        for i in range(1, n - 1):
            idx += [0, i, i + 1] if side > 0 else [0, i + 1, i]
        part.add(pos, [(0, 0, side)] * n, [(x, y) for x, y in outline], [(x, y) for x, y in outline], idx)
    for i in range(n):
        (x0, y0), (x1, y1) = outline[i], outline[(i + 1) % n]
        length = math.hypot(x1 - x0, y1 - y0)
        nrm = (( y1 - y0) / length, -(x1 - x0) / length, 0)
        pos = [(cx + x0, cy + y0, cz - depth / 2), (cx + x1, cy + y1, cz - depth / 2),
               (cx + x1, cy + y1, cz + depth / 2), (cx + x0, cy + y0, cz + depth / 2)]
        part.add(pos, [nrm] * 4, [(0, 0), (1, 0), (1, 1), (0, 1)], [(0, 0), (1, 0), (1, 1), (0, 1)], [0, 1, 2, 0, 2, 3])


def strip(part, points, width, height_at, lift=0.06, tile=8.0, offset=0.0, u_range=(0.0, 1.0)):
    """A flat band of `width` along a polyline of (x, z) points, each vertex `lift` above the
    ground that `height_at(x, z)` gives; its middle `offset` metres to the left of the line, its
    picture's across-coordinate running over `u_range` (a region of a shared picture)."""
    pts = np.asarray(points, float)
    pos, nrm, uv0, uv1 = [], [], [], []
    travelled = 0.0
    total = float(np.sum(np.linalg.norm(np.diff(pts, axis=0), axis=1)))
    for i, p in enumerate(pts):
        a = pts[max(i - 1, 0)]
        b = pts[min(i + 1, len(pts) - 1)]
        d = b - a
        d /= np.linalg.norm(d)
        left = np.array([-d[1], d[0]])
        if i > 0:
            travelled += float(np.linalg.norm(p - pts[i - 1]))
        for s in (-0.5, 0.5):
            q = p + left * (offset + width * s)
            pos.append((q[0], height_at(q[0], q[1]) + lift, q[1]))
            nrm.append((0, 1, 0))
            uv0.append((u_range[0] + (s + 0.5) * (u_range[1] - u_range[0]), travelled / tile))
            uv1.append((s + 0.5, travelled / total))
    idx = []
    for i in range(len(pts) - 1):
        k = 2 * i
        idx += [k, k + 2, k + 3, k, k + 3, k + 1]
    # Wind every triangle upward, whichever way the line runs.
    P = np.array(pos)
    tris = np.array(idx).reshape(-1, 3)
    up = np.cross(P[tris[:, 1]] - P[tris[:, 0]], P[tris[:, 2]] - P[tris[:, 0]])[:, 1]
    tris[up < 0] = tris[up < 0][:, [0, 2, 1]]
    part.add(pos, nrm, uv0, uv1, tris.reshape(-1))
