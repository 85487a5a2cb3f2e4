#pragma once
// The render assets components point at: materials shared by every mesh that uses them,
// meshes, and the names of assets a front end resolves.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/math.h"
#include "scene/asset_refs.h"
#include "media/image.h"

namespace muatan {

// A material shared by every mesh that uses it, in every scene, for the whole process.
struct RenderMaterial {
  std::string name;
  std::string shader;
  Colour colour = Colour::White();
  TextureRef mainTexture;
  std::unordered_map<std::string, Colour> colours;
  std::unordered_map<std::string, float> floats;

  Colour GetColour(const std::string& property) const;
  float GetFloat(const std::string& property) const;
  void SetColour(const std::string& property, Colour c) { colours[property] = c; }
  void SetFloat(const std::string& property, float f) { floats[property] = f; }
};

struct Bounds {
  Vec3 centre, extents;  // extents are half sizes
  Vec3 Min() const { return centre - extents; }
  Vec3 Max() const { return centre + extents; }
};

// Index range of a mesh drawn with one of its file's own materials.
struct SubMesh {
  uint32_t firstIndex = 0, indexCount = 0;
  MaterialRef material;
};

struct Mesh {
  std::string name;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Vec2> uv0;
  std::vector<Vec2> uv1;
  std::vector<uint32_t> indices;  // triangles
  // The parts of a model file's mesh, each with the material the file gives it; empty for a
  // mesh of one part that takes its materials from the renderer.
  std::vector<SubMesh> subMeshes;
  Bounds bounds;

  void RecalculateBounds();
};

}  // namespace muatan
