#pragma once
// Draws a mesh with its materials.

#include <string_view>
#include <vector>

#include "scene/component.h"
#include "scene/render_assets.h"

namespace muatan {

struct MeshRenderer : Component {
  static constexpr std::string_view kComponentName = "MeshRenderer";
  bool enabled = true;
  MeshRef mesh;
  std::vector<MaterialRef> materials;
  bool castShadows = true;
  bool receiveShadows = true;
  bool useLightProbes = true;
  bool useReflectionProbes = true;
  MaterialRef Material() const { return materials.empty() ? nullptr : materials.front(); }
  static void Register(ComponentBuilder<MeshRenderer>& c);
};

}  // namespace muatan
