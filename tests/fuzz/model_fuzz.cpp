// A glTF binary model from outside (assets/models/*.glb): parsed and checked whole, then the mesh of
// every node built as a scene naming "file.glb#Node" would. A broken file must be one load error,
// never a crash; a file that parses must build every node's mesh with indices inside its vertices.

#include <cstdlib>
#include <span>

#include "engine/gltf_model.h"
#include "engine/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace muatan;
  GlbModel model;
  try {
    model = ParseGlbModel(std::span<const uint8_t>(data, size), "models/fuzz.glb");
  } catch (const LoadError&) {
    return 0;
  }
  for (int node = -1; node < static_cast<int>(model.nodes.size()); ++node) {
    MeshRef mesh = model.BuildMesh(node, "fuzz");
    if (!mesh) continue;
    for (uint32_t i : mesh->indices)
      if (i >= mesh->positions.size()) std::abort();  // a mesh the renderer would read past
  }
  return 0;
}
