#pragma once
// Draws the 3D world of every loaded scene: each active MeshRenderer with its material (colour
// tint, main texture, "_Emission", "_Roughness", "_Metallic"), lit in linear space and tone
// mapped: the sun (the first directional light at a scene's root) with its shadows, a hemisphere
// of ambient that follows the sky's brightness, lamps (lights below another node, the trucks'
// headlamps as spots, the underglow under a truck), contact shadows under the objects nearby.
// The sky's "_Tint" makes a sky dome with the sun's disc, fog fades into its horizon, rain
// (a "Particles/Streaks" material) falls as streaks around the eye, and a view without a sky
// is a studio: a backdrop, a floor with the subject's shadow and a rim light. The forests draw
// with the "Custom/ForestScatter" shader. Meshes and textures go to the GPU once, cached by the shared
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
#include "frontend/render_quality.h"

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
  // The scene meshes' calls, the view's and the shadow map's; the renderer's own passes (sky,
  // studio floor, rain, edge smoothing) are not counted.
  int drawCalls = 0;
  int partsDrawn = 0;        // mesh parts those calls drew, one per node and material
  int meshesUploaded = 0;    // this frame
  int texturesUploaded = 0;  // this frame
  int nearTrees = 0;         // forest trees drawn as meshes of their kind rather than cards
  bool shadowMapDrawn = false;  // false when the sun's map of the last frame still held
  bool stillShadowDrawn = false;  // the still world's part of it drawn again too
  int cameraPicturesDrawn = 0;  // camera textures redrawn this frame
  int lampsLit = 0;             // in the window's view
  // Milliseconds per pass, measured only while pass timing is on (it waits for the GPU).
  double camerasMs = 0, shadowMs = 0, viewMs = 0, edgesMs = 0;
};

class WorldRenderer {
 public:
  WorldRenderer(Log& log, std::filesystem::path assetRoot);
  WorldRenderer(const WorldRenderer&) = delete;
  WorldRenderer& operator=(const WorldRenderer&) = delete;
  ~WorldRenderer();
  // Compiles the shaders and uploads the terrain's detail (`detailNoise`, DetailNoise's, made here
  // when empty); false with `error` set when one fails.
  bool Init(std::string& error, const MipChain& detailNoise = {});
  // The smooth value noise of the terrain's detail, with its levels: work for any thread.
  static MipChain DetailNoise();
  // Draws what every camera with a target texture sees into its texture, then clears and draws
  // the world into the bound framebuffer of `width` x `height` pixels from the window's camera.
  // `whileDrawing` runs once the window's view is handed to the GPU and before its edges are
  // smoothed (which waits for it): work there overlaps the GPU's.
  void Draw(Engine& engine, int width, int height, const std::function<void()>& whileDrawing = {});
  const WorldStats& Stats() const { return stats_; }
  // Medium until told otherwise.
  void SetQuality(RenderQuality quality);
  RenderQuality Quality() const { return quality_; }
  // Every mesh in its plain colour without light, shadows, sky or smoothing: the benchmark's
  // measure of the geometry alone.
  void SetFlatShading(bool flat) { flat_ = flat; }
  // Waits for the GPU after each pass to time it into the stats (for the benchmark only).
  void SetPassTiming(bool on) { timePasses_ = on; }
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
  struct Lamp {
    Vec3 position;
    float rangeM;
    Colour colour;  // linear, times the intensity
    int kind;       // 0 point, 1 spot, 2 underglow (as the shader numbers them)
    Vec3 direction;
    float cosHalfCone;
  };
  struct Lights {
    const LightSource* sun = nullptr;
    std::vector<Lamp> lamps;
    bool shadows = false;  // the sun casts soft shadows this frame
    Mat4 sunViewProjection;
  };
  // What lights a view besides its lamps, worked out once per view.
  struct Look;

  struct RenderTexture {
    GLuint framebuffer = 0, colour = 0, depth = 0;
    uint64_t drawnAtFrame = 0;
    bool drawn = false;
  };
  // The window view drawn off to the side for its edges to be smoothed.
  struct EdgeTarget {
    GLuint framebuffer = 0, colour = 0, depth = 0;
    int width = 0, height = 0, samples = 0;
  };

  void DrawView(Engine& engine, const ViewSetup& view, int width, int height, bool window,
                const std::function<void()>& whileDrawing = {});
  bool EdgeTargetFor(int width, int height, int samples);
  void SmoothEdges(GLint target, int width, int height);
  void DrawSky(const Look& look, const ViewSetup& view, float aspect);
  void DrawRain(const Look& look, const Mat4& viewProjection, Vec3 eye, double time);
  RenderTexture& TargetFor(const std::string& name);
  const GpuMesh* MeshFor(const MeshRef& mesh);
  GLuint TextureFor(const TextureRef& texture);
  void DrawItems(const std::vector<Item>& items, const Mat4& viewProjection, Vec3 eye, const Lights& lights,
                 const Look& look);
  // False when the map drawn last still shows these casters from this sun.
  bool DrawShadowMap(std::vector<Item> casters, const Lights& lights, Vec3 sunEye);
  // Puts the placements of `items` in the instance buffer, in their order.
  void UploadInstances(const std::vector<Item>& items);
  // Draws items [first, first + count) of the last upload: one mesh part, `count` placements.
  void DrawRun(const Item& item, size_t first, size_t count);
  void ForgetExpired();
  // The trees' program and the sun's shadow map, made when a frame first needs them (most views
  // have neither); 0 or false, reported once, when the driver refuses them.
  GLuint ForestProgram();
  bool ShadowMapReady(int size);
  // The still world's part of the sun's map, at the map's size; false when the driver refuses it.
  bool StillShadowReady();
  GLuint ExtraProgram(GLuint& program, bool& tried, const char* vertex, const char* fragment, const char* what);
  // The lit shader with only the parts `features` names (the bits in the .cpp); the whole one
  // when a variant fails to build.
  GLuint LitVariant(unsigned features);
  // The lit shader with every part, linked on first use.
  GLuint WholeLit();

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
  void DrawNearTrees(const Mat4& viewProjection, Vec3 eye, Engine& engine, const Lights& lights, const Look& look);
  GLuint forestMesh_ = 0, nearTreeBuffer_ = 0;
  bool nearTreesTried_ = false;
  std::array<MeshRef, kTreeKinds> treeKinds_;
  std::array<std::vector<float>, kTreeKinds> nearTrees_;  // this view's placements of each kind
  std::vector<const GpuMesh*> nearChunks_;  // this view's chunks whose near trees are meshes: their cards leave them out
  std::map<const Mesh*, ForestChunk> forestChunks_;

  Log& log_;
  std::filesystem::path assetRoot_;
  GLuint standard_ = 0, forest_ = 0, shadow_ = 0, sky_ = 0, rain_ = 0, edges_ = 0, flatProgram_ = 0;
  GLuint shadowFramebuffer_ = 0, shadowDepth_ = 0;
  int shadowSize_ = 0;
  bool forestTried_ = false, shadowTried_ = false, skyTried_ = false, rainTried_ = false, edgesTried_ = false, flatTried_ = false;
  uint64_t shadowKey_ = 0;  // what the shadow map shows: the sun, its box and its casters
  GLuint stillFramebuffer_ = 0, stillDepth_ = 0;
  int stillSize_ = 0;
  bool stillTried_ = false;
  uint64_t stillKey_ = 0;  // what the still part shows
  GLuint emptyVao_ = 0;     // the full-view passes read no attributes
  GLuint noise_ = 0;        // the terrain's detail
  std::map<unsigned, GLuint> litVariants_;
  bool standardLinked_ = false;
  int programsBuilt_ = 0;  // lit programs built so far
  GLuint rainVao_ = 0, rainBuffer_ = 0;
  int rainStreaks_ = 0;
  std::shared_ptr<Mesh> floorMesh_;
  std::shared_ptr<RenderMaterial> floorMaterial_;
  EdgeTarget edgeTarget_;
  RenderQuality quality_ = RenderQuality::Medium;
  bool flat_ = false, timePasses_ = false;
  uint64_t frame_ = 0;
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
