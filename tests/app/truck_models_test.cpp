// The trucks as models: a truck wearing the heaviest part of every kind and its heaviest wheels
// keeps a phone's triangle budget, and on its stock parts is more than a box; its meshes draw
// each kind of surface in a material of its own, the paint first in the body (the part the paint
// and livery address); every bodykit part and wheel design draws a mesh of its own,
// unlike its siblings'; a livery picture covers each body's sides once and lies on its front at
// the sides' scale, not as a stretched sliver; each rim design has the spokes and the colour of
// the wheel shop's icon for it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/game_world.h"
#include "scene/assets.h"
#include "engine/engine.h"

namespace muatan {
namespace {

const std::filesystem::path kAssets = MUATAN_ASSET_DIR;
const char* const kModels[] = {"APF", "Graga", "NewMax", "T300", "Y120"};

struct Game : testing::GameWorld {
  Game() { Start(); }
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

// Runs of true round a circle of samples, the last joining the first; none when all are alike.
int RunsRound(const std::vector<bool>& on) {
  int runs = 0;
  for (size_t i = 0; i < on.size(); ++i) runs += on[i] && !on[(i + on.size() - 1) % on.size()];
  return runs;
}

constexpr int kSamplesRound = 1440;
constexpr float kWheelRadiusM = 0.5f;

// What the rim's face shows from outside at `radiusM` from the axle, round the circle: where its
// first part (the one the truck's rim material paints) is nearest the eye, and, where the circle
// runs all over the face, not where a bolt stands proud of it. `outward` is the side of the wheel
// the face looks to along the axle (x).
std::vector<bool> RimFace(const Mesh& rim, float radiusM, float outward) {
  const uint32_t faceEnd = rim.subMeshes.empty() ? static_cast<uint32_t>(rim.indices.size()) : rim.subMeshes[0].indexCount;
  std::vector<float> depth(kSamplesRound, -1e9f);
  std::vector<bool> face(kSamplesRound), covered(kSamplesRound);
  for (size_t t = 0; t + 2 < rim.indices.size(); t += 3) {
    const Vec3 a = rim.positions[rim.indices[t]], b = rim.positions[rim.indices[t + 1]], c = rim.positions[rim.indices[t + 2]];
    const float area = (b.y - a.y) * (c.z - a.z) - (c.y - a.y) * (b.z - a.z);
    if (std::abs(area) < 1e-9f) continue;  // edge-on from outside: the barrel
    for (size_t k = 0; k < face.size(); ++k) {
      const float angle = 2 * 3.14159265f * static_cast<float>(k) / kSamplesRound;
      const float y = radiusM * std::cos(angle), z = radiusM * std::sin(angle);
      const float u = ((y - a.y) * (c.z - a.z) - (c.y - a.y) * (z - a.z)) / area;
      const float v = ((b.y - a.y) * (z - a.z) - (y - a.y) * (b.z - a.z)) / area;
      if (u < 0 || v < 0 || u + v > 1) continue;
      covered[k] = true;
      const float d = outward * (a.x + u * (b.x - a.x) + v * (c.x - a.x));
      if (d <= depth[k]) continue;
      depth[k] = d;
      face[k] = t < faceEnd;
    }
  }
  if (std::find(covered.begin(), covered.end(), false) != covered.end()) return face;
  float flat = 1e9f;
  for (size_t k = 0; k < face.size(); ++k)
    if (face[k]) flat = std::min(flat, depth[k]);
  for (size_t k = 0; k < face.size(); ++k) face[k] = face[k] && depth[k] < flat + 0.005f;
  return face;
}

// The same circle on the icon, a wheel seen from outside filling the picture but for 4 pixels:
// where the face shows in its colour.
std::vector<bool> IconFace(const ImageTexture& icon, float radiusM, Colour face) {
  const float middle = static_cast<float>(icon.width) / 2, pixelsPerM = (middle - 4) / kWheelRadiusM;
  std::vector<bool> on(kSamplesRound);
  for (int k = 0; k < kSamplesRound; ++k) {
    const float angle = 2 * 3.14159265f * static_cast<float>(k) / kSamplesRound;
    const int x = static_cast<int>(middle + radiusM * pixelsPerM * std::cos(angle));
    const int y = static_cast<int>(middle + radiusM * pixelsPerM * std::sin(angle));
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(icon.width) + static_cast<size_t>(x)) * 4;
    bool alike = true;
    for (int ch = 0; ch < 3; ++ch)
      alike = alike && std::abs(icon.rgba[i + static_cast<size_t>(ch)] / 255.0f - (&face.r)[ch]) < 0.1f;
    on[static_cast<size_t>(k)] = alike;
  }
  return on;
}

// Each rim design on the trucks (a left wheel, so its face looks to -x) against its icon in the
// wheel shop: between the hub and the lip, the most spokes (or bolts of a solid face) a circle
// crosses are as many on both, and the icon draws the face in the rim's material, lit a little.
TEST(RimDesigns, HaveTheSpokesAndColourOfTheirIcons) {
  Game game;
  ASSERT_TRUE(game.engine->LoadSceneNow("LoadingScene"));
  SceneNode* truck = game.engine->Instantiate(PrefabRef{"ModelT300", game.engine->GetAssets().Prefab("ModelT300")}, {}, {}).Get();
  ASSERT_TRUE(truck);
  for (int design = 0;; ++design) {
    const SceneNode* wheel = truck->Find("Roda/DepanKiri/Velg" + std::to_string(design));
    if (!wheel) {
      EXPECT_EQ(design, 14) << "the wheel shop's designs";
      break;
    }
    SCOPED_TRACE("design " + std::to_string(design));
    const auto* r = wheel->Get<MeshRenderer>();
    ASSERT_TRUE(r && r->mesh && !r->materials.empty() && r->materials[0]);
    Result<TextureRef> icon = game.engine->GetAssets().Texture("textures/velg_" + std::to_string(design) + ".png");
    ASSERT_TRUE(icon) << icon.Error();
    const Colour finish = r->materials[0]->colour;
    const Colour lit{finish.r * 0.82f + 0.18f, finish.g * 0.82f + 0.18f, finish.b * 0.82f + 0.18f, 1};
    float lipM = 0;
    for (const Vec3& p : r->mesh->positions) lipM = std::max(lipM, std::hypot(p.y, p.z));
    // From outside the widest hub (0.14 m) to inside the lip, 5 mm at a time: the count
    // most of those circles show (a circle through a ring of bolts or a drawn edge sees more).
    std::map<int, int> rimCounts, iconCounts;
    for (float radiusM = 0.16f; radiusM < lipM - 0.025f; radiusM += 0.005f) {
      if (int n = RunsRound(RimFace(*r->mesh, radiusM, -1))) ++rimCounts[n];
      if (int n = RunsRound(IconFace(**icon, radiusM, lit))) ++iconCounts[n];
    }
    auto most = [](const std::map<int, int>& counts) {
      int best = 0, seen = 0;
      for (const auto& [n, times] : counts)
        if (times >= seen) best = n, seen = times;
      return best;
    };
    const int onRim = most(rimCounts), onIcon = most(iconCounts);
    EXPECT_GE(onRim, 3) << "a rim's face shows its spokes or bolts";
    EXPECT_EQ(onIcon, onRim) << "rim " << ::testing::PrintToString(rimCounts) << ", icon " << ::testing::PrintToString(iconCounts);
  }
}

}  // namespace
}  // namespace muatan
