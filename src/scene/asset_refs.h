#pragma once
// References to assets as fields and properties hold them, without the assets' own definitions
// (render_assets.h).

#include <memory>
#include <string>

namespace muatan {

struct RenderMaterial;
struct Mesh;
using MaterialRef = std::shared_ptr<RenderMaterial>;
using MeshRef = std::shared_ptr<Mesh>;

// Names of assets a front end resolves; the headless game keeps only the name.
struct SpriteRef {
  std::string name;
  friend bool operator==(const SpriteRef&, const SpriteRef&) = default;
};
struct ClipRef {
  std::string name;
  friend bool operator==(const ClipRef&, const ClipRef&) = default;
};

}  // namespace muatan
