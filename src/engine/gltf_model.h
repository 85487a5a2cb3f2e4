#pragma once
// Models from glTF 2.0 binary files (assets/models/*.glb): meshes with positions, normals and two
// texture-coordinate sets, materials with base colour, texture and emission, and the node
// hierarchy. A prefab or scene names a mesh by file and node path: "models/yard.glb#Gate" is the
// node Gate with everything under it, in Gate's own space; "models/yard.glb#Yard/Gate" the node
// Gate under Yard; "models/yard.glb" the whole file in its own space. A mesh made of parts with
// different materials lists them in its `subMeshes`.
//
// A file is read and checked whole before anything is made from it, so a broken file (truncated,
// not glTF, an index or accessor out of range, a picture that does not decode) is one LoadError
// naming the file and what is wrong, and no part of it is used.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render_assets.h"
#include "media/image.h"

namespace muatan {

// Pictures inside a model file are refused above this size.
inline constexpr uint32_t kMaxModelTextureSide = 1024;

// One model file, checked and decoded: what a mesh of it is built from.
struct GlbModel {
  struct Part {
    std::vector<Vec3> positions, normals;
    std::vector<Vec2> uv0, uv1;
    std::vector<uint32_t> indices;
    int material = -1;  // index into materials, or -1 for the default look
  };
  struct Node {
    std::string name;
    int parent = -1;
    double local[16];  // column-major, as glTF writes it
    std::vector<Part> parts;
  };
  std::string name;  // "models/yard.glb"
  std::vector<MaterialRef> materials;
  std::vector<Node> nodes;  // parents before children

  // The node at `path` ("Gate", "Yard/Gate"): a node whose name is unique may be named alone.
  // -1 when none matches, or when a lone name is shared by several nodes.
  int FindNode(std::string_view path) const;
  // The mesh of node `node` and everything under it, in that node's space (node -1: the whole
  // file in the file's space), named `meshName`. Parts with different materials are sub-meshes.
  MeshRef BuildMesh(int node, std::string meshName) const;
  // The node's path from the file's root: "Yard/Gate".
  std::string PathOf(int node) const;
};

// Throws LoadError naming `name` when the bytes are not a model this engine can use.
GlbModel ParseGlbModel(std::span<const uint8_t> bytes, std::string name);
// Reads the file and parses it; LoadError when it cannot be read.
GlbModel LoadGlbModel(const std::filesystem::path& path, std::string name);

}  // namespace muatan
