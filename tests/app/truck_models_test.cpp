// The trucks as models: a truck wearing the heaviest part of every kind and its heaviest wheels
// keeps a phone's triangle budget, and on its stock parts is more than a box; its meshes draw
// each kind of surface in a material of its own, the paint first in the body (the part the paint
// and livery address); every bodykit part and wheel design draws a mesh of its own,
// unlike its siblings'; a livery picture covers each body's sides once and lies on its front at
// the sides' scale, not as a stretched sliver.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <string>

#include "app/game.h"
#include "scene/assets.h"
#include "engine/engine.h"

namespace muatan {
namespace {

const std::filesystem::path kAssets = MUATAN_ASSET_DIR;
const char* const kModels[] = {"APF", "Graga", "NewMax", "T300", "Y120"};

struct Game {
  Log log;
  PrefStore prefs{log};
  ClassRegistry registry;
  std::unique_ptr<Engine> engine;
  Game() {
    RegisterAllScripts(registry);
    engine = std::make_unique<Engine>(log, prefs, registry);
  }
};

size_t Triangles(const SceneNode& n) {
  size_t t = 0;
  if (const auto* r = n.Get<MeshRenderer>(); r && r->mesh) t += r->mesh->indices.size() / 3;
  for (const auto& c : n.Children()) t += Triangles(*c);
  return t;
}

// Groups whose children are alternatives, one shown at a time.
bool Alternatives(const std::string& path) {
  for (const char* group : {"/Muatan", "/Bodykit/Depan", "/Bodykit/Belakang", "/Bodykit/Skirt", "/Bodykit/Spion", "/Roda/DepanKiri",
                            "/Roda/DepanKanan", "/Roda/BelakangKiri", "/Roda/BelakangKanan"})
    if (path.ends_with(group)) return true;
  return false;
}

// The most a truck can draw: everything but the alternatives, and of each group its heaviest.
size_t Heaviest(const SceneNode& n) {
  if (Alternatives(n.Path())) {
    size_t most = 0;
    for (const auto& c : n.Children()) most = std::max(most, Triangles(*c));
    return most;
  }
  size_t t = 0;
  if (const auto* r = n.Get<MeshRenderer>(); r && r->mesh) t += r->mesh->indices.size() / 3;
  for (const auto& c : n.Children()) t += Heaviest(*c);
  return t;
}

class TruckModels : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(game.engine->LoadSceneNow("LoadingScene"));
    const std::string prefab = std::string("Model") + GetParam();
    truck = game.engine->Instantiate(PrefabRef{prefab, game.engine->GetAssets().Prefab(prefab)}, {}, {}).Get();
    ASSERT_TRUE(truck);
  }
  Game game;
  SceneNode* truck = nullptr;
};

// What the truck draws as it leaves the shop: every node shown now.
size_t Shown(const SceneNode& n) {
  if (!n.ActiveSelf()) return 0;
  size_t t = 0;
  if (const auto* r = n.Get<MeshRenderer>(); r && r->mesh) t += r->mesh->indices.size() / 3;
  for (const auto& c : n.Children()) t += Shown(*c);
  return t;
}

TEST_P(TruckModels, WithItsHeaviestPartsAndWheelsKeepsThePhoneBudget) {
  const SceneNode* cargo = truck->Find("Muatan");
  ASSERT_TRUE(cargo);
  // The truck on its own, and with its heaviest load on the bed.
  EXPECT_LE(Heaviest(*truck) - Heaviest(*cargo), 15000u);
  EXPECT_LE(Heaviest(*truck), 20000u);
  EXPECT_GE(Shown(*truck), 3000u) << "a stock truck this light is a box again";
  EXPECT_GT(Heaviest(*truck), Triangles(*truck->Find("Body")));
}

TEST_P(TruckModels, EachKindOfSurfaceHasAMaterialOfItsOwn) {
  const SceneNode* body = truck->Find("Body");
  ASSERT_TRUE(body);
  const auto* r = body->Get<MeshRenderer>();
  ASSERT_TRUE(r && r->mesh && !r->mesh->subMeshes.empty());
  // The prefab's paint takes the body's first part, and only that one.
  ASSERT_EQ(r->materials.size(), 1u);
  EXPECT_EQ(r->materials[0]->name, std::string("Body") + GetParam());
  std::set<std::string> names;
  std::set<std::string> glowing;
  for (const char* node : {"Body", "Cabin", "Sasis", "LampuBelakang", "Lampu/DepanKiri"}) {
    const SceneNode* n = truck->Find(node);
    ASSERT_TRUE(n) << node;
    const auto* m = n->Get<MeshRenderer>();
    ASSERT_TRUE(m && m->mesh) << node;
    for (const SubMesh& s : m->mesh->subMeshes) {
      ASSERT_TRUE(s.material) << node;
      // A file's material is named "FILE#NAME".
      const std::string name = s.material->name.substr(s.material->name.find('#') + 1);
      names.insert(name);
      if (s.material->floats.contains("_Emission")) glowing.insert(name);
    }
  }
  for (const std::string& want : {std::string("Cat") + GetParam(), std::string("Krom"), std::string("Karet"), std::string("Kaca"),
                                 std::string("Trim"), std::string("Sasis")})
    EXPECT_TRUE(names.contains(want)) << want;
  for (const char* lens : {"LampuDepan", "LampuRem", "LampuSein"}) EXPECT_TRUE(glowing.contains(lens)) << lens << " does not glow";
}

// The stock front bumper meets the cab: its top reaches the cab's underside and its back the face.
TEST_P(TruckModels, TheStockFrontBumperBelongsToTheCab) {
  const SceneNode* bumper = truck->Find("Bodykit/Depan/Ori");
  const SceneNode* body = truck->Find("Body");
  ASSERT_TRUE(bumper && body);
  const auto* rb = bumper->Get<MeshRenderer>();
  const auto* rc = body->Get<MeshRenderer>();
  ASSERT_TRUE(rb && rb->mesh && rc && rc->mesh);
  const Bounds& b = rb->mesh->bounds;
  const float top = bumper->Position().y + b.centre.y + b.extents.y;
  const float back = bumper->Position().z + b.centre.z - b.extents.z;
  float underside = 1e9f, face = -1e9f;
  for (const Vec3& p : rc->mesh->positions) {
    const Vec3 w = body->Position() + p;
    if (w.z > 3.5f && w.y < 1.6f) {
      underside = std::min(underside, w.y);
      face = std::max(face, w.z);
    }
  }
  EXPECT_GE(top, underside - 0.01f) << "a gap under the cab";
  EXPECT_LE(back, face + 0.01f) << "the bumper stands off the face";
}

TEST_P(TruckModels, EachPartAndWheelDesignDrawsAMeshUnlikeItsSiblings) {
  for (const char* group : {"Bodykit/Depan", "Bodykit/Belakang", "Bodykit/Skirt", "Bodykit/Spion", "Roda/DepanKiri", "Roda/BelakangKanan"}) {
    SCOPED_TRACE(group);
    SceneNode* g = truck->Find(group);
    ASSERT_TRUE(g);
    std::set<std::string> meshes;
    std::set<size_t> sizes;
    for (const auto& c : g->Children()) {
      const auto* r = c->Get<MeshRenderer>();
      ASSERT_TRUE(r && r->mesh) << c->Path();
      EXPECT_NE(r->mesh->name, "Cube") << c->Path() << " is still a box";
      meshes.insert(r->mesh->name);
      sizes.insert(Triangles(*c));
    }
    EXPECT_EQ(meshes.size(), g->ChildCount()) << "two siblings share a mesh";
    // Different shapes, not the same shape under another name: most differ in their triangles.
    EXPECT_GE(sizes.size() * 2, g->ChildCount());
  }
}

TEST_P(TruckModels, ALiveryCoversTheSidesOnceAndTheFrontAtTheSameScale) {
  Log log;
  Assets assets(kAssets, log);
  MeshRef body = assets.Mesh(std::string("models/truk_") + [] {
    std::string m = GetParam();
    std::transform(m.begin(), m.end(), m.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return m;
  }() + ".glb#Body");
  ASSERT_TRUE(body);
  ASSERT_EQ(body->uv1.size(), body->positions.size());
  float sideLow = 1, sideHigh = 0, frontLow = 1, frontHigh = 0;
  float frontWidthM = 0, frontLeftM = 1e9f, frontRightM = -1e9f;
  for (size_t i = 0; i < body->positions.size(); ++i) {
    const Vec3 n = body->normals[i], p = body->positions[i];
    const Vec2 uv = body->uv1[i];
    EXPECT_TRUE(uv.x >= -0.01f && uv.x <= 1.01f && uv.y >= -0.01f && uv.y <= 1.01f) << uv.x << " " << uv.y;
    if (std::abs(n.x) > 0.9f) {
      sideLow = std::min(sideLow, uv.x);
      sideHigh = std::max(sideHigh, uv.x);
    } else if (n.z > 0.9f) {
      frontLow = std::min(frontLow, uv.x);
      frontHigh = std::max(frontHigh, uv.x);
      frontLeftM = std::min(frontLeftM, p.x);
      frontRightM = std::max(frontRightM, p.x);
    }
  }
  frontWidthM = frontRightM - frontLeftM;
  EXPECT_GT(sideHigh - sideLow, 0.95f) << "the sides take the whole picture, front to back";
  ASSERT_GT(frontWidthM, 2.0f);
  // Across the front the picture runs as fast as up the sides' height: no stretched sliver.
  EXPECT_GT(frontHigh - frontLow, 0.5f * frontWidthM / 4.1f);
}

INSTANTIATE_TEST_SUITE_P(Trucks, TruckModels, ::testing::ValuesIn(kModels));

}  // namespace
}  // namespace muatan
