#include "scene/mesh_renderer.h"

#include "scene/component_registry.h"

namespace muatan {

void MeshRenderer::Register(ComponentBuilder<MeshRenderer>& c) {
  c.Property("enabled", &MeshRenderer::enabled)
      .Property("mesh", &MeshRenderer::mesh)
      .Property("materials", &MeshRenderer::materials)
      // Most meshes have one material, and files name it alone.
      .Alias<MaterialRef>(
          "material", [](MeshRenderer& r, const MaterialRef& m) { r.materials = {m}; },
          [](const MeshRenderer& r) { return r.Material(); })
      .Property("castShadows", &MeshRenderer::castShadows)
      .Property("receiveShadows", &MeshRenderer::receiveShadows)
      .Property("useLightProbes", &MeshRenderer::useLightProbes)
      .Property("useReflectionProbes", &MeshRenderer::useReflectionProbes)
      // A model file's mesh brings its own materials, one per part, unless the file names others.
      .OnAdded([](MeshRenderer& r) {
        if (!r.materials.empty() || !r.mesh) return;
        for (const SubMesh& sub : r.mesh->subMeshes) r.materials.push_back(sub.material);
      });
}

}  // namespace muatan
