#pragma once
// The built-in components a node can carry, and the shared render assets they point at. They are
// plain data: the headless game only keeps them; a front end draws them.

#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/math.h"
#include "base/refs.h"

namespace muatan {

class SceneNode;
class SceneScript;
struct ClassInfo;
struct MethodInfo;

// Every component knows the node it sits on; it lives exactly as long as that node.
struct Component {
  SceneNode* node = nullptr;
};

// A picture decoded in memory (RGBA8, rows top to bottom).
struct ImageTexture {
  std::string name;
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

// A material shared by every mesh that uses it, in every scene, for the whole process.
struct RenderMaterial {
  std::string name;
  std::string shader;
  Colour colour = Colour::White();
  std::shared_ptr<ImageTexture> mainTexture;
  std::unordered_map<std::string, Colour> colours;
  std::unordered_map<std::string, float> floats;

  Colour GetColour(const std::string& property) const;
  float GetFloat(const std::string& property) const;
  void SetColour(const std::string& property, Colour c) { colours[property] = c; }
  void SetFloat(const std::string& property, float f) { floats[property] = f; }
};
using MaterialRef = std::shared_ptr<RenderMaterial>;

struct Bounds {
  Vec3 centre, extents;  // extents are half sizes
  Vec3 Min() const { return centre - extents; }
  Vec3 Max() const { return centre + extents; }
};

struct Mesh {
  std::string name;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Vec2> uv0;
  std::vector<Vec2> uv1;
  std::vector<uint32_t> indices;  // triangles
  Bounds bounds;

  void RecalculateBounds();
};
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

struct TextLabel : Component {
  std::string text;
  Colour colour = Colour::White();
};

struct FillImage : Component {
  float fill = 1.0f;  // 0 to 1
  SpriteRef sprite;
  bool shown = true;
  Colour colour = Colour::White();
};

// The argument a button binding or the console passes to a method.
using MethodArg = std::variant<std::monostate, int, float, std::string>;

struct ButtonBinding {
  Ref<SceneNode> target;
  const ClassInfo* scriptClass = nullptr;
  const MethodInfo* method = nullptr;
  MethodArg arg;
};

struct UiButton : Component {
  bool interactable = true;
  std::vector<ButtonBinding> bindings;
};

enum class ShadowMode { None, Soft };

struct LightSource : Component {
  bool enabled = true;
  Colour colour = Colour::White();
  float intensity = 1.0f;
  ShadowMode shadows = ShadowMode::None;
};

struct MeshRenderer : Component {
  bool enabled = true;
  MeshRef mesh;
  std::vector<MaterialRef> materials;
  bool castShadows = true;
  bool receiveShadows = true;
  bool useLightProbes = true;
  bool useReflectionProbes = true;
  MaterialRef Material() const { return materials.empty() ? nullptr : materials.front(); }
};

struct AudioPlayer : Component {
  ClipRef clip;
  float volume = 1.0f;
  bool loop = false;
  bool playOnCreate = false;
  bool playing = false;
  int timesStarted = 0;
  void Play() { playing = true, ++timesStarted; }
  void Stop() { playing = false; }
};

// Colliders are plain data too: their live bodies are the physics system's (physics.h), which
// takes a collider in when it is attached and lets it go when its node goes.

// A box collider: centre and size in the node's local space, scaled by its world scale.
struct BoxCollider : Component {
  Vec3 centre;
  Vec3 size{1, 1, 1};
  bool trigger = false;
};

// A ball: centre in the node's local space; the radius grows with the node's largest scale.
struct SphereCollider : Component {
  Vec3 centre;
  float radius = 0.5f;
  bool trigger = false;
};

// A collider made from a mesh, in the node's local space.
struct MeshCollider : Component {
  MeshRef mesh;
  bool trigger = false;
};

}  // namespace muatan
