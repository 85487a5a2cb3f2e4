#pragma once
// Draws the 3D world of every loaded scene: each active MeshRenderer with its material (colour
// tint, main texture, "_Emission"), the sun and the night lamps, the sky's "_Tint" as the clear
// colour, the ambient colour and fog from the render settings, and the forests with the
// "Custom/ForestScatter" shader. Meshes and textures go to the GPU once, cached by the shared
// asset they came from; a mesh of a model file draws each of its parts in that part's material.
// Draws are sorted by shader, material and mesh, and the nodes that share all three (lamp posts,
// fences, crates, markers) are drawn together in one instanced call.

#include <epoxy/gl.h>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "frontend/gl_util.h"

namespace muatan {

// Where the world is seen from.
struct ViewSetup {
  Vec3 eye{0, 30, -60};
  Vec3 target{0, 0, 0};
  Vec3 up{0, 1, 0};  // toward the top of the picture (a camera's own up: a top-down view turns with it)
  float fieldOfViewDeg = 60, nearClipM = 0.3f, farClipM = 3000;
  Colour clearColour{0.10f, 0.12f, 0.16f, 1};  // where no sky covers the view
};

// The camera the window shows: the enabled camera, active in its scene, of highest depth that
// draws into no texture (the first in hierarchy order among equals); none when no scene has one.
const Camera* WindowCamera(Engine& engine);
// The view from a camera's node along its forward axis.
ViewSetup ViewOf(const Camera& camera);
// The view when no camera shows the window: behind and above the player's truck, or over the
// middle of the world.
ViewSetup ChooseView(Engine& engine);

struct WorldStats {
  int drawCalls = 0;         // the view's, and the shadow map's
  int partsDrawn = 0;        // mesh parts those calls drew, one per node and material
  int meshesUploaded = 0;    // this frame
  int texturesUploaded = 0;  // this frame
  int nearTrees = 0;         // forest trees drawn as meshes of their kind rather than cards
};

class WorldRenderer {
 public:
  WorldRenderer(Log& log, std::filesystem::path assetRoot);
  WorldRenderer(const WorldRenderer&) = delete;
  WorldRenderer& operator=(const WorldRenderer&) = delete;
  ~WorldRenderer();
  // Compiles the shaders; false with `error` set when one fails.
  bool Init(std::string& error);
  // Draws what every camera with a target texture sees into its texture, then clears and draws
  // the world into the bound framebuffer of `width` x `height` pixels from the window's camera.
  void Draw(Engine& engine, int width, int height);
  const WorldStats& Stats() const { return stats_; }
  // The textures cameras drew into this frame, by name (what a FillImage's sprite names); GL's
  // rows, bottom first.
  const std::map<std::string, GLuint>& TargetTextures() const { return drawnTargets_; }
  static constexpr int kTargetTextureSize = 512;

 private:
  struct GpuMesh {
    std::weak_ptr<const Mesh> source;
    GLuint vao = 0, buffers[5] = {};
  };
  struct GpuTexture {
    std::weak_ptr<const ImageTexture> source;
    GLuint texture = 0;
  };
  struct Item;
  struct Lights {
    const LightSource* sun = nullptr;
    std::vector<const LightSource*> lamps;
    bool shadows = false;  // the sun casts soft shadows this frame
    Mat4 sunViewProjection;
  };

  struct RenderTexture {
    GLuint framebuffer = 0, colour = 0, depth = 0;
  };

  void DrawView(Engine& engine, const ViewSetup& view, int width, int height);
  RenderTexture& TargetFor(const std::string& name);
  const GpuMesh* MeshFor(const MeshRef& mesh);
  GLuint TextureFor(const TextureRef& texture);
  void DrawItems(const std::vector<Item>& items, const Mat4& viewProjection, Engine& engine, Vec3 eye, const Lights& lights);
  void DrawShadowMap(std::vector<Item> casters, const Lights& lights, Vec3 sunEye);
  // Puts the placements of `items` in the instance buffer, in their order.
  void UploadInstances(const std::vector<Item>& items);
  // Draws items [first, first + count) of the last upload: one mesh part, `count` placements.
  void DrawRun(const Item& item, size_t first, size_t count);
  void ForgetExpired();
  // The trees' program and the sun's shadow map, made when a frame first needs them (most views
  // have neither); 0 or false, reported once, when the driver refuses them.
  GLuint ForestProgram();
  bool ShadowMapReady();

  // The forest's trees near the eye are drawn as meshes of their kind, one instanced call a
  // kind, and their cards left out; without the kinds' meshes or program every tree stays a card.
  struct ForestTree {
    Vec3 centre;  // as the chunk holds it: the card's middle
    float halfSize, brightness, yaw;
    int kind, variant;  // the card's atlas row and column
  };
  struct ForestChunk {
    std::weak_ptr<const Mesh> source;
    size_t vertices = 0;  // a chunk that grows is read again
    // The trees by square cells over where they stand, so a view looks only at the cells near it:
    // cell (column, row) holds trees[cellStart[row * columns + column]] up to the next cell's start.
    float minX = 0, minZ = 0, cellM = 1;
    int columns = 0, rows = 0;
    std::vector<uint32_t> cellStart;
    std::vector<ForestTree> trees;
  };
  static constexpr size_t kTreeKinds = 4;
  static constexpr float kNearTreeM = 45;
  // The trees of a chunk, read from its mesh once.
  const ForestChunk& TreesOf(const MeshRef& chunk);
  bool NearTreesReady(Engine& engine);
  // Adds the chunk's trees within kNearTreeM of the eye that `sees` finds in view to this view's
  // placements, and notes the chunk as one whose cards leave them out.
  void GatherNearTrees(const MeshRef& chunk, const GpuMesh* mesh, Vec3 eye, const std::function<bool(Vec3, float)>& sees);
  void DrawNearTrees(const Mat4& viewProjection, Vec3 eye, Engine& engine, const Lights& lights);
  GLuint forestMesh_ = 0, nearTreeBuffer_ = 0;
  bool nearTreesTried_ = false;
  std::array<MeshRef, kTreeKinds> treeKinds_;
  std::array<std::vector<float>, kTreeKinds> nearTrees_;  // this view's placements of each kind
  std::vector<const GpuMesh*> nearChunks_;  // this view's chunks whose near trees are meshes: their cards leave them out
  std::map<const Mesh*, ForestChunk> forestChunks_;

  Log& log_;
  std::filesystem::path assetRoot_;
  GLuint standard_ = 0, forest_ = 0, shadow_ = 0;
  GLuint shadowFramebuffer_ = 0, shadowDepth_ = 0;
  bool forestTried_ = false, shadowTried_ = false;
  GLuint white_ = 0;
  GLuint instanceBuffer_ = 0;  // each drawn item's model and normal matrices
  std::map<const Mesh*, GpuMesh> meshes_;
  std::map<const ImageTexture*, GpuTexture> textures_;
  std::map<std::string, std::shared_ptr<ImageTexture>> decoded_;
  // Malformed meshes already reported (an entry whose mesh is gone no longer counts).
  std::map<const Mesh*, std::weak_ptr<const Mesh>> refused_;
  WorldStats stats_;
  std::map<std::string, RenderTexture> targets_;
  std::map<std::string, GLuint> drawnTargets_;
};

}  // namespace muatan
