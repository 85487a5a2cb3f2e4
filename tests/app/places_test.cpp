// The game's own assets as the player meets them: every mesh, material, picture and interface
// sprite that a scene or prefab names resolves; the roads of the timber and apple maps lie on the
// ground and join every mission point; nothing solid stands on a road or in a mission point's zone, and markers
// are not solid; model parts keep the triangle budget of a phone; every map has ground under every
// place inside its edge's fence, and nothing solid is invisible nor anything in reach without a
// solid; the pictures a map draws keep a phone's texture memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <set>

#include "app/game_world.h"
#include "scene/assets.h"
#include "engine/engine.h"
#include "scene/gltf_model.h"
#include "scene/light_source.h"
#include "scene/mesh_renderer.h"
#include "scene/render_assets.h"
#include "physics/physics.h"
#include "scene/scene_file.h"
#include "vehicle/truck_recovery.h"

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

struct Game : testing::GameWorld {
  Game() { Start(); }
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
  // A map's roads with their verges, drawn in one call, the length of a whole map.
  constexpr size_t kBuildingTriangles = 2000, kRoadTriangles = 6000;
  Log log;
  Assets assets(kAssets, log);
  for (const auto& e : fs::directory_iterator(kAssets / "models")) {
    const std::string file = "models/" + e.path().filename().string();
    if (file.starts_with("models/jalan_")) {  // the maps' fences are ground, not buildings
      MeshRef road = assets.Mesh(file + "#Jalan");
      ASSERT_TRUE(road) << file;
      EXPECT_LE(road->indices.size() / 3, kRoadTriangles) << file;
      continue;
    }
    std::shared_ptr<const GlbModel> model = assets.Model(file);
    for (size_t i = 0; i < model->nodes.size(); ++i) {
      if (model->nodes[i].parts.empty()) continue;  // a group, not a part of its own
      MeshRef part = assets.Mesh(file + "#" + model->PathOf(static_cast<int>(i)));
      EXPECT_LE(part->indices.size() / 3, kBuildingTriangles) << part->name;
    }
  }
}

// The forest's trees as a player meets them: each kind's near mesh a trunk and a crown of more
// than a stick's triangles and within a phone's budget, standing on the ground inside its card
// (the card's half size is its unit: up to 2 high, within 1 of its axis), which far off is the
// tree's two triangles.
TEST(GameAssets, ForestTreeKindsKeepTheBudgetAndFitTheirCards) {
  constexpr size_t kNearTreeTriangles = 600, kLeastTriangles = 100;
  Log log;
  Assets assets(kAssets, log);
  for (const char* kind : {"Pinus", "Trembesi", "Kelapa", "Cemara"}) {
    SCOPED_TRACE(kind);
    MeshRef tree = assets.Mesh(std::string("models/pohon.glb#") + kind);
    const size_t triangles = tree->indices.size() / 3;
    EXPECT_LE(triangles, kNearTreeTriangles);
    EXPECT_GE(triangles, kLeastTriangles) << "too plain to read as a tree";
    ASSERT_EQ(tree->subMeshes.size(), 1u) << "one draw a kind";
    const Vec3 lo = tree->bounds.Min(), hi = tree->bounds.Max();
    EXPECT_NEAR(lo.y, 0, 0.01f) << "stands on the ground";
    EXPECT_LE(hi.y, 2.0f);
    EXPECT_GT(hi.y, 1.6f) << "fills its card's height";
    for (float reach : {lo.x, hi.x, lo.z, hi.z}) EXPECT_LE(std::abs(reach), 1.0f);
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

// A map as the player drives it: the driving scene with the map added and one frame run, so the
// truck stands at the spawn and every collider is in the world.
struct DrivenMap {
  Game game;
  SceneNode* truck = nullptr;
  explicit DrivenMap(const std::string& map) {
    EXPECT_TRUE(game.engine->LoadSceneNow("MainScene"));
    EXPECT_TRUE(game.engine->LoadSceneNow(map, LoadMode::Additive));
    game.engine->RunFrame();
    Each([&](SceneNode& n) {
      if (n.CompareTag("Player")) truck = &n;
    });
  }
  void Each(const std::function<void(SceneNode&)>& visit) const {
    for (const auto& scene : game.engine->LoadedScenes())
      WalkScene(*scene, [&](SceneNode& n) {
        if (n.ActiveInHierarchy()) visit(n);
      });
  }
  Physics& P() const { return game.engine->GetPhysics(); }
};

// The world-space box round a box of the node's own space.
Bounds WorldBox(const SceneNode& n, Vec3 centre, Vec3 half) {
  Vec3 lo, hi;
  for (int corner = 0; corner < 8; ++corner) {
    const Vec3 w = n.TransformPoint(centre + Vec3{corner & 1 ? half.x : -half.x, corner & 2 ? half.y : -half.y,
                                                  corner & 4 ? half.z : -half.z});
    lo = corner == 0 ? w : Min(lo, w);
    hi = corner == 0 ? w : Max(hi, w);
  }
  return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// Touching counts: a flat mesh has no thickness.
bool Overlap(const Bounds& a, const Bounds& b) {
  return std::fabs(a.centre.x - b.centre.x) <= a.extents.x + b.extents.x &&
         std::fabs(a.centre.y - b.centre.y) <= a.extents.y + b.extents.y &&
         std::fabs(a.centre.z - b.centre.z) <= a.extents.z + b.extents.z;
}

class MapGround : public ::testing::TestWithParam<const char*> {};

// Rays cast down from above the highest ground: on a grid over the whole inside of the map's fence,
// finer along the roads and over the yards. Each must meet something solid.
TEST_P(MapGround, EveryPlaceInsideTheFenceHasGroundUnderIt) {
  DrivenMap map(GetParam());
  const SceneNode* edge = nullptr;
  map.Each([&](SceneNode& n) {
    if (n.Name() == "Tepi" && n.Get<MeshCollider>()) edge = &n;
  });
  ASSERT_NE(edge, nullptr) << "the map has no fence round its edge";
  Bounds fence;
  ASSERT_TRUE(map.P().WorldBounds(*edge->Get<MeshCollider>(), fence));
  EXPECT_GT(fence.extents.x, 500) << "the fence stands round the map, not in it";
  std::vector<std::pair<float, float>> points;
  constexpr float kOpenStepM = 5;
  for (float x = fence.Min().x + 1; x < fence.Max().x - 1; x += kOpenStepM)
    for (float z = fence.Min().z + 1; z < fence.Max().z - 1; z += kOpenStepM) points.emplace_back(x, z);
  const std::vector<RoadStretch> roads = RoadStretches(*map.game.engine);
  EXPECT_FALSE(roads.empty()) << "the map's roads are known to the truck's recovery";
  for (const RoadStretch& r : roads) {
    const Vec3 along = r.b - r.a;
    const float length = std::hypot(along.x, along.z);
    const Vec3 across = Vec3{-along.z, 0, along.x} / length;
    for (float t = 0; t <= length; t += 1)
      for (float side = -3.5f; side <= 3.5f; side += 1) {
        const Vec3 p = r.a + along * (t / length) + across * side;
        points.emplace_back(p.x, p.z);
      }
  }
  size_t yards = 0;
  map.Each([&](SceneNode& n) {
    Bounds b;
    if (!n.Name().starts_with("Alas") || !n.Get<MeshCollider>() || !map.P().WorldBounds(*n.Get<MeshCollider>(), b)) return;
    ++yards;
    for (float x = b.Min().x; x <= b.Max().x; x += 1)
      for (float z = b.Min().z; z <= b.Max().z; z += 1) points.emplace_back(x, z);
  });
  EXPECT_GT(yards, 0u) << "the spawn yard at least";
  RayFilter filter;
  filter.ignore = map.truck;
  const float top = fence.Max().y + 200, depth = top - fence.Min().y + 200;
  int missing = 0;
  for (auto [x, z] : points) {
    RayHit hit;
    if (map.P().RayCast({x, top, z}, {0, -1, 0}, depth, hit, filter)) continue;
    ADD_FAILURE() << "no ground at " << x << " " << z;
    if (++missing == 5) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Maps, MapGround, ::testing::Values("Map1", "Map2", "Map Kota", "Map3"));

class MapDrawnSolids : public ::testing::TestWithParam<const char*> {};

// A solid collider has something drawn within its bounds; the ground (a node drawing the mesh it
// collides with: terrain, roads, yards, the fence) draws itself. The other way round, a piece
// drawn within a truck's reach of the ground (its lowest point under kReachM above it) stands
// inside a solid's bounds, unless it marks a zone.
TEST_P(MapDrawnSolids, EverySolidIsDrawnAndEveryPieceInReachIsSolid) {
  constexpr float kReachM = 4;
  DrivenMap map(GetParam());
  struct Drawn {
    const SceneNode* node;
    Bounds box;
    const Mesh* mesh;
  };
  struct Solid {
    const SceneNode* node;
    Bounds box;
  };
  std::vector<Drawn> drawn;
  std::vector<Solid> solids, zones;
  std::vector<const MeshCollider*> grounds;
  auto isGround = [](const SceneNode& n) { return n.Get<MeshCollider>() && n.Get<MeshRenderer>(); };
  std::set<const SceneNode*> truckParts;
  if (map.truck) Walk(*map.truck, [&](SceneNode& n) { truckParts.insert(&n); });
  map.Each([&](SceneNode& n) {
    if (const auto* r = n.Get<MeshRenderer>(); r && r->enabled && r->mesh && !isGround(n))
      drawn.push_back({&n, WorldBox(n, r->mesh->bounds.centre, r->mesh->bounds.extents), r->mesh.get()});
    if (const auto* c = n.Get<BoxCollider>()) (c->trigger ? zones : solids).push_back({&n, WorldBox(n, c->centre, Abs(c->size) * 0.5f)});
    if (const auto* c = n.Get<SphereCollider>()) {
      const Vec3 s = Abs(n.LossyScale());
      const float r = std::fabs(c->radius) * std::max({s.x, s.y, s.z});
      (c->trigger ? zones : solids).push_back({&n, {n.TransformPoint(c->centre), {r, r, r}}});
    }
    if (const auto* c = n.Get<MeshCollider>(); c && !c->trigger) {
      Bounds box;
      ASSERT_TRUE(map.P().WorldBounds(*c, box)) << n.Path();
      if (isGround(n)) {
        grounds.push_back(c);
        const MeshRenderer& own = *n.Get<MeshRenderer>();
        EXPECT_TRUE(own.enabled && own.mesh && Overlap(WorldBox(n, own.mesh->bounds.centre, own.mesh->bounds.extents), box))
            << n.Path() << " collides where it draws nothing";
      } else {
        solids.push_back({&n, box});
      }
    }
  });
  ASSERT_FALSE(solids.empty());
  // Something drawn within a solid's bounds: one of the drawn triangles meets them (a box drawn
  // as its collider has its faces on the bounds, so a hair beyond them counts).
  auto drawnWithin = [&](const Bounds& solid) {
    const Bounds inner{solid.centre, solid.extents + Vec3{0.01f, 0.01f, 0.01f}};
    for (const Drawn& d : drawn) {
      if (!Overlap(d.box, inner)) continue;
      const Mesh& m = *d.mesh;
      for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const Vec3 a = d.node->TransformPoint(m.positions[m.indices[t]]);
        const Vec3 b = d.node->TransformPoint(m.positions[m.indices[t + 1]]);
        const Vec3 c = d.node->TransformPoint(m.positions[m.indices[t + 2]]);
        const Vec3 lo = Min(a, Min(b, c)), hi = Max(a, Max(b, c));
        if (Overlap({(lo + hi) * 0.5f, (hi - lo) * 0.5f}, inner)) return true;
      }
    }
    return false;
  };
  for (const Solid& s : solids) EXPECT_TRUE(drawnWithin(s.box)) << s.node->Path() << " is solid where nothing is drawn";
  for (const Drawn& d : drawn) {
    if (truckParts.count(d.node)) continue;
    // The ground under the piece's lowest point.
    const Vec3 foot{d.box.centre.x, d.box.Min().y, d.box.centre.z};
    float ground = -1e9f;
    for (const MeshCollider* g : grounds) {
      RayHit hit;
      if (map.P().RayCast(*g, foot + Vec3{0, 0.5f, 0}, {0, -1, 0}, 1000, hit)) ground = std::max(ground, hit.point.y);
    }
    if (foot.y - ground >= kReachM) continue;
    if (std::any_of(zones.begin(), zones.end(), [&](const Solid& z) { return Overlap(z.box, d.box); })) continue;
    EXPECT_TRUE(std::any_of(solids.begin(), solids.end(), [&](const Solid& s) { return Overlap(s.box, d.box); }))
        << d.node->Path() << " is drawn within reach but nothing there is solid";
  }
}

INSTANTIATE_TEST_SUITE_P(Maps, MapDrawnSolids, ::testing::Values("Map1", "Map2", "Map Kota", "Map3"));

class MapPictures : public ::testing::TestWithParam<const char*> {};

// The pictures a map draws while the player drives it, truck and all, fit a phone's share for the
// world: each picture counted once, as RGBA with its mipmaps (a third more). A forest counts the
// cards' atlas its trees are drawn with and the near trees' swatches before its trees grow.
TEST_P(MapPictures, TheDrawnOnesKeepAPhonesTextureMemory) {
  constexpr size_t kTextureBytes = size_t{8} << 20;
  DrivenMap map(GetParam());
  std::set<const ImageTexture*> pictures;
  std::vector<TextureRef> named;  // pictures a material file only names, read here and kept for the count
  Assets& assets = map.game.engine->GetAssets();
  map.Each([&](SceneNode& n) {
    for (const ScriptPtr& script : n.Scripts()) {
      if (script->Class().name != "ForestScatter") continue;
      for (const FieldInfo& field : script->Class().fields)
        if (field.name == "treeMaterial")
          for (const RenderMaterial* material : field.get(*script).materials) {
            ASSERT_TRUE(material && material->mainTexture) << n.Path() << " grows its trees with no picture";
            Result<TextureRef> atlas = assets.Texture(material->mainTexture->name);
            ASSERT_TRUE(atlas) << atlas.Error();
            named.push_back(*atlas);
            pictures.insert(atlas->get());
          }
      for (const char* kind : {"Pinus", "Trembesi", "Kelapa", "Cemara"})
        for (const SubMesh& sub : assets.Mesh(std::string("models/pohon.glb#") + kind)->subMeshes)
          if (sub.material && sub.material->mainTexture) pictures.insert(sub.material->mainTexture.get());
    }
    if (const auto* r = n.Get<MeshRenderer>(); r && r->enabled && r->mesh) {
      for (const MaterialRef& m : r->materials)
        if (m && m->mainTexture) pictures.insert(m->mainTexture.get());
      for (const SubMesh& sub : r->mesh->subMeshes)
        if (sub.material && sub.material->mainTexture) pictures.insert(sub.material->mainTexture.get());
    }
  });
  size_t bytes = 0;
  for (const ImageTexture* p : pictures) bytes += static_cast<size_t>(p->width) * static_cast<size_t>(p->height) * 4 * 4 / 3;
  EXPECT_FALSE(pictures.empty()) << "the map draws with no pictures at all";
  EXPECT_LE(bytes, kTextureBytes) << pictures.size() << " pictures";
}

INSTANTIATE_TEST_SUITE_P(Maps, MapPictures, ::testing::Values("Map1", "Map2", "Map Kota", "Map3"));

class MapLamps : public ::testing::TestWithParam<const char*> {};

// Each night light of a street lamp hangs at a lamp's glowing head: under it or within it, not
// beside the pole or out in the road.
TEST_P(MapLamps, EachNightLightHangsAtALampsHead) {
  Game game;
  ASSERT_TRUE(game.engine->LoadSceneNow(GetParam()));
  const Scene& scene = *game.engine->FindScene(GetParam());
  std::vector<Bounds> heads;
  std::vector<const SceneNode*> lights;
  WalkScene(scene, [&](SceneNode& n) {
    if (const auto* r = n.Get<MeshRenderer>(); r && r->mesh && r->Material() && r->Material()->name == "LampGlow")
      heads.push_back(WorldBox(n, r->mesh->bounds.centre, r->mesh->bounds.extents));
    if (n.Get<LightSource>() && n.Path().find("/LampuMalam/") != std::string::npos) lights.push_back(&n);
  });
  ASSERT_FALSE(lights.empty());
  for (const SceneNode* light : lights) {
    const Vec3 p = light->Position();
    const bool hung = std::any_of(heads.begin(), heads.end(), [&](const Bounds& h) {
      return std::hypot(p.x - h.centre.x, p.z - h.centre.z) < 0.5f && p.y > h.Min().y - 0.6f && p.y < h.Max().y + 0.1f;
    });
    EXPECT_TRUE(hung) << light->Path() << " hangs at no lamp's head";
  }
}

INSTANTIATE_TEST_SUITE_P(Maps, MapLamps, ::testing::Values("MainScene", "Map Kota", "Map3"));

}  // namespace
}  // namespace muatan
