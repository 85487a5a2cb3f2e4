// A terrain mesh file from outside (assets/meshes/<name>.json): the whole ground and each of its
// patches built through the asset store, then a ray grid over each, cast at as the forests do.
// A bad file must be refused with a load error, never crash.
//
// Grids of more than kMaxCells a side are skipped: they are only slower, through the same code.

#include <nlohmann/json.hpp>

#include "physics/mesh_ray_grid.h"
#include "scene/terrain_mesh.h"
#include "fuzz_world.h"

namespace {

using namespace muatan;

constexpr double kMaxCells = 256;
constexpr size_t kMaxPatches = 8;

void CastAt(const Mesh& mesh) {
  MeshRayGrid grid(mesh);
  MeshRayHit hit;
  const Vec3 low = mesh.bounds.Min() - Vec3{1, 1, 1}, high = mesh.bounds.Max() + Vec3{1, 1, 1};
  grid.Cast(Vec3{mesh.bounds.centre.x, high.y, mesh.bounds.centre.z}, Vec3{0, -1, 0}, high.y - low.y, hit);
  grid.Cast(low, high - low, 1, hit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const nlohmann::json doc = nlohmann::json::parse(fuzz::Text(data, size), nullptr, false);
  if (doc.is_discarded()) return 0;  // not JSON: the asset store refuses it before any terrain code
  std::vector<std::string> patches;
  if (doc.is_object()) {
    if (doc.contains("terrain") && doc["terrain"].is_object() && doc["terrain"].contains("cells") &&
        doc["terrain"]["cells"].is_number() && doc["terrain"]["cells"].get<double>() > kMaxCells)
      return 0;
    if (doc.contains("patches") && doc["patches"].is_object())
      for (auto it = doc["patches"].begin(); it != doc["patches"].end() && patches.size() < kMaxPatches; ++it)
        patches.push_back(it.key());
  }

  static const fuzz::TempFolder assets;
  assets.Write("meshes/Fuzz.json", fuzz::Text(data, size));
  Log log;
  Assets store(assets.Root(), log);
  try {
    CastAt(*store.Mesh("Fuzz"));
  } catch (const LoadError&) {
    return 0;
  }
  for (const std::string& patch : patches) {
    try {
      CastAt(*store.Mesh("Fuzz:" + patch));
    } catch (const LoadError&) {
    }
  }
  return 0;
}
