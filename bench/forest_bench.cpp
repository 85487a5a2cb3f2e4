// Forest growth and the vertical ray casts it is made of, on hilly ground of about 20,000 and
// 1,000,000 triangles. The same rays (the forest's sampling square, and rays over the ground
// only) are cast by the game's mesh collider, by Bullet's tree of the same collider and by
// Embree (rtcIntersect1, one thread), side by side in one run; and in packets of eight and
// sixteen, by the grid (as the forest casts them) and by Embree (rtcIntersect8, rtcIntersect16).
//
//   build/default/bench/forest_bench --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>
#include <unistd.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "engine/engine.h"
#include "physics/ray_packet.h"
#include "scene/terrain_mesh.h"
#include "world/forest_scatter.h"
#include "world/register.h"

namespace muatan {
namespace {

constexpr float kDown = -1;

// The side stays at 2000 whatever the cell count, so more cells mean smaller triangles on the same
// hills: a cell is 20 wide at 100 cells and about 2.8 at 707.
TerrainShape Hills(int cells) {
  TerrainShape s;
  s.size = 2000;
  s.cells = cells;
  s.flatHalfSize = 0;  // hills everywhere
  s.edgeHeight = 40;
  s.hills = {{90, 520, 460, 0.4, 1.9}, {45, 230, 260, 2.2, 0.6}, {14, 85, 95, 1.3, 2.8}};
  return s;
}

// One engine per ground size, with a forest area whose collider is the whole ground.
struct World {
  std::filesystem::path root;
  Log log;
  PrefStore prefs{log};
  ClassRegistry registry;
  std::unique_ptr<Engine> engine;
  ForestScatter* area = nullptr;
  MeshCollider* collider = nullptr;
  MeshRef mesh;
  MeshRaySnapshot snapshot;  // the forest's own way to the grid
  RTCDevice device = nullptr;
  RTCScene scene = nullptr;
  std::vector<Vec3> forestRays, groundRays;  // ray origins

  explicit World(int cells) {
    std::string pattern = (std::filesystem::temp_directory_path() / "muatan-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    root = pattern;
    std::filesystem::create_directories(root / "scenes");
    std::ofstream(root / "materials.json") << R"({"materials": [{"name": "Trees"}]})";
    std::ofstream(root / "scenes" / "Bench.json") << R"({"nodes": [{"path": "/Hutan", "components": {
        "MeshRenderer": {"mesh": "BenchGround"}, "MeshCollider": {"mesh": "BenchGround"}},
        "scripts": [{"class": "ForestScatter", "fields": {"treesCount": 0, "treeMaterial": "Trees"}}]}]})";
    RegisterWorldScripts(registry);
    EngineConfig config;
    config.assetDir = root;
    engine = std::make_unique<Engine>(log, prefs, registry, config);
    mesh = BuildTerrainMesh(Hills(cells), "BenchGround");
    engine->GetAssets().AddMesh(mesh);
    if (!engine->LoadSceneNow("Bench")) std::abort();
    engine->RunFrames(61);  // the area's own growth (of no trees) is over
    SceneNode* node = engine->FindScene("Bench")->Find("/Hutan");
    area = node->GetScript<ForestScatter>();
    collider = node->Get<MeshCollider>();
    RayHit hit;
    // Builds the grid and Bullet's tree before anything is timed.
    engine->GetPhysics().RayCast(*collider, {0, 10000, 0}, {0, kDown, 0}, 20000, hit);
    engine->GetPhysics().RayCast(*collider, {0, 10000, 0}, {0, kDown, 0}, 20000, hit, Physics::MeshRayMethod::Bullet);
    snapshot = engine->GetPhysics().RaySnapshot(*collider);

    // The forest's sampling square (stepInc 2), and the ground's own square.
    RandomSource random(12345);
    for (int i = 0; i < (1 << 20); ++i) {
      const float r1 = random.Value(), r2 = random.Value();
      forestRays.push_back({-1000 - 2000 + 2000 * 2 * r1, 10000, -1000 - 2000 + 2000 * 2 * r2});
      groundRays.push_back({random.Range(-1000.0f, 1000.0f), 10000, random.Range(-1000.0f, 1000.0f)});
    }

    device = rtcNewDevice("threads=1");
    scene = rtcNewScene(device);
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                                 3 * sizeof(float), mesh->positions.size()));
    for (size_t i = 0; i < mesh->positions.size(); ++i) {
      vertices[3 * i] = mesh->positions[i].x;
      vertices[3 * i + 1] = mesh->positions[i].y;
      vertices[3 * i + 2] = mesh->positions[i].z;
    }
    auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
        geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), mesh->indices.size() / 3));
    std::copy(mesh->indices.begin(), mesh->indices.end(), indices);
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene, geometry);
    rtcReleaseGeometry(geometry);
    rtcCommitScene(scene);
  }
  ~World() {
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
    engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  const std::vector<Vec3>& Rays(bool overGroundOnly) const { return overGroundOnly ? groundRays : forestRays; }
};

// Builds each ground on first request and keeps it until the program exits, so benchmarks of one
// size share the engine, the rays and the Embree scene. Callers fetch it before their timed loop,
// which keeps the costly set-up out of the results.
World& WorldOf(int cells) {
  static std::map<int, std::unique_ptr<World>> worlds;
  auto& w = worlds[cells];
  if (!w) w = std::make_unique<World>(cells);
  return *w;
}

// 100 x 100 cells: 20,000 triangles; 707 x 707: 999,698.
void Grounds(benchmark::internal::Benchmark* b, std::vector<int64_t> first) {
  // Crosses each first argument with both grounds: {0, 1} gives (0, 100), (0, 707), (1, 100) and
  // (1, 707).
  for (int64_t f : first)
    for (int64_t cells : {100, 707}) b->Args({f, cells});
}

void SetRayCounters(benchmark::State& state, int64_t rays, int64_t hits) {
  state.counters["rays/s"] = benchmark::Counter(static_cast<double>(rays), benchmark::Counter::kIsRate);
  // The floor of 1 avoids dividing by zero when no ray was cast.
  state.counters["hit%"] = 100.0 * static_cast<double>(hits) / static_cast<double>(std::max<int64_t>(rays, 1));
}

// Args: over the ground only (1) or the forest's sampling square (0); grid cells per side.
void RaysThroughPhysics(benchmark::State& state, Physics::MeshRayMethod method) {
  World& w = WorldOf(static_cast<int>(state.range(1)));
  const std::vector<Vec3>& rays = w.Rays(state.range(0) != 0);
  const Physics& physics = w.engine->GetPhysics();
  size_t i = 0;
  int64_t hits = 0, cast = 0;
  for (auto _ : state) {
    RayHit hit;
    hits += physics.RayCast(*w.collider, rays[i], {0, kDown, 0}, 20000, hit, method);
    benchmark::DoNotOptimize(hit);
    // Wraps without a division: with 1,048,576 rays the mask is 1,048,575, so the index after the
    // last one is 0.
    i = (i + 1) & (rays.size() - 1);
    ++cast;
  }
  SetRayCounters(state, cast, hits);
}

void BM_RaysGame(benchmark::State& state) { RaysThroughPhysics(state, Physics::MeshRayMethod::Grid); }
void BM_RaysBullet(benchmark::State& state) { RaysThroughPhysics(state, Physics::MeshRayMethod::Bullet); }

void BM_RaysEmbree(benchmark::State& state) {
  World& w = WorldOf(static_cast<int>(state.range(1)));
  const std::vector<Vec3>& rays = w.Rays(state.range(0) != 0);
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  size_t i = 0;
  int64_t hits = 0, cast = 0;
  for (auto _ : state) {
    // Zeroing leaves the x and z directions at 0, so setting `dir_y` alone makes the ray vertical.
    // Filling the struct is part of the timed work.
    RTCRayHit rh{};
    rh.ray.org_x = rays[i].x;
    rh.ray.org_y = rays[i].y;
    rh.ray.org_z = rays[i].z;
    rh.ray.dir_y = kDown;
    rh.ray.tnear = 0;
    rh.ray.tfar = 20000;
    rh.ray.mask = 0xFFFFFFFF;
    // A miss leaves this value untouched, which is how the hit count below tells the two apart.
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(w.scene, &context, &rh);
    hits += rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    benchmark::DoNotOptimize(rh);
    i = (i + 1) & (rays.size() - 1);
    ++cast;
  }
  SetRayCounters(state, cast, hits);
}

// Args: rays a packet (8 or 16); over the ground only (1) or the forest's square (0); grid cells.
void BM_RaysGamePacket(benchmark::State& state) {
  World& w = WorldOf(static_cast<int>(state.range(2)));
  const std::vector<Vec3>& rays = w.Rays(state.range(1) != 0);
  const int n = static_cast<int>(state.range(0));
  size_t i = 0;
  int64_t hits = 0, cast = 0;
  RayPacket packet;  // kept from packet to packet, as the forest keeps it
  for (auto _ : state) {
    for (int k = 0; k < n; ++k) packet.rays[k] = {rays[i + static_cast<size_t>(k)], {0, kDown, 0}, 20000};
    const uint32_t mask = w.snapshot.CastPacket(packet, n);
    hits += std::popcount(mask);
    benchmark::DoNotOptimize(packet.hits);
    i = (i + static_cast<size_t>(n)) & (rays.size() - 1);
    cast += n;
  }
  SetRayCounters(state, cast, hits);
}

// Kept from packet to packet as the grid's is: each cast sets only what Embree changes.
template <class Packet, int N>
void EmbreePackets(benchmark::State& state, const World& w, const std::vector<Vec3>& rays) {
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  Packet rh{};
  int valid[N];
  for (int k = 0; k < N; ++k) {
    valid[k] = -1;
    rh.ray.dir_y[k] = kDown;
    rh.ray.mask[k] = 0xFFFFFFFF;
  }
  size_t i = 0;
  int64_t hits = 0, cast = 0;
  for (auto _ : state) {
    for (int k = 0; k < N; ++k) {
      const Vec3 origin = rays[i + static_cast<size_t>(k)];
      rh.ray.org_x[k] = origin.x;
      rh.ray.org_y[k] = origin.y;
      rh.ray.org_z[k] = origin.z;
      rh.ray.tfar[k] = 20000;
      rh.hit.geomID[k] = RTC_INVALID_GEOMETRY_ID;
    }
    if constexpr (N == 8)
      rtcIntersect8(valid, w.scene, &context, &rh);
    else
      rtcIntersect16(valid, w.scene, &context, &rh);
    for (int k = 0; k < N; ++k) hits += rh.hit.geomID[k] != RTC_INVALID_GEOMETRY_ID;
    benchmark::DoNotOptimize(rh);
    i = (i + N) & (rays.size() - 1);
    cast += N;
  }
  SetRayCounters(state, cast, hits);
}

void BM_RaysEmbreePacket(benchmark::State& state) {
  const World& w = WorldOf(static_cast<int>(state.range(2)));
  const std::vector<Vec3>& rays = w.Rays(state.range(1) != 0);
  if (state.range(0) == 8)
    EmbreePackets<RTCRayHit8, 8>(state, w, rays);
  else
    EmbreePackets<RTCRayHit16, 16>(state, w, rays);
}

void Packets(benchmark::internal::Benchmark* b) {
  for (int64_t n : {8, 16})
    for (int64_t ground : {0, 1})
      for (int64_t cells : {100, 707}) b->Args({n, ground, cells});
}

// Args: trees; grid cells per side. The chunk nodes are removed between iterations, untimed.
void BM_ForestGrowth(benchmark::State& state) {
  World& w = WorldOf(static_cast<int>(state.range(1)));
  w.area->treesCount = static_cast<int>(state.range(0));
  // Seeded once per run and not per iteration, so each run starts from the same sequence while its
  // iterations grow different forests.
  w.engine->Random().Seed(7);
  int64_t trees = 0, rays = 0;
  for (auto _ : state) {
    w.area->GenerateForestScatter();
    trees += w.area->treesPlaced;
    rays += w.area->raysCast;
    state.PauseTiming();
    for (const auto& root : w.engine->FindScene("Bench")->Roots())
      if (root->Name() == "GenerateTrees") w.engine->Destroy(*root);
    w.engine->RunFrame();
    state.ResumeTiming();
  }
  // Rates divide by the measured time, from which the paused clean-up is left out.
  state.counters["trees/s"] = benchmark::Counter(static_cast<double>(trees), benchmark::Counter::kIsRate);
  state.counters["rays/s"] = benchmark::Counter(static_cast<double>(rays), benchmark::Counter::kIsRate);
  state.counters["rays/tree"] = static_cast<double>(rays) / static_cast<double>(std::max<int64_t>(trees, 1));
}

BENCHMARK(BM_RaysGame)->Apply([](auto* b) { Grounds(b, {0, 1}); })->ArgNames({"ground", "cells"});
BENCHMARK(BM_RaysEmbree)->Apply([](auto* b) { Grounds(b, {0, 1}); })->ArgNames({"ground", "cells"});
BENCHMARK(BM_RaysGamePacket)->Apply(Packets)->ArgNames({"packet", "ground", "cells"});
BENCHMARK(BM_RaysEmbreePacket)->Apply(Packets)->ArgNames({"packet", "ground", "cells"});
BENCHMARK(BM_RaysBullet)->Apply([](auto* b) { Grounds(b, {0, 1}); })->ArgNames({"ground", "cells"});
BENCHMARK(BM_ForestGrowth)
    ->Apply([](auto* b) { Grounds(b, {10666, 100000, 1000000}); })
    ->ArgNames({"trees", "cells"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace muatan

BENCHMARK_MAIN();
