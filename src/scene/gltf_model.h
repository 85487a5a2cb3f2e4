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
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scene/render_assets.h"
#include "media/image.h"

namespace muatan {

class WorkerPool;

// Pictures inside a model file are refused above this size.
inline constexpr uint32_t kMaxModelTextureSide = 1024;
// A model file, and each file its buffers and pictures name, is refused above this size; the
// files of one model together above kMaxModelBytes.
inline constexpr uint64_t kMaxModelFileBytes = uint64_t{64} << 20;
inline constexpr uint64_t kMaxModelBytes = uint64_t{128} << 20;
// The pictures of one model: how many, and how many pixels they decode to together.
inline constexpr size_t kMaxModelPictures = 256;
inline constexpr uint64_t kMaxModelPicturePixels = uint64_t{32} << 20;

// One model file, checked and decoded: what a mesh of it is built from.
struct GlbModel {
  // The bytes the parts look at: the file's buffers as read, where their values are already of
  // the parts' types (tightly packed floats, 32-bit indices), and the values made from the rest.
  // Shared, so a copy of the model looks at the same bytes.
  struct Store {
    std::vector<std::vector<unsigned char>> buffers;
    std::vector<std::vector<Vec3>> vec3s;
    std::vector<std::vector<Vec2>> vec2s;
    std::vector<std::vector<uint32_t>> indices;
  };
  struct Part {
    std::span<const Vec3> positions, normals;
    std::span<const Vec2> uv0, uv1;
    std::span<const uint32_t> indices;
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
  std::shared_ptr<const Store> store;

  // The node at `path` ("Gate", "Yard/Gate"): a node whose name is unique may be named alone.
  // -1 when none matches, or when a lone name is shared by several nodes.
  int FindNode(std::string_view path) const;
  // The mesh of node `node` and everything under it, in that node's space (node -1: the whole
  // file in the file's space), named `meshName`. Parts with different materials are sub-meshes.
  MeshRef BuildMesh(int node, std::string meshName) const;
  // The node's path from the file's root: "Yard/Gate".
  std::string PathOf(int node) const;
};

// Throws LoadError naming `name` when the bytes are not a model this engine can use. The files
// its buffers and pictures name (by URI) are read from the model's own folder inside
// `assetRoot`, where `name` is its path ("models/yard.glb"), and only from inside it: an absolute
// URI, one through "..", a link leading out, a folder, a pipe or a file above the budget is a
// LoadError. Without `assetRoot`, a model that names other files is refused. With `workers`, its
// pictures are decoded side by side (the error is the same: the first broken picture's).
GlbModel ParseGlbModel(std::span<const uint8_t> bytes, std::string name, const std::filesystem::path& assetRoot = {},
                       WorkerPool* workers = nullptr);
// Reads the model file `name` of the asset folder (opened as every file the game reads, see
// game_file.h) and parses it. Every failure, running out of memory included, is a LoadError
// naming the file.
GlbModel LoadGlbModel(const std::filesystem::path& assetRoot, std::string name, WorkerPool* workers = nullptr);

}  // namespace muatan
