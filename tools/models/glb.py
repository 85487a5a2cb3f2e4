"""Writes glTF 2.0 binary files (.glb) and PNG pictures from numpy arrays.

Everything written depends only on the arrays given, in the order given, so running the
generator again gives byte-identical files.
"""
import json
import struct
import zlib

import numpy as np

# Pictures a phone keeps: at most this many pixels a side (the engine refuses larger ones).
TEXTURE_SIDE = 1024


def png_bytes(rgb):
    """An RGB or RGBA uint8 array (rows top to bottom) as PNG bytes."""
    rgb = np.ascontiguousarray(rgb, dtype=np.uint8)
    h, w, c = rgb.shape
    colour_type = {3: 2, 4: 6}[c]
    raw = b"".join(b"\x00" + rgb[y].tobytes() for y in range(h))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", w, h, 8, colour_type, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


class Part:
    """Triangles of one material: positions, normals, two texture-coordinate sets, indices."""

    def __init__(self):
        self.pos, self.nrm, self.uv0, self.uv1, self.idx = [], [], [], [], []
        self.count = 0

    def add(self, pos, nrm, uv0, uv1, idx):
        pos = np.asarray(pos, np.float32).reshape(-1, 3)
        self.pos.append(pos)
        self.nrm.append(np.asarray(nrm, np.float32).reshape(-1, 3))
        self.uv0.append(np.asarray(uv0, np.float32).reshape(-1, 2))
        self.uv1.append(np.asarray(uv1, np.float32).reshape(-1, 2))
        self.idx.append(np.asarray(idx, np.uint32).reshape(-1) + self.count)
        self.count += len(pos)

    def arrays(self):
        return (np.concatenate(self.pos), np.concatenate(self.nrm), np.concatenate(self.uv0),
                np.concatenate(self.uv1), np.concatenate(self.idx))

    def triangles(self):
        return sum(len(i) for i in self.idx) // 3


class Glb:
    def __init__(self):
        self.doc = {"asset": {"version": "2.0", "generator": "muatan tools/models"},
                    "scene": 0, "scenes": [{"nodes": []}], "nodes": [], "meshes": [],
                    "materials": [], "accessors": [], "bufferViews": [], "buffers": []}
        self.bin = bytearray()
        self.material_index = {}

    def _view(self, data, target=None):
        while len(self.bin) % 4:
            self.bin.append(0)
        view = {"buffer": 0, "byteOffset": len(self.bin), "byteLength": len(data)}
        if target:
            view["target"] = target
        self.bin += data
        self.doc["bufferViews"].append(view)
        return len(self.doc["bufferViews"]) - 1

    def _accessor(self, array, kind, component, target, bounds=False):
        view = self._view(array.tobytes(), target)
        acc = {"bufferView": view, "componentType": component, "count": int(array.shape[0]), "type": kind}
        if bounds:
            acc["min"] = [float(v) for v in array.min(axis=0)]
            acc["max"] = [float(v) for v in array.max(axis=0)]
        self.doc["accessors"].append(acc)
        return len(self.doc["accessors"]) - 1

    def material(self, name, colour=(1, 1, 1, 1), texture=None, emission=None, rough=0.9):
        """A material by name, made once; `texture` is an RGB array, `emission` an RGB triple."""
        if name in self.material_index:
            return self.material_index[name]
        pbr = {"baseColorFactor": [float(c) for c in colour], "metallicFactor": 0.0, "roughnessFactor": rough}
        if texture is not None:
            if max(texture.shape[:2]) > TEXTURE_SIDE:
                raise ValueError(f"{name}: picture over {TEXTURE_SIDE} pixels a side")
            view = self._view(png_bytes(texture))
            self.doc.setdefault("images", []).append({"name": name, "bufferView": view, "mimeType": "image/png"})
            self.doc.setdefault("samplers", [{"magFilter": 9729, "minFilter": 9987, "wrapS": 10497, "wrapT": 10497}])
            self.doc.setdefault("textures", []).append({"sampler": 0, "source": len(self.doc["images"]) - 1})
            pbr["baseColorTexture"] = {"index": len(self.doc["textures"]) - 1, "texCoord": 0}
        mat = {"name": name, "pbrMetallicRoughness": pbr}
        if emission is not None:
            mat["emissiveFactor"] = [float(c) for c in emission]
        self.doc["materials"].append(mat)
        self.material_index[name] = len(self.doc["materials"]) - 1
        return self.material_index[name]

    def mesh(self, name, parts):
        """A mesh from {material index: Part}."""
        prims = []
        for material, part in parts.items():
            if part.count == 0:
                continue
            pos, nrm, uv0, uv1, idx = part.arrays()
            big = pos.shape[0] > 65535
            indices = idx.astype(np.uint32 if big else np.uint16)
            prims.append({"attributes": {
                "POSITION": self._accessor(pos, "VEC3", 5126, 34962, bounds=True),
                "NORMAL": self._accessor(nrm, "VEC3", 5126, 34962),
                "TEXCOORD_0": self._accessor(uv0, "VEC2", 5126, 34962),
                "TEXCOORD_1": self._accessor(uv1, "VEC2", 5126, 34962)},
                "indices": self._accessor(indices, "SCALAR", 5125 if big else 5123, 34963),
                "material": material, "mode": 4})
        self.doc["meshes"].append({"name": name, "primitives": prims})
        return len(self.doc["meshes"]) - 1

    def node(self, name, mesh=None, parent=None, translation=None, rotation=None):
        node = {"name": name}
        if mesh is not None:
            node["mesh"] = mesh
        if translation is not None:
            node["translation"] = [float(v) for v in translation]
        if rotation is not None:
            node["rotation"] = [float(v) for v in rotation]
        self.doc["nodes"].append(node)
        index = len(self.doc["nodes"]) - 1
        if parent is None:
            self.doc["scenes"][0]["nodes"].append(index)
        else:
            self.doc["nodes"][parent].setdefault("children", []).append(index)
        return index

    def write(self, path):
        while len(self.bin) % 4:
            self.bin.append(0)
        self.doc["buffers"] = [{"byteLength": len(self.bin)}]
        for key in ["images", "samplers", "textures"]:
            if key in self.doc and not self.doc[key]:
                del self.doc[key]
        text = json.dumps(self.doc, separators=(",", ":")).encode()
        text += b" " * ((4 - len(text) % 4) % 4)
        total = 12 + 8 + len(text) + 8 + len(self.bin)
        out = struct.pack("<III", 0x46546C67, 2, total)
        out += struct.pack("<II", len(text), 0x4E4F534A) + text
        out += struct.pack("<II", len(self.bin), 0x004E4942) + bytes(self.bin)
        with open(path, "wb") as f:
            f.write(out)
