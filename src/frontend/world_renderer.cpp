#include "frontend/world_renderer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "base/log.h"
#include "base/services.h"
#include "media/image.h"
#include "scene/assets.h"

namespace muatan {

namespace {

constexpr const char* kForestShader = "Custom/ForestScatter";
constexpr float kFogDensityPerM = 0.004f;
// The lit shader's optional parts, as its variants are built.
constexpr unsigned kShadowsPart = 1, kSpecularPart = 2, kGroundPart = 4, kFloorPart = 8, kContactPart = 16, kRimPart = 32,
                   kLampsPart = 64, kSoftShadowsPart = 128, kTexturePart = 256, kEveryPart = 511;
constexpr const char* kPartNames[] = {"SHADOWS", "SPECULAR", "GROUND", "FLOOR", "CONTACT", "RIM", "LAMPS", "SOFT_SHADOWS", "TEXTURE"};
constexpr float kMatteRoughness = 0.75f;  // of a material that names none
constexpr float kOccluderRadiusM = 14;    // things this small cast contact shadows
constexpr int kMaxLamps = 12;      // as many as the lit shader takes
constexpr int kMaxOccluders = 16;  // likewise
constexpr float kShadowHalfSizeM = 45;  // the sun's shadows cover this far around the view's target
constexpr float kShadowDepthM = 400;
constexpr float kShadowStepM = 6;  // the box's centre moves on this grid

bool IsSky(const RenderMaterial& m) { return m.shader.rfind("Sky/", 0) == 0; }
bool IsRain(const RenderMaterial& m) { return m.shader == "Particles/Streaks"; }

template <class Fn>
void ForEachActiveNode(const std::vector<std::unique_ptr<SceneNode>>& nodes, Fn&& fn) {
  for (const auto& n : nodes) {
    // Skipping a node skips its whole subtree too, because the recursion comes after this line.
    if (!n->ActiveInHierarchy() || n->PendingRemoval()) continue;
    fn(*n);
    ForEachActiveNode(n->Children(), fn);
  }
}

// Visits the loaded scenes in order and the kept scene last, parents before children. Callers that
// take the first match or break ties by order depend on this.
template <class Fn>
void ForEachActiveNode(Engine& engine, Fn&& fn) {
  for (const auto& scene : engine.LoadedScenes()) ForEachActiveNode(scene->Roots(), fn);
  ForEachActiveNode(engine.KeptScene().Roots(), fn);
}

// Returns the first match in visiting order, or null. The walk has no early exit, so the test on
// found is what stops a later node from replacing it.
SceneNode* FindTagged(Engine& engine, std::string_view tag) {
  SceneNode* found = nullptr;
  ForEachActiveNode(engine, [&](SceneNode& n) {
    if (!found && n.CompareTag(tag)) found = &n;
  });
  return found;
}

// A picture to draw into (colour or depth), read back filtered, without repeats or mipmaps.
GLuint DrawnTexture(int width, int height, GLint internalFormat, GLenum format, GLenum type) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, type, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture;
}
GLuint ColourTexture(int width, int height) { return DrawnTexture(width, height, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE); }

void SetColour3(GLint at, Colour c, float scale = 1) { glUniform3f(at, c.r * scale, c.g * scale, c.b * scale); }

}  // namespace

// The enabled camera with the highest depth among those without a target texture. The comparison
// is strict, so with depths 0, 1 and 1 the first of the two 1s wins. Null when there is none, and
// Draw then falls back to ChooseView.
const Camera* WindowCamera(Engine& engine) {
  const Camera* best = nullptr;
  ForEachActiveNode(engine, [&](SceneNode& node) {
    const Camera* c = node.Get<Camera>();
    if (c && c->enabled && c->targetTexture.empty() && (!best || c->depth > best->depth)) best = c;
  });
  return best;
}

ViewSetup ViewOf(const Camera& camera) {
  ViewSetup view;
  view.eye = camera.node->Position();
  // One unit ahead is enough to give the direction, but the target is also the centre of the sun's
  // shadow box, so for a camera the shadows are centred just in front of its eye.
  view.target = view.eye + camera.node->Forward();
  view.up = camera.node->Rotation() * Vec3{0, 1, 0};
  view.fieldOfViewDeg = camera.fieldOfViewDeg;
  view.nearClipM = camera.nearClipM;
  view.farClipM = camera.farClipM;
  view.clearColour = camera.clearColour;
  return view;
}

ViewSetup ChooseView(Engine& engine) {
  // Behind and above the player's truck when there is one, looking a little ahead of it;
  // otherwise over the middle of the world.
  ViewSetup view;
  // A player at the origin facing +Z gives an eye at (0, 6.5, -14) and a target at (0, 1.5, 6).
  // Without a player the view keeps the defaults of ViewSetup.
  if (SceneNode* player = FindTagged(engine, "Player")) {
    Vec3 forward = player->Forward();
    forward.y = 0;
    const float l = forward.Length();
    // A truck standing on its nose or tail has almost no level direction left; the fixed +Z avoids
    // dividing by a length near zero.
    forward = l > 1e-4f ? forward / l : Vec3{0, 0, 1};
    const Vec3 p = player->Position();
    view.eye = p - forward * 14.0f + Vec3{0, 6.5f, 0};
    view.target = p + forward * 6.0f + Vec3{0, 1.5f, 0};
  }
  return view;
}

struct WorldRenderer::Item {
  const RenderMaterial* material;
  const GpuMesh* mesh;
  uint32_t firstIndex, indexCount;  // the part of the mesh this material covers
  GLuint program;
  GLuint texture;
  Mat4 model;
  float distance;  // from the eye, for blending back to front
  bool castShadows, receiveShadows;
  Vec3 centre;   // the world sphere around the mesh, for culling
  float radius;  // negative: never culled (a mesh without bounds)
  Bounds bounds;  // the mesh's own
  bool moving = false;  // part of the player's truck: its shadow is drawn over the still world's
  // The order this view first met the item's material and mesh in. Draws are sorted by these, not
  // by where the allocator put them, so the same scene draws in the same order (and ties in depth
  // resolve alike) on every run.
  uint32_t materialRank = 0, meshRank = 0;
};

namespace {

// Per drawn item: its model matrix (4 columns) and normal matrix (3 columns), as the shaders'
// instance attributes read them.
constexpr GLuint kModelLocation = 4, kNormalMatrixLocation = 8;
// 25 floats, or 100 bytes, for an instance. UploadInstances writes this layout and DrawRun reads
// it, so the two have to change together.
constexpr size_t kInstanceFloats = 16 + 9;

// The six planes of a view's frustum (Gribb and Hartmann), from its view-projection matrix.
struct Frustum {
  std::array<std::array<float, 4>, 6> planes;
  explicit Frustum(const Mat4& m) {
    for (int i = 0; i < 3; ++i)
      for (int sign = 0; sign < 2; ++sign) {
        auto& p = planes[static_cast<size_t>(i * 2 + sign)];
        // A point is inside when -w <= x <= w in clip space, and likewise for y and z. Row 3 plus
        // row i gives the lower bound and row 3 minus row i the upper, so a positive result means
        // inside.
        for (int c = 0; c < 4; ++c) p[static_cast<size_t>(c)] = m.At(3, c) + (sign ? -m.At(i, c) : m.At(i, c));
      }
  }
  // False only when the sphere lies wholly outside one plane.
  bool Sees(Vec3 centre, float radius) const {
    if (radius < 0) return true;
    for (const auto& p : planes) {
      // The planes are not normalised when built, so the distance is divided by the normal's
      // length here; a plane with no normal is passed over instead of dividing by zero.
      const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      if (length <= 0) continue;
      // With a signed distance of -3, a sphere of radius 5 still reaches in and is kept, while one
      // of radius 2 is culled. A sphere beyond a corner may pass all six tests, which costs a draw
      // but loses nothing.
      if ((p[0] * centre.x + p[1] * centre.y + p[2] * centre.z + p[3]) / length < -radius) return false;
    }
    return true;
  }
};

// Tree quads rise above the forest's bounds, which span only where the trees stand.
constexpr float kTreeMarginM = 20;

// The near trees: each kind a node of this model, in the atlas's row order, and each atlas column's
// width and height factors (tools/models/trees.py's VARIANTS, from which the cards are drawn).
constexpr const char* kTreeModel = "models/pohon.glb#";
constexpr std::array<const char*, 4> kTreeKindNames{"Pinus", "Trembesi", "Kelapa", "Cemara"};
constexpr std::array<std::array<float, 2>, 4> kTreeVariants{{{1.0f, 1.0f}, {0.86f, 0.92f}, {0.94f, 0.84f}, {0.8f, 0.96f}}};
constexpr size_t kNearTreeFloats = 8;  // base point, half size; yaw, width, height, brightness

// An orthographic view for the sun (looking along +Z like LookAt), depth from near to far.
Mat4 Orthographic(float halfSize, float nearM, float farM) {
  Mat4 r;
  r.At(0, 0) = 1.0f / halfSize;
  r.At(1, 1) = 1.0f / halfSize;
  // Maps depth to -1..1. For near 1 and far 400 the scale is 2/399 and the offset -401/399, so 1
  // lands on -1 and 400 on 1.
  r.At(2, 2) = 2.0f / (farM - nearM);
  r.At(2, 3) = -(farM + nearM) / (farM - nearM);
  return r;
}

}  // namespace

// Makes no GL calls; the GPU objects begin with Init.
WorldRenderer::WorldRenderer(Log& log, std::filesystem::path assetRoot) : log_(log), assetRoot_(std::move(assetRoot)) {}

WorldRenderer::~WorldRenderer() {
  for (auto& [key, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(5, m.buffers);
  }
  for (auto& [key, t] : textures_) glDeleteTextures(1, &t.texture);
  if (white_) glDeleteTextures(1, &white_);
  if (instanceBuffer_) glDeleteBuffers(1, &instanceBuffer_);
  for (auto& [features, program] : litVariants_)
    if (program) glDeleteProgram(program);
  if (standard_) glDeleteProgram(standard_);
  if (shadow_) glDeleteProgram(shadow_);
  if (shadowFramebuffer_) glDeleteFramebuffers(1, &shadowFramebuffer_);
  if (shadowDepth_) glDeleteTextures(1, &shadowDepth_);
  if (stillFramebuffer_) glDeleteFramebuffers(1, &stillFramebuffer_);
  if (stillDepth_) glDeleteTextures(1, &stillDepth_);
  if (forest_) glDeleteProgram(forest_);
  if (forestMesh_) glDeleteProgram(forestMesh_);
  if (nearTreeBuffer_) glDeleteBuffers(1, &nearTreeBuffer_);
  for (GLuint p : {sky_, rain_, edges_, flatProgram_})
    if (p) glDeleteProgram(p);
  if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
  if (noise_) glDeleteTextures(1, &noise_);
  if (rainVao_) glDeleteVertexArrays(1, &rainVao_);
  if (rainBuffer_) glDeleteBuffers(1, &rainBuffer_);
  if (edgeTarget_.framebuffer) glDeleteFramebuffers(1, &edgeTarget_.framebuffer);
  if (edgeTarget_.colour) glDeleteTextures(1, &edgeTarget_.colour);
  if (edgeTarget_.depth) glDeleteRenderbuffers(1, &edgeTarget_.depth);
  for (auto& [name, t] : targets_) {
    if (t.framebuffer) glDeleteFramebuffers(1, &t.framebuffer);
    glDeleteRenderbuffers(1, &t.depth);
    glDeleteTextures(1, &t.colour);
  }
}

MipChain WorldRenderer::DetailNoise() {
  // Smooth value noise that repeats every 256 texels: lattice values every 8 texels, eased
  // between, with a finer octave on top.
  constexpr int kSize = 256;
  uint32_t state = 2027;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
  };
  auto lattice = [&](int cells) {
    std::vector<float> v(static_cast<size_t>(cells * cells));
    for (float& x : v) x = next();
    return v;
  };
  const std::vector<float> coarse = lattice(32), fine = lattice(128);
  auto sample = [](const std::vector<float>& v, int cells, float x, float y) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    const float ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
    auto at = [&](int i, int j) { return v[static_cast<size_t>(((j % cells + cells) % cells) * cells + (i % cells + cells) % cells)]; };
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * ux;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * ux;
    return a + (b - a) * uy;
  };
  std::vector<uint8_t> texels(static_cast<size_t>(kSize * kSize));
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float n = 0.7f * sample(coarse, 32, static_cast<float>(x) / 8, static_cast<float>(y) / 8) +
                      0.3f * sample(fine, 128, static_cast<float>(x) / 2, static_cast<float>(y) / 2);
      texels[static_cast<size_t>(y * kSize + x)] = static_cast<uint8_t>(std::clamp(n, 0.0f, 1.0f) * 255);
    }
  return MakeMipChain(1, kSize, kSize, std::move(texels));
}

bool WorldRenderer::Init(std::string& error, const MipChain& detailNoise) {
  std::string every;
  for (const char* part : kPartNames) every += std::string("#define ") + part + " 1\n";
  // The whole lit shader is compiled here, so that a broken one stops the start, and linked when
  // a draw first asks for every part or a lighter variant fails: the first frames use lighter ones.
  standard_ = glCreateProgram();
  if (!AttachProgramStages(standard_, assetRoot_ / "shaders" / "standard.vert", assetRoot_ / "shaders" / "standard.frag", error,
                           every))
    return false;
  ImageTexture white;
  white.width = white.height = 1;
  white.rgba = {255, 255, 255, 255};
  white_ = UploadTexture(white);
  glGenBuffers(1, &instanceBuffer_);
  glGenVertexArrays(1, &emptyVao_);
  glGenTextures(1, &noise_);
  glBindTexture(GL_TEXTURE_2D, noise_);
  UploadMipChain(GL_R8, GL_RED, detailNoise.levels.empty() ? DetailNoise() : detailNoise);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  // The studio's floor: a disc of radius 1, scaled under the subject each frame.
  floorMesh_ = std::make_shared<Mesh>();
  floorMesh_->name = "StudioFloor";
  constexpr int kRim = 48;
  floorMesh_->positions.push_back({0, 0, 0});
  for (int i = 0; i < kRim; ++i) {
    const float a = static_cast<float>(i) * 2 * kPi / kRim;
    floorMesh_->positions.push_back({std::cos(a), 0, std::sin(a)});
    floorMesh_->indices.insert(floorMesh_->indices.end(), {0u, static_cast<uint32_t>(i + 1), static_cast<uint32_t>((i + 1) % kRim + 1)});
  }
  floorMesh_->normals.assign(floorMesh_->positions.size(), Vec3{0, 1, 0});
  floorMesh_->RecalculateBounds();
  floorMaterial_ = std::make_shared<RenderMaterial>();
  floorMaterial_->name = "StudioFloor";
  floorMaterial_->SetFloat("_Roughness", 0.35f);
  return true;
}

GLuint WorldRenderer::WholeLit() {
  if (!standardLinked_) {
    standardLinked_ = true;
    ++programsBuilt_;
    std::string error;
    if (!LinkProgramStages(standard_, assetRoot_ / "shaders" / "standard.vert", assetRoot_ / "shaders" / "standard.frag", error))
      log_.Error("the lit shader draws nothing: " + error);
  }
  return standard_;
}

GLuint WorldRenderer::LitVariant(unsigned features) {
  if (features == kEveryPart) return WholeLit();
  auto [it, added] = litVariants_.try_emplace(features, 0);
  if (added) {
    std::string defines;
    for (unsigned bit = 0; bit < std::size(kPartNames); ++bit)
      if (features & (1u << bit)) defines += std::string("#define ") + kPartNames[bit] + " 1\n";
    std::string error;
    it->second = LoadProgram(assetRoot_ / "shaders" / "standard.vert", assetRoot_ / "shaders" / "standard.frag", error, defines);
    ++programsBuilt_;
    if (!it->second) log_.Warning("a lighter lit shader did not build, the whole one draws instead: " + error);
  }
  return it->second ? it->second : WholeLit();
}

void WorldRenderer::SetQuality(RenderQuality quality) {
  if (quality == quality_) return;
  quality_ = quality;
  shadowKey_ = stillKey_ = 0;
}

GLuint WorldRenderer::ExtraProgram(GLuint& program, bool& tried, const char* vertex, const char* fragment, const char* what) {
  if (!tried) {
    tried = true;
    std::string error;
    program = LoadProgram(assetRoot_ / "shaders" / vertex, assetRoot_ / "shaders" / fragment, error);
    if (!program) log_.Error(std::string(what) + ": " + error);
  }
  return program;
}

// Tries to load once and remembers a failure, so the error is logged once and not each frame.
// After a failure forest_ stays 0, which no item's program equals, so comparisons with forest_
// remain correct.
GLuint WorldRenderer::ForestProgram() {
  if (!forestTried_) {
    forestTried_ = true;
    std::string error;
    forest_ = LoadProgram(assetRoot_ / "shaders" / "forest_scatter.vert", assetRoot_ / "shaders" / "forest_scatter.frag", error);
    if (!forest_) log_.Error("the forests are not drawn: " + error);
  }
  return forest_;
}

bool WorldRenderer::ShadowMapReady(int size) {
  if (shadowTried_ && (!shadowFramebuffer_ || size == shadowSize_)) return shadowFramebuffer_ != 0;
  if (shadowTried_) {
    // Another quality: the map again at its size.
    glDeleteFramebuffers(1, &shadowFramebuffer_);
    glDeleteTextures(1, &shadowDepth_);
    shadowFramebuffer_ = shadowDepth_ = 0;
    shadowKey_ = 0;
  }
  shadowSize_ = size;
  if (!shadow_) {
    if (shadowTried_) return false;
    shadowTried_ = true;
    std::string error;
    shadow_ = LoadProgram(assetRoot_ / "shaders" / "shadow.vert", assetRoot_ / "shaders" / "shadow.frag", error);
    if (!shadow_) {
      log_.Error("the sun casts no shadows: " + error);
      return false;
    }
  }
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  shadowDepth_ = DrawnTexture(size, size, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_FLOAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFramebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowDepth_, 0);
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  if (!complete) {
    log_.Error("the sun casts no shadows: the shadow map's framebuffer is incomplete");
    glDeleteFramebuffers(1, &shadowFramebuffer_);
    shadowFramebuffer_ = 0;
  }
  return shadowFramebuffer_ != 0;
}

// Finds or uploads the buffers for a mesh, which must not be null. Returns null for a mesh that is
// empty or whose indices do not fit, and the caller then leaves it out.
const WorldRenderer::GpuMesh* WorldRenderer::MeshFor(const MeshRef& mesh) {
  auto it = meshes_.find(mesh.get());
  // A cached entry whose mesh is gone belongs to an earlier mesh at the same address.
  if (it != meshes_.end() && it->second.source.lock() == mesh) return &it->second;
  if (it != meshes_.end()) {
    glDeleteVertexArrays(1, &it->second.vao);
    glDeleteBuffers(5, it->second.buffers);
    meshes_.erase(it);
  }
  const size_t n = mesh->positions.size();
  // Returning here also keeps the search for the largest index below from reading an empty range.
  if (n == 0 || mesh->indices.empty()) return nullptr;
  // A triangle naming a vertex the mesh does not have would read past the GPU's buffers.
  const uint32_t largest = *std::max_element(mesh->indices.begin(), mesh->indices.end());
  const bool partsFit = std::all_of(mesh->subMeshes.begin(), mesh->subMeshes.end(), [&](const SubMesh& sub) {
    // The start is checked first, so the subtraction cannot wrap, and no sum is formed that could
    // overflow. With 12 indices, a part starting at 6 with 6 indices fits; with 9 it does not, as
    // 9 > 6.
    return sub.firstIndex <= mesh->indices.size() && sub.indexCount <= mesh->indices.size() - sub.firstIndex;
  });
  if (largest >= n || mesh->indices.size() % 3 != 0 || !partsFit) {
    // Remembers which mesh was refused so that it is reported once. The weak reference lets a new
    // mesh at the same address have its own warning.
    std::weak_ptr<const Mesh>& reported = refused_[mesh.get()];
    if (reported.lock() != mesh) {
      reported = mesh;
      log_.Warning("the mesh " + mesh->name + " is not drawn: its triangles name vertex " + std::to_string(largest) + " of " +
                   std::to_string(n) + ", do not come in threes or its parts reach past them");
    }
    return nullptr;
  }
  GpuMesh g;
  g.source = mesh;
  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(5, g.buffers);
  // A missing channel reads as zeros, so every mesh has the four attributes the shaders expect.
  auto channel = [&](GLuint location, GLuint buffer, const void* data, size_t count, int components) {
    std::vector<float> zeros;
    // A channel must match the positions in length, else all of it is replaced: 90 normals for 100
    // positions give 100 zero normals. The zeros live until glBufferData has copied them.
    if (count != n) {
      zeros.assign(n * static_cast<size_t>(components), 0.0f);
      data = zeros.data();
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(float) * static_cast<size_t>(components)), data, GL_STATIC_DRAW);
    glEnableVertexAttribArray(location);
    // The attribute keeps the buffer bound at this moment, so the bind above has to come first.
    glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, 0, nullptr);
  };
  channel(0, g.buffers[0], mesh->positions.data(), mesh->positions.size(), 3);
  channel(1, g.buffers[1], mesh->normals.data(), mesh->normals.size(), 3);
  channel(2, g.buffers[2], mesh->uv0.data(), mesh->uv0.size(), 2);
  channel(3, g.buffers[3], mesh->uv1.data(), mesh->uv1.size(), 2);
  // The vertex array records this binding, so it must still be bound here. DrawRun relies on that
  // and never binds the index buffer itself.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.buffers[4]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(uint32_t)), mesh->indices.data(),
               GL_STATIC_DRAW);
  // Unbound so that a later index buffer binding does not change this mesh's vertex array.
  glBindVertexArray(0);
  ++stats_.meshesUploaded;
  return &(meshes_[mesh.get()] = g);
}

GLuint WorldRenderer::TextureFor(const TextureRef& texture) {
  if (!texture) return 0;
  auto it = textures_.find(texture.get());
  if (it != textures_.end() && it->second.source.lock() == texture) return it->second.texture;
  if (it != textures_.end()) {
    glDeleteTextures(1, &it->second.texture);
    textures_.erase(it);
  }
  const ImageTexture* picture = texture.get();
  if (picture->rgba.empty()) {
    // A material that only names its picture: read it from the assets once.
    auto& decoded = decoded_[texture->name];
    if (!decoded) {
      Result<ImageTexture> read = LoadPngFile(assetRoot_ / texture->name);
      if (!read) log_.Warning("the picture " + texture->name + " cannot be shown: " + read.Error());
      decoded = std::make_shared<ImageTexture>(read ? std::move(*read) : ImageTexture{});
    }
    picture = decoded.get();
  }
  GpuTexture g;
  g.source = texture;
  g.texture = picture->rgba.empty() ? 0 : UploadTexture(*picture);
  if (g.texture) ++stats_.texturesUploaded;
  textures_[texture.get()] = g;
  return g.texture;
}

// Frees the GPU copies of meshes and textures whose sources are gone. Draw calls it before any
// items are built, so no item can point at an entry erased here.
void WorldRenderer::ForgetExpired() {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (it->second.source.expired()) {
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(5, it->second.buffers);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
  std::erase_if(refused_, [](const auto& entry) { return entry.second.expired(); });
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second.source.expired()) {
      if (it->second.texture) glDeleteTextures(1, &it->second.texture);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

namespace {

struct QualityPlan {
  int shadowMapSize;  // 0: no sun shadows
  int lamps, occluders, rainStreaks;
  int edgeSamples;    // 0 none, 1 smoothed after drawing, more: multisampled
  int cameraEvery;    // a camera picture is redrawn every this many frames
  float renderScale;  // the window's world drawn at this share of its size, then stretched
};

QualityPlan PlanFor(RenderQuality q) {
  switch (q) {
    case RenderQuality::Low: return {0, 4, 6, 1200, 0, 4, 0.75f};
    case RenderQuality::High: return {2048, 12, 16, 4000, 4, 1, 1};
    case RenderQuality::Medium: break;
  }
  return {1024, 8, 8, 2500, 1, 3, 1};
}

float ToLinear(float c) { return c * c; }  // as the lit shader reads colours (gamma 2)
Vec3 Linear(Colour c, float scale = 1) { return Vec3{ToLinear(c.r), ToLinear(c.g), ToLinear(c.b)} * scale; }
float Luminance(Vec3 c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; }
Vec3 Mix(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
Vec3 Normalised(Vec3 v) {
  const float l = v.Length();
  return l > 1e-6f ? v / l : Vec3{0, -1, 0};
}

// A running hash of what a picture shows, to tell when it must be drawn again.
struct Fingerprint {
  uint64_t value = 1469598103934665603ull;
  void Add(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) value = (value ^ bytes[i]) * 1099511628211ull;
  }
  template <class T>
  void Add(const T& v) { Add(&v, sizeof v); }
};

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A world box around a node's mesh bounds, turned and scaled as the node stands.
void WorldBox(const Mat4& model, const Bounds& b, Vec3& lo, Vec3& hi) {
  Vec3 centre{}, half{};
  for (int row = 0; row < 3; ++row) {
    float c = model.At(row, 3), h = 0;
    const float local[3] = {b.centre.x, b.centre.y, b.centre.z}, ext[3] = {b.extents.x, b.extents.y, b.extents.z};
    for (int col = 0; col < 3; ++col) {
      c += model.At(row, col) * local[col];
      h += std::abs(model.At(row, col)) * ext[col];
    }
    (row == 0 ? centre.x : row == 1 ? centre.y : centre.z) = c;
    (row == 0 ? half.x : row == 1 ? half.y : half.z) = h;
  }
  lo = centre - half;
  hi = centre + half;
}

}  // namespace

struct WorldRenderer::Look {
  Vec3 ambientSky, ambientGround;  // linear
  Vec3 sunColour;                  // linear, times the intensity
  Vec3 sunDirection{0, -1, 0};
  Vec3 rimColour, rimDirection{0, -1, 0};
  float wetness = 0;
  Colour fogColour;  // as shown
  float fogDensity = 0;
  bool hasSky = false, studio = false, raining = false;
  Colour horizon, zenith;  // the sky's, as shown
  Colour sunDisc;          // as shown; black when the sun is down
  const RenderMaterial* rain = nullptr;
  std::vector<std::pair<Vec3, Vec3>> occluders;  // world boxes, nearest first
  Vec3 occluderCentre;
  float occluderReachM = 0;  // a sphere round them all and the ground they darken
  bool specular = true;
  float daylight = 1;  // 0 at night .. 1 by day
};

void WorldRenderer::Draw(Engine& engine, int width, int height, const std::function<void()>& whileDrawing) {
  stats_ = {};
  drawnTargets_.clear();
  ++frame_;
  ForgetExpired();
  const QualityPlan plan = PlanFor(quality_);
  std::vector<const Camera*> toTextures;
  ForEachActiveNode(engine, [&](SceneNode& node) {
    const Camera* c = node.Get<Camera>();
    if (c && c->enabled && !c->targetTexture.empty()) toTextures.push_back(c);
  });
  std::stable_sort(toTextures.begin(), toTextures.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  const auto camerasStart = std::chrono::steady_clock::now();
  if (!toTextures.empty()) {
    GLint window = 0, viewport[4] = {};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &window);
    glGetIntegerv(GL_VIEWPORT, viewport);
    for (const Camera* c : toTextures) {
      RenderTexture& target = TargetFor(c->targetTexture);
      if (!target.framebuffer) continue;
      // A camera's picture (the minimap) keeps for a frame or two at the lower qualities.
      if (!target.drawn || frame_ - target.drawnAtFrame >= static_cast<uint64_t>(plan.cameraEvery)) {
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        glViewport(0, 0, kTargetTextureSize, kTargetTextureSize);
        DrawView(engine, ViewOf(*c), kTargetTextureSize, kTargetTextureSize, false);
        target.drawn = true;
        target.drawnAtFrame = frame_;
        ++stats_.cameraPicturesDrawn;
      }
      drawnTargets_[c->targetTexture] = target.colour;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(window));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  }
  if (timePasses_) {
    glFinish();
    stats_.camerasMs = MsSince(camerasStart);
  }
  const Camera* camera = WindowCamera(engine);
  DrawView(engine, camera ? ViewOf(*camera) : ChooseView(engine), width, height, true, whileDrawing);
}

WorldRenderer::RenderTexture& WorldRenderer::TargetFor(const std::string& name) {
  auto [it, added] = targets_.try_emplace(name);
  RenderTexture& t = it->second;
  if (!added) return t;
  t.colour = ColourTexture(kTargetTextureSize, kTargetTextureSize);
  glGenRenderbuffers(1, &t.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kTargetTextureSize, kTargetTextureSize);
  glGenFramebuffers(1, &t.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.colour, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    log_.Warning("the camera texture " + name + " cannot be drawn into: the driver refuses its framebuffer");
    glDeleteFramebuffers(1, &t.framebuffer);
    t.framebuffer = 0;
  }
  return t;
}

bool WorldRenderer::EdgeTargetFor(int width, int height, int samples) {
  EdgeTarget& t = edgeTarget_;
  if (t.framebuffer && t.width == width && t.height == height && t.samples == samples) return true;
  if (t.framebuffer) glDeleteFramebuffers(1, &t.framebuffer);
  if (t.colour) t.samples > 1 ? glDeleteRenderbuffers(1, &t.colour) : glDeleteTextures(1, &t.colour);
  if (t.depth) glDeleteRenderbuffers(1, &t.depth);
  t = {};
  t.width = width, t.height = height, t.samples = samples;
  glGenFramebuffers(1, &t.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
  if (samples > 1) {
    glGenRenderbuffers(1, &t.colour);
    glBindRenderbuffer(GL_RENDERBUFFER, t.colour);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.colour);
  } else {
    t.colour = ColourTexture(width, height);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.colour, 0);
  }
  glGenRenderbuffers(1, &t.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
  if (samples > 1)
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
  else
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    log_.Warning("the edges are not smoothed: the driver refuses the view's framebuffer");
    glDeleteFramebuffers(1, &t.framebuffer);
    t.framebuffer = 0;
    return false;
  }
  return true;
}

void WorldRenderer::SmoothEdges(GLint target, int width, int height) {
  const EdgeTarget& t = edgeTarget_;
  // Multisampled pictures resolve as they are copied, smaller ones stretch; without the
  // smoothing program the picture goes in place as drawn.
  const GLuint program =
      t.samples != 1 ? 0 : ExtraProgram(edges_, edgesTried_, "fullscreen.vert", "smooth_edges.frag", "the edges are not smoothed");
  if (!program) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(target));
    glBlitFramebuffer(0, 0, t.width, t.height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                      t.width == width && t.height == height ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    return;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glUseProgram(program);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, t.colour);
  glUniform1i(glGetUniformLocation(program, "u_picture"), 0);
  glUniform2f(glGetUniformLocation(program, "u_texel"), 1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glEnable(GL_DEPTH_TEST);
}

void WorldRenderer::DrawSky(const Look& look, const ViewSetup& view, float aspect) {
  const GLuint program = ExtraProgram(sky_, skyTried_, "fullscreen.vert", "sky.frag", "the sky is drawn plain");
  if (!program) return;
  const Vec3 forward = Normalised(view.target - view.eye);
  Vec3 right = Normalised(Cross(view.up, forward));
  const Vec3 up = Cross(forward, right);
  // The view looks along +Z with +X to its left on the screen's right (as LookAt builds it).
  const float t = std::tan(view.fieldOfViewDeg * kDegToRad * 0.5f);
  right = right * (-t * aspect);
  auto at = [&](const char* name) { return glGetUniformLocation(program, name); };
  glUseProgram(program);
  glUniform3f(at("u_right"), right.x, right.y, right.z);
  glUniform3f(at("u_up"), up.x * t, up.y * t, up.z * t);
  glUniform3f(at("u_forward"), forward.x, forward.y, forward.z);
  SetColour3(at("u_horizon"), look.horizon);
  SetColour3(at("u_zenith"), look.zenith);
  glUniform3f(at("u_sunDirection"), look.sunDirection.x, look.sunDirection.y, look.sunDirection.z);
  SetColour3(at("u_sunColour"), look.sunDisc);
  glUniform1i(at("u_studio"), look.studio ? 1 : 0);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
}

void WorldRenderer::DrawRain(const Look& look, const Mat4& viewProjection, Vec3 eye, double time) {
  const GLuint program = ExtraProgram(rain_, rainTried_, "rain.vert", "rain.frag", "the rain is not drawn");
  if (!program || !look.rain) return;
  const int streaks = PlanFor(quality_).rainStreaks;
  if (streaks != rainStreaks_) {
    // Each streak a head and a tail at one seed spot; the same spots every run.
    std::vector<float> seeds;
    seeds.reserve(static_cast<size_t>(streaks) * 8);
    uint32_t state = 12345;
    auto next = [&] {
      state = state * 1664525u + 1013904223u;
      return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < streaks; ++i) {
      const float x = next(), y = next(), z = next();
      seeds.insert(seeds.end(), {x, y, z, 0, x, y, z, 1});
    }
    if (!rainVao_) {
      glGenVertexArrays(1, &rainVao_);
      glGenBuffers(1, &rainBuffer_);
    }
    glBindVertexArray(rainVao_);
    glBindBuffer(GL_ARRAY_BUFFER, rainBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(seeds.size() * sizeof(float)), seeds.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);
    rainStreaks_ = streaks;
  }
  auto at = [&](const char* name) { return glGetUniformLocation(program, name); };
  glUseProgram(program);
  glUniformMatrix4fv(at("u_viewProjection"), 1, GL_FALSE, viewProjection.m.data());
  glUniform3f(at("u_cameraPosition"), eye.x, eye.y, eye.z);
  // Game time, wrapped so the float keeps its precision; the drops' cycle is far shorter.
  glUniform1f(at("u_time"), static_cast<float>(std::fmod(time, 600.0)));
  glUniform3f(at("u_box"), 36, 22, 36);
  glUniform3f(at("u_fall"), 1.2f, -11, 0.6f);
  glUniform1f(at("u_streakM"), 0.7f);
  const Colour c = look.rain->colour;
  glUniform4f(at("u_colour"), c.r, c.g, c.b, std::clamp(c.a * 1.2f, 0.0f, 1.0f));
  glBindVertexArray(rainVao_);
  glDrawArrays(GL_LINES, 0, rainStreaks_ * 2);
  glBindVertexArray(0);
}

void WorldRenderer::DrawView(Engine& engine, const ViewSetup& view, int width, int height, bool window,
                             const std::function<void()>& whileDrawing) {
  const auto viewStart = std::chrono::steady_clock::now();
  const QualityPlan plan = PlanFor(quality_);
  const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
  const Mat4 viewProjection = Perspective(view.fieldOfViewDeg, aspect, view.nearClipM, view.farClipM) * LookAt(view.eye, view.target, view.up);

  Colour clear = view.clearColour;
  Look look;
  std::vector<Item> opaque, blended, offView;
  std::vector<Lamp> headlamps;
  const Frustum viewFrustum(viewProjection);
  const SceneNode* player = FindTagged(engine, "Player");
  auto underPlayer = [&](const SceneNode& node) {
    for (const SceneNode* n = &node; n && player; n = n->Parent())
      if (n == player) return true;
    return false;
  };
  std::unordered_map<const void*, uint32_t> ranks;
  auto rankOf = [&ranks](const void* p) { return ranks.try_emplace(p, static_cast<uint32_t>(ranks.size())).first->second; };
  ForEachActiveNode(engine, [&](SceneNode& node) {
    const MeshRenderer* r = node.Get<MeshRenderer>();
    if (!r || !r->enabled || !r->mesh) return;
    const bool moving = underPlayer(node);
    const MaterialRef first = r->Material();
    if (first && IsSky(*first)) {
      clear = first->GetColour("_Tint");
      look.hasSky = true;
      return;
    }
    if (first && IsRain(*first)) {
      look.rain = first.get();
      return;
    }
    // A truck's headlamp lights the road ahead of it as a spot.
    if (r->mesh->name.ends_with("LampuDepan")) {
      const Vec3 forward = node.Forward();
      headlamps.push_back({node.Position() + forward * 0.3f, 45, Colour{1, 0.92f, 0.78f, 1}, 1,
                           Normalised(forward - node.Rotation() * Vec3{0, 0.16f, 0}), 0.86f});
    }
    const GpuMesh* mesh = MeshFor(r->mesh);
    if (!mesh) return;
    const Vec3 scale = node.LossyScale();
    const Mat4 model = ModelMatrix(node.Position(), node.Rotation(), scale);
    const Bounds& b = r->mesh->bounds;
    const float largestScale = std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
    const Vec3 centre = node.Position() + node.Rotation() * Vec3{b.centre.x * scale.x, b.centre.y * scale.y, b.centre.z * scale.z};
    const float distance = (node.Position() - view.eye).Length();
    auto addPart = [&](const MaterialRef& material, uint32_t firstIndex, uint32_t indexCount) {
      if (!material || indexCount == 0) return;
      const bool forest = material->shader == kForestShader;
      if (forest && !ForestProgram()) return;
      const float radius = b.extents == Vec3{} ? -1.0f : b.extents.Length() * largestScale + (forest ? kTreeMarginM : 0.0f);
      if (forest && (radius < 0 || (centre - view.eye).Length() - radius < kNearTreeM) && NearTreesReady(engine))
        GatherNearTrees(r->mesh, mesh, view.eye, [&](Vec3 at, float size) { return viewFrustum.Sees(at, size); });
      Item item{material.get(), mesh, firstIndex, indexCount, forest ? forest_ : standard_, TextureFor(material->mainTexture),
                model, distance, r->castShadows, r->receiveShadows, centre, radius, b, moving};
      item.materialRank = rankOf(item.material);
      item.meshRank = rankOf(item.mesh);
      // What the view cannot see may still cast a shadow into it; the shadow pass culls by its own view.
      if (!viewFrustum.Sees(centre, radius)) {
        if (item.castShadows) offView.push_back(item);
        return;
      }
      (material->colour.a < 0.999f && !forest ? blended : opaque).push_back(item);
    };
    const std::vector<SubMesh>& parts = r->mesh->subMeshes;
    if (parts.empty()) addPart(first, 0, static_cast<uint32_t>(r->mesh->indices.size()));
    // Each part in the renderer's material at its place, else in the one its file gives it.
    for (size_t i = 0; i < parts.size(); ++i) {
      MaterialRef material = i < r->materials.size() ? r->materials[i] : nullptr;
      addPart(material ? material : parts[i].material ? parts[i].material : first, parts[i].firstIndex, parts[i].indexCount);
    }
  });

  // The sun is the first directional light at a scene's root; a light below another node is a
  // lamp where it stands (a directional one there has no sky to shine from), and one in a neon
  // kit glows under its truck.
  Lights lights;
  std::vector<std::pair<float, Lamp>> lamps;
  ForEachActiveNode(engine, [&](SceneNode& node) {
    const LightSource* l = node.Get<LightSource>();
    if (!l || !l->enabled || l->intensity <= 0) return;
    if (l->type == LightType::Directional && !node.Parent()) {
      if (!lights.sun) lights.sun = l;
      return;
    }
    const bool underglow = node.Parent() && node.Parent()->Name() == "Neon";
    const Vec3 p = node.Position();
    Lamp lamp = underglow ? Lamp{p + Vec3{0, 0.1f, 0}, 6.5f, {}, 2, {0, -1, 0}, 0}
                          : Lamp{p, 14, {}, 1, {0, -1, 0}, 0.35f};  // a street lamp's pool on the ground
    const Vec3 c = Linear(l->colour, l->intensity * (underglow ? 5.0f : 1.0f));
    lamp.colour = {c.x, c.y, c.z, 1};
    lamps.push_back({(p - view.eye).Length(), lamp});
  });

  // How bright the sky is against the ambient colour it was given: the clock leaves the morning's
  // ambient on through the night, and the world darkens with the sky instead.
  const RenderSettings& render = engine.Render();
  const Vec3 ambient = Linear(render.ambientSkyColour);
  float skyShare = 1;
  if (look.hasSky) skyShare = std::clamp(Luminance(Linear(clear)) / std::max(Luminance(ambient), 1e-3f), 0.0f, 1.0f);
  look.raining = look.rain != nullptr;
  look.studio = !look.hasSky && !render.fog;
  look.daylight = skyShare;
  const float rainDim = look.raining ? 0.45f : 1.0f;
  // Under rain clouds the light goes grey as well as dim.
  Vec3 sky = Mix(Vec3{1, 1, 1} * Luminance(ambient), ambient, look.rain ? 0.2f : 0.6f) * (0.95f * skyShare * rainDim);
  sky = sky + Vec3{0.012f, 0.018f, 0.04f} * (1 - skyShare);  // a little moonlight
  const Vec3 sunDir = lights.sun ? lights.sun->node->Forward() : Vec3{0, -1, 0};
  look.sunDirection = sunDir;
  look.sunColour = lights.sun ? Linear(lights.sun->colour, lights.sun->intensity * rainDim * (look.raining ? 0.6f : 1.0f)) : Vec3{};
  const float sunUp = std::max(-sunDir.y, 0.0f);
  look.ambientSky = sky;
  look.ambientGround = Vec3{sky.x * 0.34f, sky.y * 0.32f, sky.z * 0.26f} + look.sunColour * (0.09f * sunUp);
  look.wetness = look.raining ? 1.0f : 0.0f;
  look.fogColour = render.fogColour;
  look.fogDensity = render.fog ? kFogDensityPerM * (look.raining ? 1.7f : 1.0f) : 0.0f;
  if (look.studio) {
    // The stage's lamps: a soft cool fill from above and a rim from behind the subject.
    look.ambientSky = Vec3{0.36f, 0.38f, 0.44f};
    look.ambientGround = Vec3{0.12f, 0.12f, 0.13f};
    Vec3 back = view.target - view.eye;
    back.y = 0;
    look.rimDirection = Normalised(Normalised(back) * -1.0f + Vec3{0, -0.8f, 0});
    look.rimColour = Vec3{0.55f, 0.6f, 0.75f};
  }
  // The sky's colours as shown: rain greys them.
  Colour horizon = render.fog ? render.fogColour : clear;
  if (look.raining) {
    const float grey = 0.3f * horizon.r + 0.59f * horizon.g + 0.11f * horizon.b;
    auto wash = [&](float c) { return (c + (grey - c) * 0.8f) * 0.72f; };
    horizon = {wash(horizon.r), wash(horizon.g), wash(horizon.b), 1};
    look.fogColour = horizon;
  }
  look.horizon = horizon;
  auto deeper = [](Colour c, float k) { return Colour{c.r * c.r * k, c.g * k * 0.92f + c.g * c.g * (1 - k) * 0.3f, c.b * k, 1}; };
  look.zenith = look.studio ? Colour{clear.r * 0.45f, clear.g * 0.45f, clear.b * 0.45f, 1} : deeper(horizon, 0.82f);
  if (look.studio) look.horizon = clear;
  if (lights.sun && !look.raining) {
    const float k = std::min(lights.sun->intensity, 1.0f) * 0.85f + 0.15f;
    look.sunDisc = {lights.sun->colour.r * k, lights.sun->colour.g * k, lights.sun->colour.b * k * 0.92f, 1};
  }

  // Lamps by nearness, the headlamps strongest in the dark; the frame's budget by quality.
  for (Lamp& h : headlamps) {
    const float strength = 2.4f * (1 - 0.85f * look.daylight);
    if (look.daylight > 0.9f) break;  // by day they add nothing one would see
    h.colour = {h.colour.r * strength, h.colour.g * strength, h.colour.b * strength, 1};
    lamps.push_back({(h.position - view.eye).Length() - 1000, h});  // the player's own lamps first
  }
  std::stable_sort(lamps.begin(), lamps.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [d, lamp] : lamps)
    if (lights.lamps.size() < static_cast<size_t>(std::min(plan.lamps, kMaxLamps)) && viewFrustum.Sees(lamp.position, lamp.rangeM))
      lights.lamps.push_back(lamp);
  if (window) stats_.lampsLit = static_cast<int>(lights.lamps.size());

  // Contact shadows: the boxes of the objects nearest the eye that stand on something.
  {
    std::vector<std::pair<float, std::pair<Vec3, Vec3>>> near;
    for (const Item& i : opaque) {
      if (!i.castShadows || i.program != standard_ || i.radius <= 0 || i.radius > kOccluderRadiusM) continue;
      const float d = (i.centre - view.eye).Length();
      if (d > 90) continue;
      Vec3 lo, hi;
      WorldBox(i.model, i.bounds, lo, hi);
      near.push_back({d, {lo, hi}});
    }
    std::sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Camera pictures (the minimap from high above) go without.
    const size_t budget = window ? static_cast<size_t>(std::min(plan.occluders, kMaxOccluders)) : 0;
    for (const auto& [d, box] : near)
      if (look.occluders.size() < budget) look.occluders.push_back(box);
    if (!look.occluders.empty()) {
      Vec3 lo = look.occluders.front().first, hi = look.occluders.front().second;
      for (const auto& [a, b] : look.occluders) {
        lo = {std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)};
        hi = {std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z)};
      }
      look.occluderCentre = (lo + hi) * 0.5f;
      look.occluderReachM = (hi - lo).Length() * 0.5f + 3.5f;  // the widest darkening beside and below a box
    }
  }
  look.specular = quality_ != RenderQuality::Low;

  // The studio's floor under its subject, its edge fading into the backdrop.
  bool studioFloor = false;
  if (look.studio && !flat_) {
    float lowest = 1e9f, weight = 0;
    Vec3 middle{};
    for (const Item& i : opaque) {
      if (i.program != standard_ || i.radius <= 0 || i.radius > kOccluderRadiusM || (i.centre - view.eye).Length() > 30) continue;
      Vec3 lo, hi;
      WorldBox(i.model, i.bounds, lo, hi);
      lowest = std::min(lowest, lo.y);
      middle = middle + i.centre;
      weight += 1;
    }
    // Seen edge on a floor only hides what lies beyond it.
    if (weight > 0 && view.eye.y > lowest + 0.5f) {
      middle = middle / weight;
      const GpuMesh* floor = MeshFor(floorMesh_);
      floorMaterial_->colour = {std::min(clear.r * 1.1f + 0.05f, 1.0f), std::min(clear.g * 1.1f + 0.05f, 1.0f),
                                std::min(clear.b * 1.1f + 0.05f, 1.0f), 0.999f};
      floorMaterial_->SetFloat("_FloorRadius", 11);
      if (floor) {
        const Vec3 at{middle.x, lowest - 0.02f, middle.z};
        Item item{floorMaterial_.get(), floor, 0, static_cast<uint32_t>(floorMesh_->indices.size()), standard_, 0,
                  ModelMatrix(at, Quat{}, {11, 1, 11}), 1e9f, false, true, at, -1, floorMesh_->bounds, false};
        blended.insert(blended.begin(), item);
        studioFloor = true;
      }
    }
  }

  const int shadowSize = window ? plan.shadowMapSize : 0;  // camera pictures go without
  lights.shadows = !flat_ && shadowSize > 0 && lights.sun && lights.sun->shadows == ShadowMode::Soft &&
                   lights.sun->node->Forward().y < -0.01f && ShadowMapReady(shadowSize);
  GLint target = 0, viewport[4] = {};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
  glGetIntegerv(GL_VIEWPORT, viewport);
  const auto shadowStart = std::chrono::steady_clock::now();
  if (lights.shadows) {
    // The box moves in steps, so that the still world's part of the map keeps while driving.
    auto snap = [](float v) { return std::round(v / kShadowStepM) * kShadowStepM; };
    const Vec3 centre{snap(view.target.x), snap(view.target.y), snap(view.target.z)};
    const Vec3 sunEye = centre - lights.sun->node->Forward() * (kShadowDepthM * 0.5f);
    lights.sunViewProjection = Orthographic(kShadowHalfSizeM, 1, kShadowDepthM) * LookAt(sunEye, centre);
    const Frustum sunView(lights.sunViewProjection);
    std::vector<Item> casters;
    for (const std::vector<Item>* list : {&opaque, &offView})
      for (const Item& i : *list)
        if (i.castShadows && sunView.Sees(i.centre, i.radius)) casters.push_back(i);
    stats_.shadowMapDrawn = DrawShadowMap(std::move(casters), lights, sunEye);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (timePasses_) {
      glFinish();
      stats_.shadowMs = MsSince(shadowStart);
    }
  }

  // The window's view is drawn aside for its edges to be smoothed or at a smaller size, then put
  // in place.
  const int drawnWidth = std::max(1, static_cast<int>(static_cast<float>(width) * (flat_ ? 1.0f : plan.renderScale)));
  const int drawnHeight = std::max(1, static_cast<int>(static_cast<float>(height) * (flat_ ? 1.0f : plan.renderScale)));
  const bool aside = window && !flat_ && (plan.edgeSamples > 0 || drawnWidth != width) && width > 0 && height > 0;
  const bool smooth = aside && EdgeTargetFor(drawnWidth, drawnHeight, plan.edgeSamples);
  if (smooth) {
    glBindFramebuffer(GL_FRAMEBUFFER, edgeTarget_.framebuffer);
    glViewport(0, 0, drawnWidth, drawnHeight);
  } else if (window) {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
  }

  glClearColor(clear.r, clear.g, clear.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // A studio's backdrop only behind a subject on its floor: a screen of the interface alone
  // keeps its camera's plain colour.
  if (!flat_ && (look.hasSky || (look.studio && studioFloor))) DrawSky(look, view, aspect);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // Scene meshes come from several sources with either winding; draw both faces.
  glDisable(GL_CULL_FACE);

  // Alike items side by side, so that each run of them is one instanced call. Forest chunks, each
  // a mesh of its own, go nearest first, so that the trees behind fail the depth test early.
  auto order = [&](const Item& i) {
    const float nearness = i.program == forest_ ? (i.centre - view.eye).Length() : 0.0f;  // chunks sit at the origin
    return std::make_tuple(i.program, i.materialRank, nearness, i.meshRank, i.firstIndex, i.indexCount, i.receiveShadows);
  };
  std::sort(opaque.begin(), opaque.end(), [&](const Item& a, const Item& b) { return order(a) < order(b); });
  std::stable_sort(blended.begin(), blended.end(), [](const Item& a, const Item& b) { return a.distance > b.distance; });
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  DrawItems(opaque, viewProjection, view.eye, lights, look);
  DrawNearTrees(viewProjection, view.eye, engine, lights, look);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  // Rain falls around the driver's eye; the minimap's view from high above shows the ground.
  if (look.rain && !flat_ && window) DrawRain(look, viewProjection, view.eye, engine.Time().time);
  DrawItems(blended, viewProjection, view.eye, lights, look);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  if (timePasses_ && window) {
    glFinish();
    stats_.viewMs = MsSince(viewStart) - stats_.shadowMs;
  }
  if (whileDrawing) {
    glFlush();  // the GPU starts on the view now
    whileDrawing();
  }
  if (smooth) {
    const auto edgesStart = std::chrono::steady_clock::now();
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    SmoothEdges(target, width, height);
    if (timePasses_) {
      glFinish();
      stats_.edgesMs = MsSince(edgesStart);
    }
  }
}

// Writes the matrices in the order of the list, so an item's place in the list is its place in the
// buffer. The list must be in its final order by now, and the next upload replaces the contents,
// so a pass has to finish its DrawRun calls first.
void WorldRenderer::UploadInstances(const std::vector<Item>& items) {
  std::vector<float> data;
  data.reserve(items.size() * kInstanceFloats);
  for (const Item& item : items) {
    data.insert(data.end(), item.model.m.begin(), item.model.m.end());
    const auto normal = NormalMatrix(item.model);
    data.insert(data.end(), normal.begin(), normal.end());
  }
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  // A fresh store each time, so the driver need not wait for the last pass to finish reading.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STREAM_DRAW);
}

void WorldRenderer::DrawRun(const Item& item, size_t first, size_t count) {
  glBindVertexArray(item.mesh->vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  constexpr GLsizei stride = static_cast<GLsizei>(kInstanceFloats * sizeof(float));
  const size_t start = first * kInstanceFloats * sizeof(float);
  auto column = [&](GLuint location, int components, size_t floatsIn) {
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(start + floatsIn * sizeof(float)));
    glVertexAttribDivisor(location, 1);
  };
  for (GLuint c = 0; c < 4; ++c) column(kModelLocation + c, 4, c * 4);
  for (GLuint c = 0; c < 3; ++c) column(kNormalMatrixLocation + c, 3, 16 + c * 3);
  glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(item.indexCount), GL_UNSIGNED_INT,
                          reinterpret_cast<const void*>(static_cast<size_t>(item.firstIndex) * sizeof(uint32_t)),
                          static_cast<GLsizei>(count));
  if (item.material == floorMaterial_.get()) return;  // the studio's own, not the scene's
  ++stats_.drawCalls;
  stats_.partsDrawn += static_cast<int>(count);
}

namespace {

// Calls `draw(first, count)` for each run of neighbours that `alike` finds the same.
template <class Item, class Alike, class Draw>
void ForEachRun(const std::vector<Item>& items, Alike&& alike, Draw&& draw) {
  // Items alike as A A B give draw(0, 2) and draw(2, 1); an empty list gives no call. Only
  // neighbours are joined, so the sort beforehand decides how few calls are made.
  for (size_t first = 0; first < items.size();) {
    size_t end = first + 1;
    while (end < items.size() && alike(items[first], items[end])) ++end;
    draw(first, end - first);
    first = end;
  }
}

}  // namespace

bool WorldRenderer::DrawShadowMap(std::vector<Item> casters, const Lights& lights, Vec3 sunEye) {
  // Depth alone: only the trees' cut-outs need their material.
  auto key = [this](const Item& i) {
    return std::make_tuple(i.program, i.program == forest_ ? i.materialRank : 0u, i.meshRank, i.firstIndex, i.indexCount);
  };
  std::vector<Item> moving;
  std::erase_if(casters, [&](const Item& i) {
    if (i.moving) moving.push_back(i);
    return i.moving;
  });
  for (std::vector<Item>* list : {&casters, &moving})
    std::sort(list->begin(), list->end(), [&](const Item& a, const Item& b) { return key(a) < key(b); });
  // The sun moves slowly and most casters stand still: the still world's map is drawn again only
  // when what it shows has changed, and the player's truck over a copy of it when the truck moves.
  auto fingerprint = [&](const std::vector<Item>& list, uint64_t seed) {
    Fingerprint shown;
    shown.Add(seed);
    shown.Add(lights.sunViewProjection.m);
    shown.Add(shadowSize_);
    for (const Item& i : list) {
      shown.Add(i.mesh);
      shown.Add(i.material);
      shown.Add(i.firstIndex);
      shown.Add(i.model.m);
    }
    return shown.value;
  };
  const uint64_t stillKey = fingerprint(casters, 0), wholeKey = fingerprint(moving, stillKey);
  if (wholeKey == shadowKey_) return false;
  shadowKey_ = wholeKey;
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
  glViewport(0, 0, shadowSize_, shadowSize_);
  auto draw = [&](const std::vector<Item>& list) {
    UploadInstances(list);
    GLuint program = 0;
    ForEachRun(list, [&](const Item& a, const Item& b) { return key(a) == key(b); }, [&](size_t first, size_t count) {
      const Item& item = list[first];
      // Trees keep their own shader here, so their quads face the sun and their cut-outs show.
      const GLuint wanted = item.program == forest_ ? forest_ : shadow_;
      if (wanted != program) {
        program = wanted;
        glUseProgram(program);
        glUniformMatrix4fv(glGetUniformLocation(program, "u_viewProjection"), 1, GL_FALSE, lights.sunViewProjection.m.data());
        if (program == forest_) {
          glUniform3f(glGetUniformLocation(program, "u_cameraPosition"), sunEye.x, sunEye.y, sunEye.z);
          glUniform1i(glGetUniformLocation(program, "u_mainTexture"), 0);
          glUniform4f(glGetUniformLocation(program, "u_colour"), 1, 1, 1, 1);
          glUniform1f(glGetUniformLocation(program, "u_fogDensity"), 0);
          // Every tree casts its card's shadow, the near ones too.
          glUniform1f(glGetUniformLocation(program, "u_nearTreeM"), 0);
        }
      }
      if (program == forest_) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, item.texture ? item.texture : white_);
        glUniform1f(glGetUniformLocation(program, "u_cutoff"),
                    item.material->floats.contains("_Cutoff") ? item.material->GetFloat("_Cutoff") : 0.5f);
      }
      DrawRun(item, first, count);
    });
  };
  // Without a second map (the driver refused it) everything is drawn into the one.
  const bool split = StillShadowReady();
  if (!split || stillKey != stillKey_) {
    stillKey_ = split ? stillKey : 0;
    glBindFramebuffer(GL_FRAMEBUFFER, split ? stillFramebuffer_ : shadowFramebuffer_);
    glClear(GL_DEPTH_BUFFER_BIT);
    draw(casters);
    stats_.stillShadowDrawn = true;
  }
  if (split) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, stillFramebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowFramebuffer_);
    glBlitFramebuffer(0, 0, shadowSize_, shadowSize_, 0, 0, shadowSize_, shadowSize_, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
  draw(moving);
  glBindVertexArray(0);
  return true;
}

bool WorldRenderer::StillShadowReady() {
  if (stillFramebuffer_ && stillSize_ == shadowSize_) return true;
  if (stillTried_ && stillSize_ == shadowSize_) return false;
  if (stillFramebuffer_) glDeleteFramebuffers(1, &stillFramebuffer_);
  if (stillDepth_) glDeleteTextures(1, &stillDepth_);
  stillFramebuffer_ = stillDepth_ = 0;
  stillKey_ = 0;
  stillTried_ = true;
  stillSize_ = shadowSize_;
  stillDepth_ = DrawnTexture(shadowSize_, shadowSize_, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_FLOAT);
  glGenFramebuffers(1, &stillFramebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, stillFramebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, stillDepth_, 0);
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glDeleteFramebuffers(1, &stillFramebuffer_);
    stillFramebuffer_ = 0;
  }
  return stillFramebuffer_ != 0;
}

void WorldRenderer::DrawItems(const std::vector<Item>& items, const Mat4& viewProjection, Vec3 eye,
                              const Lights& lights, const Look& look) {
  const float fogDensity = look.fogDensity;
  const std::vector<Lamp>& lamps = lights.lamps;
  if (flat_ && !flatProgram_ && !flatTried_)
    ExtraProgram(flatProgram_, flatTried_, "standard.vert", "flat.frag", "the flat shading is not drawn");

  GLuint program = 0;
  bool lit = false;
  const RenderMaterial* material = nullptr;
  int programsSeen = programsBuilt_;
  auto at = [&](const char* name) { return glGetUniformLocation(program, name); };
  auto alike = [](const Item& a, const Item& b) {
    return std::tie(a.program, a.material, a.mesh, a.firstIndex, a.indexCount, a.receiveShadows) ==
           std::tie(b.program, b.material, b.mesh, b.firstIndex, b.indexCount, b.receiveShadows);
  };
  // The parts of the lit shader this view needs at all.
  unsigned frameParts = 0;
  if (lights.shadows) frameParts |= kShadowsPart | (quality_ == RenderQuality::High ? kSoftShadowsPart : 0u);
  if (look.specular) frameParts |= kSpecularPart;
  if (!look.occluders.empty()) frameParts |= kContactPart;
  if (look.rimColour.x + look.rimColour.y + look.rimColour.z > 0) frameParts |= kRimPart;
  if (!lamps.empty()) frameParts |= kLampsPart;
  UploadInstances(items);
  ForEachRun(items, alike, [&](size_t first, size_t count) {
    const Item& item = items[first];
    GLuint wanted = item.program;
    if (item.program == standard_ && flat_ && flatProgram_) {
      wanted = flatProgram_;
    } else if (item.program == standard_) {
      unsigned features = frameParts;
      const RenderMaterial& m = *item.material;
      auto number = [&](const char* property, float otherwise) { return m.floats.contains(property) ? m.GetFloat(property) : otherwise; };
      if (number("_Ground", 0) >= 1) features |= kGroundPart;
      if (item.material == floorMaterial_.get()) features |= kFloorPart;
      if (item.texture) features |= kTexturePart;
      // What takes no shadows, or no contact shadows, or shows no highlights, keeps the view's
      // parts and has them switched off by its uniforms below: the same picture from fewer
      // programs, each of which the driver builds code for at its first draw.
      wanted = LitVariant(features);
    }
    if (wanted != program) {
      // A program met for the first time has the driver build its code at the next draw: what is
      // queued goes to the GPU first, to be drawn meanwhile.
      if (programsBuilt_ != programsSeen) {
        programsSeen = programsBuilt_;
        glFlush();
      }
      program = wanted;
      lit = program != forest_ && program != flatProgram_;
      material = nullptr;
      glUseProgram(program);
      glUniformMatrix4fv(at("u_viewProjection"), 1, GL_FALSE, viewProjection.m.data());
      glUniform3f(at("u_cameraPosition"), eye.x, eye.y, eye.z);
      glUniform4f(at("u_fogColour"), look.fogColour.r, look.fogColour.g, look.fogColour.b, 1);
      glUniform1f(at("u_fogDensity"), fogDensity);
      // The frame's light as the lit shader takes it (the trees' program may read the same).
      glUniform3f(at("u_ambientSky"), look.ambientSky.x, look.ambientSky.y, look.ambientSky.z);
      glUniform3f(at("u_ambientGround"), look.ambientGround.x, look.ambientGround.y, look.ambientGround.z);
      glUniform3f(at("u_sunDirection"), look.sunDirection.x, look.sunDirection.y, look.sunDirection.z);
      glUniform3f(at("u_sunColour"), look.sunColour.x, look.sunColour.y, look.sunColour.z);
      glUniform1f(at("u_wetness"), look.wetness);
      if (lit) {
        glUniform3f(at("u_rimDirection"), look.rimDirection.x, look.rimDirection.y, look.rimDirection.z);
        glUniform3f(at("u_rimColour"), look.rimColour.x, look.rimColour.y, look.rimColour.z);
        glUniform1i(at("u_lampCount"), static_cast<GLint>(lamps.size()));
        for (size_t i = 0; i < lamps.size(); ++i) {
          const std::string index = "[" + std::to_string(i) + "]";
          const Lamp& l = lamps[i];
          glUniform4f(at(("u_lampPosition" + index).c_str()), l.position.x, l.position.y, l.position.z, l.rangeM);
          glUniform4f(at(("u_lampColour" + index).c_str()), l.colour.r, l.colour.g, l.colour.b, static_cast<float>(l.kind));
          glUniform4f(at(("u_lampDirection" + index).c_str()), l.direction.x, l.direction.y, l.direction.z, l.cosHalfCone);
        }
        glUniform4f(at("u_occluderReach"), look.occluderCentre.x, look.occluderCentre.y, look.occluderCentre.z, look.occluderReachM);
        glUniform1i(at("u_noise"), 2);
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, noise_);
        glUniform1i(at("u_occluderCount"), static_cast<GLint>(look.occluders.size()));
        for (size_t i = 0; i < look.occluders.size(); ++i) {
          const std::string index = "[" + std::to_string(i) + "]";
          const auto& [lo, hi] = look.occluders[i];
          glUniform3f(at(("u_occluderMin" + index).c_str()), lo.x, lo.y, lo.z);
          glUniform3f(at(("u_occluderMax" + index).c_str()), hi.x, hi.y, hi.z);
        }
      }
      glUniform1i(at("u_mainTexture"), 0);
      if (lit) {
        glUniform1i(at("u_shadowMap"), 1);
        glUniformMatrix4fv(at("u_lightViewProjection"), 1, GL_FALSE, lights.sunViewProjection.m.data());
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadowDepth_);
      }
      glActiveTexture(GL_TEXTURE0);
    }
    if (item.material != material) {
      material = item.material;
      const Colour c = material->colour;
      glUniform4f(at("u_colour"), c.r, c.g, c.b, c.a);
      glBindTexture(GL_TEXTURE_2D, item.texture ? item.texture : white_);
      if (lit) {
        // A painted body lays its livery picture on its second texture set, and a model file may
        // put its picture there.
        auto onSecondSet = [&](const char* property) { return material->floats.contains(property) && material->GetFloat(property) >= 1; };
        glUniform1i(at("u_secondUv"), onSecondSet("_MainTexSet") || onSecondSet("_TexCoord") ? 1 : 0);
        auto number = [&](const char* property, float otherwise) {
          return material->floats.contains(property) ? material->GetFloat(property) : otherwise;
        };
        // Glowing parts shine brighter once the world is dark (the tail lamps at night).
        const float emission = number("_Emission", 0) * (1 + 0.8f * (1 - look.daylight));
        const Colour e = material->colours.contains("_EmissionColor") ? material->GetColour("_EmissionColor") : c;
        const Vec3 glow = Linear(e, emission);
        glUniform3f(at("u_emission"), glow.x, glow.y, glow.z);
        glUniform1f(at("u_roughness"), std::clamp(number("_Roughness", kMatteRoughness), 0.04f, 1.0f));
        glUniform1f(at("u_metallic"), std::clamp(number("_Metallic", 0), 0.0f, 1.0f));
        // Matte faces show no highlight worth its cost, unless the rain has wet them.
        const bool matte = number("_Roughness", kMatteRoughness) > 0.6f && number("_Metallic", 0) <= 0 && look.wetness <= 0;
        glUniform1i(at("u_specular"), matte ? 0 : 1);
        const float floorRadius = number("_FloorRadius", 0);
        glUniform1f(at("u_floorRadius"), floorRadius);
        if (floorRadius > 0) {
          const Vec3 centre{item.model.At(0, 3), item.model.At(1, 3), item.model.At(2, 3)};
          glUniform3f(at("u_floorCentre"), centre.x, centre.y, centre.z);
        }
      } else {
        glUniform1f(at("u_cutoff"), material->floats.contains("_Cutoff") ? material->GetFloat("_Cutoff") : 0.5f);
      }
    }
    if (lit) {
      // Contact shadows fall on what things stand on: the ground, roads, yards and floors (big or
      // flat), not on the small things that cast them.
      bool contact = item.receiveShadows;
      if (contact && item.radius > 0 && item.radius <= kOccluderRadiusM) {
        Vec3 lo, hi;
        WorldBox(item.model, item.bounds, lo, hi);
        contact = hi.y - lo.y <= 0.25f * std::max(hi.x - lo.x, hi.z - lo.z);
      }
      glUniform1i(at("u_shadows"), lights.shadows && item.receiveShadows ? 1 : 0);
      glUniform1i(at("u_contactShadows"), contact ? 1 : 0);
    }
    // A chunk whose trees near the eye are drawn as meshes leaves out their cards; a chunk that
    // offers no trees to read keeps every card.
    if (program == forest_)
      glUniform1f(at("u_nearTreeM"), std::find(nearChunks_.begin(), nearChunks_.end(), item.mesh) != nearChunks_.end() ? kNearTreeM : 0.0f);
    DrawRun(item, first, count);
  });
}

bool WorldRenderer::NearTreesReady(Engine& engine) {
  if (!nearTreesTried_) {
    nearTreesTried_ = true;
    std::string error;
    GLuint program = LoadProgram(assetRoot_ / "shaders" / "forest_scatter_mesh.vert", assetRoot_ / "shaders" / "forest_scatter_mesh.frag", error);
    for (size_t k = 0; k < kTreeKinds && program; ++k) {
      try {
        treeKinds_[k] = engine.GetAssets().Mesh(std::string(kTreeModel) + kTreeKindNames[k]);
      } catch (const std::exception& e) {
        error = e.what();
      }
      if (!treeKinds_[k] || treeKinds_[k]->indices.empty() || treeKinds_[k]->subMeshes.empty()) {
        if (error.empty()) error = std::string(kTreeModel) + kTreeKindNames[k] + " has no triangles";
        glDeleteProgram(program);
        program = 0;
      }
    }
    if (!program) {
      log_.Error("the near trees are drawn as cards: " + error);
      treeKinds_ = {};
    } else {
      forestMesh_ = program;
      glGenBuffers(1, &nearTreeBuffer_);
    }
  }
  return forestMesh_ != 0;
}

const WorldRenderer::ForestChunk& WorldRenderer::TreesOf(const MeshRef& chunk) {
  ForestChunk& c = forestChunks_[chunk.get()];
  if (c.source.lock() == chunk && c.vertices == chunk->positions.size()) return c;
  c = ForestChunk{};
  c.source = chunk;
  c.vertices = chunk->positions.size();
  // Four corners a tree, all at its centre; the normal channel holds the corner's offset and the
  // brightness, the second uv set the atlas cell. A chunk without them has no trees to offer.
  const size_t n = chunk->positions.size() / 4;
  std::vector<ForestTree> trees;
  if (chunk->normals.size() == chunk->positions.size() && chunk->uv1.size() == chunk->positions.size()) {
    trees.reserve(n);
    auto cell = [](float uv) { return std::clamp(static_cast<int>(std::lround(uv * 4)), 0, 3); };
    for (size_t i = 0; i < n; ++i) {
      const Vec3 centre = chunk->positions[4 * i];
      const Vec3 corner = chunk->normals[4 * i];
      const Vec2 atlas = chunk->uv1[4 * i];
      if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z)) continue;
      // Each tree turned its own way, by a hash of where it stands.
      const uint32_t hash = std::bit_cast<uint32_t>(centre.x) * 73856093u ^ std::bit_cast<uint32_t>(centre.z) * 19349663u;
      const float yaw = static_cast<float>((hash >> 8) % 3600u) * (3.14159265f / 1800.0f);
      trees.push_back({centre, std::abs(corner.y), corner.z, yaw, cell(atlas.y), cell(atlas.x)});
    }
  }
  if (trees.empty()) {
    c.columns = c.rows = 1;
    c.cellStart = {0, 0};
    return c;
  }
  // Cells of 32 m, or larger where the trees spread so far that a side would need over 1024.
  constexpr float kCellM = 32;
  constexpr int kMostCells = 1024;
  float maxX = trees.front().centre.x, maxZ = trees.front().centre.z;
  c.minX = maxX;
  c.minZ = maxZ;
  for (const ForestTree& t : trees) {
    c.minX = std::min(c.minX, t.centre.x);
    c.minZ = std::min(c.minZ, t.centre.z);
    maxX = std::max(maxX, t.centre.x);
    maxZ = std::max(maxZ, t.centre.z);
  }
  c.cellM = std::max({kCellM, (maxX - c.minX) / (kMostCells - 1), (maxZ - c.minZ) / (kMostCells - 1)});
  auto along = [&](float at, float lowest) { return std::min(static_cast<int>((at - lowest) / c.cellM), kMostCells - 1); };
  c.columns = along(maxX, c.minX) + 1;
  c.rows = along(maxZ, c.minZ) + 1;
  auto cellOf = [&](const ForestTree& t) { return static_cast<size_t>(along(t.centre.z, c.minZ) * c.columns + along(t.centre.x, c.minX)); };
  c.cellStart.assign(static_cast<size_t>(c.columns * c.rows) + 1, 0);
  for (const ForestTree& t : trees) ++c.cellStart[cellOf(t) + 1];
  for (size_t k = 1; k < c.cellStart.size(); ++k) c.cellStart[k] += c.cellStart[k - 1];
  c.trees.resize(trees.size());
  std::vector<uint32_t> next(c.cellStart.begin(), c.cellStart.end() - 1);
  for (const ForestTree& t : trees) c.trees[next[cellOf(t)]++] = t;
  return c;
}

void WorldRenderer::GatherNearTrees(const MeshRef& chunk, const GpuMesh* mesh, Vec3 eye, const std::function<bool(Vec3, float)>& sees) {
  // A hair further than the cards are left out, so that no tree at the edge goes missing.
  const float reach = kNearTreeM + 0.05f;
  const ForestChunk& c = TreesOf(chunk);
  if (!c.trees.empty()) nearChunks_.push_back(mesh);
  auto cells = [&](float at, float lowest, int count) {
    const int from = static_cast<int>(std::floor((at - reach - lowest) / c.cellM));
    const int to = static_cast<int>(std::floor((at + reach - lowest) / c.cellM));
    return std::make_pair(std::max(from, 0), std::min(to, count - 1));
  };
  const auto [column0, column1] = cells(eye.x, c.minX, c.columns);
  const auto [row0, row1] = cells(eye.z, c.minZ, c.rows);
  for (int row = row0; row <= row1; ++row)
    for (int column = column0; column <= column1; ++column) {
      const size_t cell = static_cast<size_t>(row * c.columns + column);
      for (uint32_t i = c.cellStart[cell]; i < c.cellStart[cell + 1]; ++i) {
        const ForestTree& t = c.trees[i];
        if ((t.centre - eye).Length() >= reach || !sees(t.centre, t.halfSize * 1.5f)) continue;
        const auto& v = kTreeVariants[static_cast<size_t>(t.variant)];
        std::vector<float>& kind = nearTrees_[static_cast<size_t>(t.kind)];
        kind.insert(kind.end(), {t.centre.x, t.centre.y - t.halfSize, t.centre.z, t.halfSize, t.yaw, v[0], v[1], t.brightness});
      }
    }
}

void WorldRenderer::DrawNearTrees(const Mat4& viewProjection, Vec3 eye, Engine& engine, const Lights& lights, const Look& look) {
  std::erase_if(forestChunks_, [](const auto& entry) { return entry.second.source.expired(); });
  nearChunks_.clear();
  std::vector<float> data;
  for (const std::vector<float>& kind : nearTrees_) data.insert(data.end(), kind.begin(), kind.end());
  if (data.empty()) return;
  glBindBuffer(GL_ARRAY_BUFFER, nearTreeBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STREAM_DRAW);
  glUseProgram(forestMesh_);
  auto at = [&](const char* name) { return glGetUniformLocation(forestMesh_, name); };
  const RenderSettings& render = engine.Render();
  glUniformMatrix4fv(at("u_viewProjection"), 1, GL_FALSE, viewProjection.m.data());
  glUniform3f(at("u_cameraPosition"), eye.x, eye.y, eye.z);
  glUniform4f(at("u_fogColour"), look.fogColour.r, look.fogColour.g, look.fogColour.b, 1);
  glUniform1f(at("u_fogDensity"), render.fog ? kFogDensityPerM : 0.0f);
  glUniform3f(at("u_ambientSky"), look.ambientSky.x, look.ambientSky.y, look.ambientSky.z);
  glUniform3f(at("u_ambientGround"), look.ambientGround.x, look.ambientGround.y, look.ambientGround.z);
  glUniform3f(at("u_sunColour"), look.sunColour.x, look.sunColour.y, look.sunColour.z);
  const Vec3 toSun = lights.sun ? lights.sun->node->Forward() * -1.0f : Vec3{0, 1, 0};
  glUniform3f(at("u_toSun"), toSun.x, toSun.y, toSun.z);
  glUniform1i(at("u_mainTexture"), 0);
  glActiveTexture(GL_TEXTURE0);
  size_t first = 0;  // in trees
  for (size_t k = 0; k < kTreeKinds; ++k) {
    const size_t count = nearTrees_[k].size() / kNearTreeFloats;
    nearTrees_[k].clear();
    const GpuMesh* mesh = count ? MeshFor(treeKinds_[k]) : nullptr;
    if (mesh) {
      const RenderMaterial& material = *treeKinds_[k]->subMeshes.front().material;
      glUniform4f(at("u_colour"), material.colour.r, material.colour.g, material.colour.b, 1);
      const GLuint texture = TextureFor(material.mainTexture);
      glBindTexture(GL_TEXTURE_2D, texture ? texture : white_);
      glBindVertexArray(mesh->vao);
      glBindBuffer(GL_ARRAY_BUFFER, nearTreeBuffer_);
      constexpr GLsizei stride = static_cast<GLsizei>(kNearTreeFloats * sizeof(float));
      for (GLuint c = 0; c < 2; ++c) {
        glEnableVertexAttribArray(kModelLocation + c);
        glVertexAttribPointer(kModelLocation + c, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>((first * kNearTreeFloats + c * 4) * sizeof(float)));
        glVertexAttribDivisor(kModelLocation + c, 1);
      }
      glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(treeKinds_[k]->indices.size()), GL_UNSIGNED_INT, nullptr,
                              static_cast<GLsizei>(count));
      ++stats_.drawCalls;
      stats_.partsDrawn += static_cast<int>(count);
      stats_.nearTrees += static_cast<int>(count);
    }
    first += count;
  }
  glBindVertexArray(0);
}

}  // namespace muatan
