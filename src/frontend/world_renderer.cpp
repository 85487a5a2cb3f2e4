#include "frontend/world_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include "base/log.h"
#include "media/image.h"

namespace muatan {

namespace {

constexpr const char* kForestShader = "Custom/ForestScatter";
constexpr float kFogDensityPerM = 0.004f;
constexpr float kLampRangeM = 14;
constexpr int kMaxLamps = 8;
constexpr int kShadowMapSize = 2048;
constexpr float kShadowHalfSizeM = 45;  // the sun's shadows cover this far around the view's target
constexpr float kShadowDepthM = 400;

bool IsSky(const RenderMaterial& m) { return m.shader.rfind("Sky/", 0) == 0; }

template <class Fn>
void ForEachActiveNode(const std::vector<std::unique_ptr<SceneNode>>& nodes, Fn&& fn) {
  for (const auto& n : nodes) {
    if (!n->ActiveInHierarchy() || n->PendingRemoval()) continue;
    fn(*n);
    ForEachActiveNode(n->Children(), fn);
  }
}

template <class Fn>
void ForEachActiveNode(Engine& engine, Fn&& fn) {
  for (const auto& scene : engine.LoadedScenes()) ForEachActiveNode(scene->Roots(), fn);
  ForEachActiveNode(engine.KeptScene().Roots(), fn);
}

SceneNode* FindTagged(Engine& engine, std::string_view tag) {
  SceneNode* found = nullptr;
  ForEachActiveNode(engine, [&](SceneNode& n) {
    if (!found && n.CompareTag(tag)) found = &n;
  });
  return found;
}

void SetColour3(GLint at, Colour c, float scale = 1) { glUniform3f(at, c.r * scale, c.g * scale, c.b * scale); }

}  // namespace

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
  if (SceneNode* player = FindTagged(engine, "Player")) {
    Vec3 forward = player->Forward();
    forward.y = 0;
    const float l = forward.Length();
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
};

namespace {

// Per drawn item: its model matrix (4 columns) and normal matrix (3 columns), as the shaders'
// instance attributes read them.
constexpr GLuint kModelLocation = 4, kNormalMatrixLocation = 8;
constexpr size_t kInstanceFloats = 16 + 9;

// The six planes of a view's frustum (Gribb and Hartmann), from its view-projection matrix.
struct Frustum {
  std::array<std::array<float, 4>, 6> planes;
  explicit Frustum(const Mat4& m) {
    for (int i = 0; i < 3; ++i)
      for (int sign = 0; sign < 2; ++sign) {
        auto& p = planes[static_cast<size_t>(i * 2 + sign)];
        for (int c = 0; c < 4; ++c) p[static_cast<size_t>(c)] = m.At(3, c) + (sign ? -m.At(i, c) : m.At(i, c));
      }
  }
  // False only when the sphere lies wholly outside one plane.
  bool Sees(Vec3 centre, float radius) const {
    if (radius < 0) return true;
    for (const auto& p : planes) {
      const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      if (length <= 0) continue;
      if ((p[0] * centre.x + p[1] * centre.y + p[2] * centre.z + p[3]) / length < -radius) return false;
    }
    return true;
  }
};

// Tree quads rise above the forest's bounds, which span only where the trees stand.
constexpr float kTreeMarginM = 20;

// An orthographic view for the sun (looking along +Z like LookAt), depth from near to far.
Mat4 Orthographic(float halfSize, float nearM, float farM) {
  Mat4 r;
  r.At(0, 0) = 1.0f / halfSize;
  r.At(1, 1) = 1.0f / halfSize;
  r.At(2, 2) = 2.0f / (farM - nearM);
  r.At(2, 3) = -(farM + nearM) / (farM - nearM);
  return r;
}

}  // namespace

WorldRenderer::WorldRenderer(Log& log, std::filesystem::path assetRoot) : log_(log), assetRoot_(std::move(assetRoot)) {}

WorldRenderer::~WorldRenderer() {
  for (auto& [key, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(5, m.buffers);
  }
  for (auto& [key, t] : textures_) glDeleteTextures(1, &t.texture);
  if (white_) glDeleteTextures(1, &white_);
  if (instanceBuffer_) glDeleteBuffers(1, &instanceBuffer_);
  if (standard_) glDeleteProgram(standard_);
  if (shadow_) glDeleteProgram(shadow_);
  if (shadowFramebuffer_) glDeleteFramebuffers(1, &shadowFramebuffer_);
  if (shadowDepth_) glDeleteTextures(1, &shadowDepth_);
  if (forest_) glDeleteProgram(forest_);
  for (auto& [name, t] : targets_) {
    if (t.framebuffer) glDeleteFramebuffers(1, &t.framebuffer);
    glDeleteRenderbuffers(1, &t.depth);
    glDeleteTextures(1, &t.colour);
  }
}

bool WorldRenderer::Init(std::string& error) {
  standard_ = LoadProgram(assetRoot_ / "shaders" / "standard.vert", assetRoot_ / "shaders" / "standard.frag", error);
  if (!standard_) return false;
  ImageTexture white;
  white.width = white.height = 1;
  white.rgba = {255, 255, 255, 255};
  white_ = UploadTexture(white);
  glGenBuffers(1, &instanceBuffer_);
  return true;
}

GLuint WorldRenderer::ForestProgram() {
  if (!forestTried_) {
    forestTried_ = true;
    std::string error;
    forest_ = LoadProgram(assetRoot_ / "shaders" / "forest_scatter.vert", assetRoot_ / "shaders" / "forest_scatter.frag", error);
    if (!forest_) log_.Error("the forests are not drawn: " + error);
  }
  return forest_;
}

bool WorldRenderer::ShadowMapReady() {
  if (shadowTried_) return shadowFramebuffer_ != 0;
  shadowTried_ = true;
  std::string error;
  shadow_ = LoadProgram(assetRoot_ / "shaders" / "shadow.vert", assetRoot_ / "shaders" / "shadow.frag", error);
  if (!shadow_) {
    log_.Error("the sun casts no shadows: " + error);
    return false;
  }
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glGenTextures(1, &shadowDepth_);
  glBindTexture(GL_TEXTURE_2D, shadowDepth_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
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
  if (n == 0 || mesh->indices.empty()) return nullptr;
  // A triangle naming a vertex the mesh does not have would read past the GPU's buffers.
  const uint32_t largest = *std::max_element(mesh->indices.begin(), mesh->indices.end());
  const bool partsFit = std::all_of(mesh->subMeshes.begin(), mesh->subMeshes.end(), [&](const SubMesh& sub) {
    return sub.firstIndex <= mesh->indices.size() && sub.indexCount <= mesh->indices.size() - sub.firstIndex;
  });
  if (largest >= n || mesh->indices.size() % 3 != 0 || !partsFit) {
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
    if (count != n) {
      zeros.assign(n * static_cast<size_t>(components), 0.0f);
      data = zeros.data();
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(float) * static_cast<size_t>(components)), data, GL_STATIC_DRAW);
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, 0, nullptr);
  };
  channel(0, g.buffers[0], mesh->positions.data(), mesh->positions.size(), 3);
  channel(1, g.buffers[1], mesh->normals.data(), mesh->normals.size(), 3);
  channel(2, g.buffers[2], mesh->uv0.data(), mesh->uv0.size(), 2);
  channel(3, g.buffers[3], mesh->uv1.data(), mesh->uv1.size(), 2);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.buffers[4]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(uint32_t)), mesh->indices.data(),
               GL_STATIC_DRAW);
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

void WorldRenderer::Draw(Engine& engine, int width, int height) {
  stats_ = {};
  drawnTargets_.clear();
  ForgetExpired();
  std::vector<const Camera*> toTextures;
  ForEachActiveNode(engine, [&](SceneNode& node) {
    const Camera* c = node.Get<Camera>();
    if (c && c->enabled && !c->targetTexture.empty()) toTextures.push_back(c);
  });
  std::stable_sort(toTextures.begin(), toTextures.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  if (!toTextures.empty()) {
    GLint window = 0, viewport[4] = {};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &window);
    glGetIntegerv(GL_VIEWPORT, viewport);
    for (const Camera* c : toTextures) {
      RenderTexture& target = TargetFor(c->targetTexture);
      if (!target.framebuffer) continue;
      glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
      glViewport(0, 0, kTargetTextureSize, kTargetTextureSize);
      DrawView(engine, ViewOf(*c), kTargetTextureSize, kTargetTextureSize);
      drawnTargets_[c->targetTexture] = target.colour;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(window));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  }
  const Camera* camera = WindowCamera(engine);
  DrawView(engine, camera ? ViewOf(*camera) : ChooseView(engine), width, height);
}

WorldRenderer::RenderTexture& WorldRenderer::TargetFor(const std::string& name) {
  auto [it, added] = targets_.try_emplace(name);
  RenderTexture& t = it->second;
  if (!added) return t;
  glGenTextures(1, &t.colour);
  glBindTexture(GL_TEXTURE_2D, t.colour);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTargetTextureSize, kTargetTextureSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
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

void WorldRenderer::DrawView(Engine& engine, const ViewSetup& view, int width, int height) {
  const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
  const Mat4 viewProjection = Perspective(view.fieldOfViewDeg, aspect, view.nearClipM, view.farClipM) * LookAt(view.eye, view.target, view.up);

  Colour clear = view.clearColour;
  std::vector<Item> opaque, blended, offView;
  const Frustum viewFrustum(viewProjection);
  ForEachActiveNode(engine, [&](SceneNode& node) {
    const MeshRenderer* r = node.Get<MeshRenderer>();
    if (!r || !r->enabled || !r->mesh) return;
    const MaterialRef first = r->Material();
    if (first && IsSky(*first)) {
      clear = first->GetColour("_Tint");
      return;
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
      Item item{material.get(), mesh, firstIndex, indexCount, forest ? forest_ : standard_, TextureFor(material->mainTexture),
                model, distance, r->castShadows, r->receiveShadows, centre, radius};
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

  // The lights of the frame: the first sun, and the lamps nearest the eye.
  Lights lights;
  ForEachActiveNode(engine, [&](SceneNode& node) {
    const LightSource* l = node.Get<LightSource>();
    if (!l || !l->enabled || l->intensity <= 0) return;
    if (l->type == LightType::Directional) {
      if (!lights.sun) lights.sun = l;
    } else {
      lights.lamps.push_back(l);
    }
  });
  std::sort(lights.lamps.begin(), lights.lamps.end(), [&](const LightSource* a, const LightSource* b) {
    return (a->node->Position() - view.eye).Length() < (b->node->Position() - view.eye).Length();
  });
  if (lights.lamps.size() > static_cast<size_t>(kMaxLamps)) lights.lamps.resize(kMaxLamps);

  lights.shadows = lights.sun && lights.sun->shadows == ShadowMode::Soft && lights.sun->node->Forward().y < -0.01f &&
                   ShadowMapReady();
  GLint target = 0, viewport[4] = {};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
  glGetIntegerv(GL_VIEWPORT, viewport);
  if (lights.shadows) {
    const Vec3 sunEye = view.target - lights.sun->node->Forward() * (kShadowDepthM * 0.5f);
    lights.sunViewProjection = Orthographic(kShadowHalfSizeM, 1, kShadowDepthM) * LookAt(sunEye, view.target);
    const Frustum sunView(lights.sunViewProjection);
    std::vector<Item> casters;
    for (const std::vector<Item>* list : {&opaque, &offView})
      for (const Item& i : *list)
        if (i.castShadows && sunView.Sees(i.centre, i.radius)) casters.push_back(i);
    DrawShadowMap(std::move(casters), lights, sunEye);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  }

  glClearColor(clear.r, clear.g, clear.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // Scene meshes come from several sources with either winding; draw both faces.
  glDisable(GL_CULL_FACE);

  // Alike items side by side, so that each run of them is one instanced call. Forest chunks, each
  // a mesh of its own, go nearest first, so that the trees behind fail the depth test early.
  auto order = [&](const Item& i) {
    const float nearness = i.program == forest_ ? (i.centre - view.eye).Length() : 0.0f;  // chunks sit at the origin
    return std::make_tuple(i.program, i.material, nearness, i.mesh, i.firstIndex, i.indexCount, i.receiveShadows);
  };
  std::sort(opaque.begin(), opaque.end(), [&](const Item& a, const Item& b) { return order(a) < order(b); });
  std::sort(blended.begin(), blended.end(), [](const Item& a, const Item& b) { return a.distance > b.distance; });
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  DrawItems(opaque, viewProjection, engine, view.eye, lights);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  DrawItems(blended, viewProjection, engine, view.eye, lights);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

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
  ++stats_.drawCalls;
  stats_.partsDrawn += static_cast<int>(count);
}

namespace {

// Calls `draw(first, count)` for each run of neighbours that `alike` finds the same.
template <class Item, class Alike, class Draw>
void ForEachRun(const std::vector<Item>& items, Alike&& alike, Draw&& draw) {
  for (size_t first = 0; first < items.size();) {
    size_t end = first + 1;
    while (end < items.size() && alike(items[first], items[end])) ++end;
    draw(first, end - first);
    first = end;
  }
}

}  // namespace

void WorldRenderer::DrawShadowMap(std::vector<Item> casters, const Lights& lights, Vec3 sunEye) {
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
  glViewport(0, 0, kShadowMapSize, kShadowMapSize);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glDisable(GL_CULL_FACE);
  // Depth alone: only the trees' cut-outs need their material.
  auto key = [this](const Item& i) {
    return std::make_tuple(i.program, i.program == forest_ ? i.material : nullptr, i.mesh, i.firstIndex, i.indexCount);
  };
  std::sort(casters.begin(), casters.end(), [&](const Item& a, const Item& b) { return key(a) < key(b); });
  UploadInstances(casters);
  GLuint program = 0;
  ForEachRun(casters, [&](const Item& a, const Item& b) { return key(a) == key(b); }, [&](size_t first, size_t count) {
    const Item& item = casters[first];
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
  glBindVertexArray(0);
}
void WorldRenderer::DrawItems(const std::vector<Item>& items, const Mat4& viewProjection, Engine& engine, Vec3 eye,
                              const Lights& lights) {
  const RenderSettings& render = engine.Render();
  const float fogDensity = render.fog ? kFogDensityPerM : 0.0f;
  const LightSource* sun = lights.sun;
  const std::vector<const LightSource*>& lamps = lights.lamps;

  GLuint program = 0;
  const RenderMaterial* material = nullptr;
  auto at = [&](const char* name) { return glGetUniformLocation(program, name); };
  auto alike = [](const Item& a, const Item& b) {
    return std::tie(a.program, a.material, a.mesh, a.firstIndex, a.indexCount, a.receiveShadows) ==
           std::tie(b.program, b.material, b.mesh, b.firstIndex, b.indexCount, b.receiveShadows);
  };
  UploadInstances(items);
  ForEachRun(items, alike, [&](size_t first, size_t count) {
    const Item& item = items[first];
    if (item.program != program) {
      program = item.program;
      material = nullptr;
      glUseProgram(program);
      glUniformMatrix4fv(at("u_viewProjection"), 1, GL_FALSE, viewProjection.m.data());
      glUniform3f(at("u_cameraPosition"), eye.x, eye.y, eye.z);
      glUniform4f(at("u_fogColour"), render.fogColour.r, render.fogColour.g, render.fogColour.b, 1);
      glUniform1f(at("u_fogDensity"), fogDensity);
      if (program == forest_) {
        // Tree quads face the eye, so the sun lights them by its height alone.
        const float sunHeight = sun ? std::max(-sun->node->Forward().y, 0.0f) * sun->intensity : 0.0f;
        const Colour s = sun ? sun->colour : Colour{0, 0, 0, 1};
        const Colour a = render.ambientSkyColour;
        glUniform3f(at("u_light"), 0.5f * a.r + s.r * sunHeight, 0.5f * a.g + s.g * sunHeight, 0.5f * a.b + s.b * sunHeight);
      }
      if (program == standard_) {
        SetColour3(at("u_ambient"), render.ambientSkyColour);
        const Vec3 dir = sun ? sun->node->Forward() : Vec3{0, -1, 0};
        glUniform3f(at("u_sunDirection"), dir.x, dir.y, dir.z);
        SetColour3(at("u_sunColour"), sun ? sun->colour : Colour{0, 0, 0, 1}, sun ? sun->intensity : 0.0f);
        glUniform1i(at("u_lampCount"), static_cast<GLint>(lamps.size()));
        glUniform1f(at("u_lampRange"), kLampRangeM);
        for (size_t i = 0; i < lamps.size(); ++i) {
          const std::string index = "[" + std::to_string(i) + "]";
          const Vec3 p = lamps[i]->node->Position();
          glUniform3f(at(("u_lampPosition" + index).c_str()), p.x, p.y, p.z);
          SetColour3(at(("u_lampColour" + index).c_str()), lamps[i]->colour, lamps[i]->intensity);
        }
      }
      glUniform1i(at("u_mainTexture"), 0);
      if (program == standard_) {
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
      if (program == standard_) {
        glUniform1i(at("u_hasTexture"), item.texture ? 1 : 0);
        // A painted body lays its livery picture on its second texture set, and a model file may
        // put its picture there.
        auto onSecondSet = [&](const char* property) { return material->floats.contains(property) && material->GetFloat(property) >= 1; };
        glUniform1i(at("u_secondUv"), onSecondSet("_MainTexSet") || onSecondSet("_TexCoord") ? 1 : 0);
        const float emission = material->floats.contains("_Emission") ? material->GetFloat("_Emission") : 0.0f;
        const Colour e = material->colours.contains("_EmissionColor") ? material->GetColour("_EmissionColor") : c;
        SetColour3(at("u_emission"), e, emission);
      } else {
        glUniform1f(at("u_cutoff"), material->floats.contains("_Cutoff") ? material->GetFloat("_Cutoff") : 0.5f);
      }
    }
    if (program == standard_) glUniform1i(at("u_shadows"), lights.shadows && item.receiveShadows ? 1 : 0);
    DrawRun(item, first, count);
  });
}

}  // namespace muatan
