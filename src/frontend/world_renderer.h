#pragma once
// Draws the 3D world of every loaded scene: each active MeshRenderer with its material (colour
// tint, main texture, "_Emission"), the sun and the night lamps, the sky's "_Tint" as the clear
// colour, the ambient colour and fog from the render settings, and the forests with the
// "Custom/ForestScatter" shader. Meshes and textures go to the GPU once, cached by the shared
// asset they came from; draws are sorted by shader and material.

#include <epoxy/gl.h>

#include <filesystem>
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
  float fieldOfViewDeg = 60, nearClipM = 0.3f, farClipM = 3000;
};

// The view of the world: the one place that decides where the camera is.
ViewSetup ChooseView(Engine& engine);

// The sun (a light at a scene's root, shining along its node's forward axis) or a lamp (a light
// inside a group, shining all around from its node).
enum class LightKind { Directional, Point };
LightKind KindOf(const LightSource& light);

struct WorldStats {
  int drawCalls = 0;         // the view's, and the shadow map's
  int meshesUploaded = 0;    // this frame
  int texturesUploaded = 0;  // this frame
};

class WorldRenderer {
 public:
  WorldRenderer(Log& log, std::filesystem::path assetRoot);
  WorldRenderer(const WorldRenderer&) = delete;
  WorldRenderer& operator=(const WorldRenderer&) = delete;
  ~WorldRenderer();
  // Compiles the shaders; false with `error` set when one fails.
  bool Init(std::string& error);
  // Clears and draws the world into the bound framebuffer of `width` x `height` pixels.
  void Draw(Engine& engine, int width, int height);
  const WorldStats& Stats() const { return stats_; }

 private:
  struct GpuMesh {
    std::weak_ptr<const Mesh> source;
    GLuint vao = 0, buffers[5] = {};
    GLsizei indexCount = 0;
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

  const GpuMesh* MeshFor(const MeshRef& mesh);
  GLuint TextureFor(const TextureRef& texture);
  void DrawItems(const std::vector<Item>& items, const Mat4& viewProjection, Engine& engine, Vec3 eye, const Lights& lights);
  void DrawShadowMap(const std::vector<Item>& casters, const Lights& lights, Vec3 sunEye);
  void ForgetExpired();

  Log& log_;
  std::filesystem::path assetRoot_;
  GLuint standard_ = 0, forest_ = 0, shadow_ = 0;
  GLuint shadowFramebuffer_ = 0, shadowDepth_ = 0;
  GLuint white_ = 0;
  std::map<const Mesh*, GpuMesh> meshes_;
  std::map<const ImageTexture*, GpuTexture> textures_;
  std::map<std::string, std::shared_ptr<ImageTexture>> decoded_;
  // Malformed meshes already reported (an entry whose mesh is gone no longer counts).
  std::map<const Mesh*, std::weak_ptr<const Mesh>> refused_;
  WorldStats stats_;
};

}  // namespace muatan
