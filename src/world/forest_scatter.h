#pragma once
// The forest of a driving map, grown when the map loads: a forest area is a node with a mesh
// collider (the ground of the forest) and a mesh renderer. A second after the area is created it
// drops vertical rays on its collider, puts a tree wherever one hits, and gathers the trees into
// meshes of at most kTreesPerChunk trees, each on a node "GenerateTrees" of its own drawn with
// the area's tree material. Then the area's own renderer is switched off.
//
// The rays and the meshes are worked out on another thread from a copy of the engine's random
// source, so a displayed frame never waits for them: the trees come a few frames later, the very
// trees the same draws give, and the engine's random source then goes on from where the forest
// left it. Areas grow one after another, in the order their second ends, so each draws where the
// last stopped. A headless frame waits for the trees, so they stand at the end of the frame
// whose second ends, on any machine.
//
// Tree mesh layout (read by the shader "Custom/ForestScatter", assets/shaders/forest_scatter.*):
// tree i owns vertices 4i..4i+3, one per corner in the order of qv0..qv3, and the triangles
// (4i, 4i+1, 4i+2), (4i+2, 4i+3, 4i).
//   position  the tree's centre point (its base raised by half its height), on all four corners
//   normal    (corner offset x * scale, corner offset y * scale, brightness factor)
//   uv0       the corner's texture coordinate, uv0..uv3: one cell of a 4 x 4 atlas
//   uv1       the tree's atlas cell offset, the same on all four corners

#include <memory>
#include <string_view>
#include <vector>

#include "scene/class_registry.h"
#include "scene/mesh_collider.h"
#include "scene/render_assets.h"

namespace muatan {

class Engine;
class ForestGrowth;

// One tree waiting to be built into a mesh.
class TreeQuad {
 public:
  TreeQuad(float x, float y, float z) : pos{x, y, z} {}

  Vec3 pos;  // the base point, world space; the mesh build raises y to the centre
  float scale = 1;
};

class ForestScatter : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "ForestScatter";
  static void Register(ClassBuilder<ForestScatter>& c);

  static constexpr int kTreesPerChunk = 10666;
  // Placement gives up after this many missed rays in a row: an area that no sample ray can hit
  // (a sampling square beside the collider, a collider with nothing facing up) would otherwise
  // never finish. A million misses in a row is a chance below e^-10 on any area where a hundred
  // thousandth of the sampling square holds ground.
  static constexpr int kMaxMissesInARow = 1000000;
  // Where the rays start and how far they reach.
  static constexpr float kRayHeight = 10000;
  static constexpr float kRayLength = 20000;

  MaterialRef treeMaterial;
  float eachTreeBaseSize = 1.5f;
  float eachTreeShadingRandomize = 0.5f;
  int treesCount = 5;
  float stepInc = 2;
  bool cansetting = false;
  Vec3 qv0{-1, -1, 0};
  Vec3 qv1{1, -1, 0};
  Vec3 qv2{1, 1, 0};
  Vec3 qv3{-1, 1, 0};
  Vec2 uv0{0, 0};
  Vec2 uv1{0.25f, 0};
  Vec2 uv2{0.25f, 0.25f};
  Vec2 uv3{0, 0.25f};
  Ref<MeshCollider> meshCollider;
  std::vector<float> trRand{0, 0.25f, 0.5f, 0.75f};

  // The working list of the chunk being gathered. It belongs to this area rather than to the
  // process: generations run one at a time within a frame, so they never shared it anyway.
  std::vector<TreeQuad> quads;
  // What the last generation did, for the console and tests.
  int treesPlaced = 0;
  int raysCast = 0;

  void OnCreate() override;
  TimedRoutine generate();
  // Places and builds every tree now, on this thread.
  void GenerateForestScatter();
  void BuildMesh();
  // Constructs a tree and appends it to `quads`.
  TreeQuad& AddTreeQuad(float x, float y, float z);
  // Whether trees are being worked out on another thread now.
  bool Growing() const { return growth_ != nullptr; }

 private:
  std::shared_ptr<ForestGrowth> StartGrowth();
  void FinishGrowth(ForestGrowth& growth);
  void AddChunk(MeshRef mesh);
  std::shared_ptr<ForestGrowth> growth_;
};

}  // namespace muatan
