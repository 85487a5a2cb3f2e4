// The game's own assets as the player meets them: every mesh, material, picture and interface
// sprite that a scene or prefab names resolves; the roads of the timber and apple maps lie on the
// ground and join every mission point; nothing solid stands on a road or in a mission point's zone, and markers
// are not solid; model parts keep the triangle budget of a phone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <set>

#include "app/game.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/gltf_model.h"
#include "engine/physics.h"
#include "engine/scene_file.h"

namespace muatan {
namespace {

namespace fs = std::filesystem;
const fs::path kAssets = MUATAN_ASSET_DIR;

std::vector<std::string> NamesIn(const char* folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(kAssets / folder))
    if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

void Walk(SceneNode& node, const std::function<void(SceneNode&)>& visit) {
  visit(node);
  for (const auto& child : node.Children()) Walk(*child, visit);
}
void WalkScene(const Scene& scene, const std::function<void(SceneNode&)>& visit) {
  for (const auto& root : scene.Roots()) Walk(*root, visit);
}

struct Game {
  Log log;
  PrefStore prefs{log};
  ClassRegistry registry;
  std::unique_ptr<Engine> engine;
  Game() {
    RegisterAllScripts(registry);
    engine = std::make_unique<Engine>(log, prefs, registry);
  }
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const auto& line : log.Lines())
      if (line.level >= LogLevel::Warning) out.push_back(line.text);
    return out;
  }
};

// What a node draws and collides with resolves: meshes with triangles, materials, and pictures.
void ExpectResolves(Engine& engine, SceneNode& n, const std::string& where) {
  SCOPED_TRACE(where + ":" + n.Path());
  if (const auto* r = n.Get<MeshRenderer>()) {
    ASSERT_TRUE(r->mesh);
    EXPECT_FALSE(r->mesh->indices.empty()) << r->mesh->name;
    EXPECT_FALSE(r->materials.empty()) << r->mesh->name << " is drawn with no material";
    for (const MaterialRef& m : r->materials) {
      ASSERT_TRUE(m) << r->mesh->name;
      // A material file names its picture; a model file brings it decoded.
      if (m->mainTexture && m->mainTexture->rgba.empty()) {
        Result<TextureRef> picture = engine.GetAssets().Texture(m->mainTexture->name);
        EXPECT_TRUE(picture) << picture.Error();
      }
    }
  }
  if (const auto* c = n.Get<MeshCollider>()) {
    ASSERT_TRUE(c->mesh);
    EXPECT_FALSE(c->mesh->indices.empty()) << c->mesh->name;
  }
}

// Every interface picture a tree names, by an image or a script's sprite field, is a picture in
// assets/textures/ that reads; a camera's target texture is drawn, not read.
void ExpectSpritesResolve(Engine& engine, const std::vector<SceneNode*>& roots, const std::string& where) {
  std::set<std::string> drawn;
  for (SceneNode* root : roots)
    Walk(*root, [&](SceneNode& n) {
      if (const auto* camera = n.Get<Camera>(); camera && !camera->targetTexture.empty()) drawn.insert(camera->targetTexture);
    });
  auto expectPicture = [&](const std::string& name, const SceneNode& n) {
    if (name.empty() || drawn.count(name)) return;
    Result<TextureRef> picture = engine.GetAssets().Texture("textures/" + name + ".png");
    EXPECT_TRUE(picture) << where << ":" << n.Path() << " names the sprite " << name << ": " << picture.Error();
  };
  for (SceneNode* root : roots)
    Walk(*root, [&](SceneNode& n) {
      if (const auto* image = n.Get<FillImage>()) expectPicture(image->sprite.name, n);
      for (const ScriptPtr& script : n.Scripts())
        for (const FieldInfo& field : script->Class().fields)
          if (field.name.starts_with("sprite"))
            for (const std::string& name : field.get(*script).assetNames) expectPicture(name, n);
    });
}

TEST(GameAssets, EveryMeshMaterialAndPictureThatAFileNamesResolves) {
  for (const std::string& scene : NamesIn("scenes")) {
    SCOPED_TRACE("scene " + scene);
    Game game;
    ASSERT_TRUE(game.engine->LoadSceneNow(scene));
    EXPECT_EQ(game.Errors(), std::vector<std::string>{});
    WalkScene(*game.engine->FindScene(scene), [&](SceneNode& n) { ExpectResolves(*game.engine, n, scene); });
    std::vector<SceneNode*> roots;
    for (const auto& root : game.engine->FindScene(scene)->Roots()) roots.push_back(root.get());
    ExpectSpritesResolve(*game.engine, roots, scene);
  }
  // Each prefab on its own, but for those that prefabs copy: a truck's base names nodes its
  // copies add, and is checked inside them.
  std::set<std::string> inner;
  for (const std::string& prefab : NamesIn("prefabs"))
    for (const NodeData& n : ReadNodeFile(kAssets / "prefabs" / (prefab + ".json")).nodes)
      if (!n.prefab.empty()) inner.insert(n.prefab);
  for (const std::string& prefab : NamesIn("prefabs")) {
    if (inner.count(prefab)) continue;
    SCOPED_TRACE("prefab " + prefab);
    Game game;
    ASSERT_TRUE(game.engine->LoadSceneNow("LoadingScene"));
    game.log.Clear();
    NodeRef copy = game.engine->Instantiate(PrefabRef{prefab, game.engine->GetAssets().Prefab(prefab)}, {}, {});
    ASSERT_TRUE(copy.Get()) << ::testing::PrintToString(game.Errors());
    EXPECT_EQ(game.Errors(), std::vector<std::string>{});
    Walk(*copy.Get(), [&](SceneNode& n) { ExpectResolves(*game.engine, n, prefab); });
    ExpectSpritesResolve(*game.engine, {copy.Get()}, prefab);
  }
}

TEST(GameAssets, ModelPartsKeepTheTriangleBudget) {
  // A building, a yard piece, a cargo load or a marker: each part a scene places.
  constexpr size_t kBuildingTriangles = 2000;
  Log log;
  Assets assets(kAssets, log);
  for (const auto& e : fs::directory_iterator(kAssets / "models")) {
    const std::string file = "models/" + e.path().filename().string();
    if (file.starts_with("models/jalan_")) continue;  // roads are ground, not buildings
    std::shared_ptr<const GlbModel> model = assets.Model(file);
    for (size_t i = 0; i < model->nodes.size(); ++i) {
      if (model->nodes[i].parts.empty()) continue;  // a group, not a part of its own
      MeshRef part = assets.Mesh(file + "#" + model->PathOf(static_cast<int>(i)));
      EXPECT_LE(part->indices.size() / 3, kBuildingTriangles) << part->name;
    }
  }
}

// A top-down map of one scene in cells of 1 m: where the road is, and the mission points.
class MapView {
 public:
  static constexpr int kHalf = 1000;  // metres from the centre to the edge
  static constexpr int kSide = 2 * kHalf;

  explicit MapView(const std::string& scene) {
    EXPECT_TRUE(game.engine->LoadSceneNow(scene));
    s = game.engine->FindScene(scene);
    road.assign(static_cast<size_t>(kSide) * kSide, false);
    SceneNode* node = s->Find("/Tempat/Jalan");
    if (!node) throw std::runtime_error(scene + " has no road");
    roadCollider = node->Get<MeshCollider>();
    const Mesh& mesh = *roadCollider->mesh;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
      const Vec3 a = node->TransformPoint(mesh.positions[mesh.indices[t]]);
      const Vec3 b = node->TransformPoint(mesh.positions[mesh.indices[t + 1]]);
      const Vec3 c = node->TransformPoint(mesh.positions[mesh.indices[t + 2]]);
      const int x0 = Cell(std::min({a.x, b.x, c.x})), x1 = Cell(std::max({a.x, b.x, c.x}));
      const int z0 = Cell(std::min({a.z, b.z, c.z})), z1 = Cell(std::max({a.z, b.z, c.z}));
      for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
          if (Inside(a, b, c, static_cast<float>(x - kHalf) + 0.5f, static_cast<float>(z - kHalf) + 0.5f)) road[Index(x, z)] = true;
    }
    WalkScene(*s, [&](SceneNode& n) {
      const auto* box = n.Get<BoxCollider>();
      if (box && box->trigger && n.Tag() != "Untagged") points.push_back(&n);
    });
  }
  static int Cell(float metres) { return std::clamp(static_cast<int>(std::floor(metres)) + kHalf, 0, kSide - 1); }
  static size_t Index(int x, int z) { return static_cast<size_t>(z) * kSide + x; }
  static bool Inside(Vec3 a, Vec3 b, Vec3 c, float x, float z) {
    const auto edge = [x, z](Vec3 p, Vec3 q) { return (q.x - p.x) * (z - p.z) - (q.z - p.z) * (x - p.x); };
    const float e0 = edge(a, b), e1 = edge(b, c), e2 = edge(c, a);
    return (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
  }
  bool RoadAt(Vec3 p) const { return road[Index(Cell(p.x), Cell(p.z))]; }

  // The road cells a driver reaches from `from` without leaving the road.
  std::vector<bool> Reachable(Vec3 from) const {
    std::vector<bool> seen(road.size(), false);
    std::deque<std::pair<int, int>> open{{Cell(from.x), Cell(from.z)}};
    seen[Index(open.front().first, open.front().second)] = true;
    while (!open.empty()) {
      auto [x, z] = open.front();
      open.pop_front();
      for (auto [dx, dz] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int nx = x + dx, nz = z + dz;
        if (nx < 0 || nz < 0 || nx >= kSide || nz >= kSide) continue;
        const size_t i = Index(nx, nz);
        if (road[i] && !seen[i]) seen[i] = true, open.emplace_back(nx, nz);
      }
    }
    return seen;
  }

  Game game;
  Scene* s = nullptr;
  std::vector<bool> road;
  const MeshCollider* roadCollider = nullptr;
  std::vector<SceneNode*> points;  // the mission points and transfer zones, in file order
};

class MapRoads : public ::testing::TestWithParam<const char*> {};

TEST_P(MapRoads, FollowTheGroundAndReachEveryPointInOrder) {
  MapView map(GetParam());
  ASSERT_GT(map.points.size(), 1u);
  // From each point, the road reaches the next one, and so every point in the file's order.
  for (size_t i = 0; i < map.points.size(); ++i) {
    SCOPED_TRACE(map.points[i]->Path());
    ASSERT_TRUE(map.RoadAt(map.points[i]->Position())) << "the point is not on the road";
    if (i + 1 == map.points.size()) break;
    const std::vector<bool> reach = map.Reachable(map.points[i]->Position());
    const Vec3 next = map.points[i + 1]->Position();
    EXPECT_TRUE(reach[MapView::Index(MapView::Cell(next.x), MapView::Cell(next.z))])
        << "no road from here to " << map.points[i + 1]->Path();
  }
  // Every vertex of the road lies just above the ground under it.
  const MeshCollider* ground = map.s->Find("/Terrain/Ground")->Get<MeshCollider>();
  ASSERT_TRUE(ground);
  const Mesh& mesh = *map.roadCollider->mesh;
  for (const Vec3& v : mesh.positions) {
    RayHit hit;
    ASSERT_TRUE(map.game.engine->GetPhysics().RayCast(*ground, v + Vec3{0, 1, 0}, {0, -1, 0}, 5, hit))
        << "no ground under the road at " << v.x << " " << v.z;
    EXPECT_NEAR(hit.distance, 1.06f, 0.03f) << "at " << v.x << " " << v.z;
  }
}

INSTANTIATE_TEST_SUITE_P(Maps, MapRoads, ::testing::Values("Map1", "Map2"));

TEST(TownRoads, JoinTheCentreToEveryZone) {
  for (const char* scene : {"Map Kota", "Map3"}) {
    SCOPED_TRACE(scene);
    MapView town(scene);
    ASSERT_TRUE(town.RoadAt({0, 0, 0})) << "the centre crossing is a street";
    const std::vector<bool> reach = town.Reachable({0, 0, 0});
    for (SceneNode* p : town.points) {
      const Vec3 q = p->Position();
      EXPECT_TRUE(reach[MapView::Index(MapView::Cell(q.x), MapView::Cell(q.z))]) << "no street to " << p->Path();
    }
  }
}

class MapSolids : public ::testing::TestWithParam<const char*> {};

TEST_P(MapSolids, StandOffTheRoadsAndTheZonesAndMarkersAreNotSolid) {
  MapView map(GetParam());
  size_t solids = 0;
  WalkScene(*map.s, [&](SceneNode& n) {
    if (n.Name() == "Penanda" || n.Name() == "Panah") {
      EXPECT_FALSE(n.Get<BoxCollider>() || n.Get<MeshCollider>() || n.Get<SphereCollider>()) << n.Path() << " is solid";
      return;
    }
    const auto* box = n.Get<BoxCollider>();
    if (!box || box->trigger) return;
    ++solids;
    // The box's footprint, turned with its node, against the road's cells and the zones.
    const Quat turn = n.Rotation();
    const Vec3 centre = n.TransformPoint(box->centre);
    const Vec3 scale = n.LossyScale();
    const Vec3 half = Scale(box->size, scale) * 0.5f;
    const Vec3 ax = turn * Vec3{1, 0, 0}, az = turn * Vec3{0, 0, 1};
    const float reach = std::hypot(half.x, half.z);
    // A beam 5 m up spans the road; trucks pass under it.
    const bool overhead = centre.y - half.y - n.Position().y >= 5;
    for (int z = MapView::Cell(centre.z - reach); z <= MapView::Cell(centre.z + reach); ++z)
      for (int x = MapView::Cell(centre.x - reach); x <= MapView::Cell(centre.x + reach); ++x) {
        const Vec3 d = Vec3{static_cast<float>(x - MapView::kHalf) + 0.5f, centre.y, static_cast<float>(z - MapView::kHalf) + 0.5f} - centre;
        if (std::fabs(Dot(d, ax)) > half.x || std::fabs(Dot(d, az)) > half.z) continue;
        if (!overhead && map.road[MapView::Index(x, z)]) {
          ADD_FAILURE() << n.Path() << " stands on the road at " << d.x + centre.x << " " << d.z + centre.z;
          return;
        }
        for (SceneNode* p : map.points) {
          // The zone's box as its node places it, widened by half a metre; a solid above it
          // (a gate's beam) leaves it clear.
          const BoxCollider* zone = p->Get<BoxCollider>();
          const Vec3 q = p->TransformPoint(zone->centre), zoneHalf = zone->size * 0.5f + Vec3{0.5f, 0, 0.5f};
          const bool over = centre.y - half.y >= q.y + zoneHalf.y || centre.y + half.y <= q.y - zoneHalf.y;
          if (!over && std::fabs(q.x - (d.x + centre.x)) < zoneHalf.x && std::fabs(q.z - (d.z + centre.z)) < zoneHalf.z) {
            ADD_FAILURE() << n.Path() << " stands in the zone of " << p->Path();
            return;
          }
        }
      }
  });
  EXPECT_GT(solids, 0u) << "the places have buildings and yards to run into";
}

INSTANTIATE_TEST_SUITE_P(Maps, MapSolids, ::testing::Values("Map1", "Map2", "Map Kota", "Map3"));

}  // namespace
}  // namespace muatan
