#include "world/forest_scatter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <limits>

#include "base/log.h"
#include "base/services.h"
#include "engine/scene_changes.h"
#include "engine/script_services.h"
#include "engine/systems.h"
#include "physics/physics.h"
#include "physics/ray_packet.h"
#include "scene/mesh_renderer.h"
#include "store/keys.h"

namespace muatan {

void ForestScatter::Register(ClassBuilder<ForestScatter>& c) {
  c.Field("treeMaterial", &ForestScatter::treeMaterial)
      .Field("eachTreeBaseSize", &ForestScatter::eachTreeBaseSize)
      .Field("eachTreeShadingRandomize", &ForestScatter::eachTreeShadingRandomize)
      .Field("treesCount", &ForestScatter::treesCount)
      .Field("stepInc", &ForestScatter::stepInc)
      .Field("cansetting", &ForestScatter::cansetting)
      .State("qv0", &ForestScatter::qv0)
      .State("qv1", &ForestScatter::qv1)
      .State("qv2", &ForestScatter::qv2)
      .State("qv3", &ForestScatter::qv3)
      .State("uv0", &ForestScatter::uv0)
      .State("uv1", &ForestScatter::uv1)
      .State("uv2", &ForestScatter::uv2)
      .State("uv3", &ForestScatter::uv3)
      .State("meshCollider", &ForestScatter::meshCollider)
      .State("trRand", &ForestScatter::trRand)
      .State("treesPlaced", &ForestScatter::treesPlaced)
      .State("raysCast", &ForestScatter::raysCast)
      .Method("GenerateForestScatter", &ForestScatter::GenerateForestScatter)
      .Method("BuildMesh", &ForestScatter::BuildMesh);
}

void ForestScatter::OnCreate() {
  if (cansetting) treesCount = Prefs().GetInt(keys::kTree);
  if (!Node().Get<MeshCollider>()) {
    LogOf(GetEngine()).Error("ERR! object: " + Node().Name() + " require collider to generate ForestScatter");
    return;
  }
  meshCollider = Node().GetRef<MeshCollider>();
  for (Vec3* q : {&qv0, &qv1, &qv2, &qv3}) *q = *q * eachTreeBaseSize;
  StartRoutine(generate());
}

namespace {

// What building a chunk's mesh reads of the area.
struct TreeLook {
  Vec3 corners[4];
  Vec2 cornerUvs[4];
  float shading = 0;
  std::vector<float> cells;
};

// The chunk mesh of `quads` (whose bases it lifts to the trees' centres), drawing three numbers a
// tree from `random`.
MeshRef MakeChunk(std::vector<TreeQuad>& quads, const TreeLook& look, RandomSource& random) {
  const size_t n = quads.size();
  // Built straight into the mesh the chunk node keeps: each array sized once, nothing copied.
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "GenerateTrees";
  mesh->positions.resize(4 * n);
  mesh->normals.resize(4 * n);
  mesh->uv0.resize(4 * n);
  mesh->uv1.resize(4 * n);
  mesh->indices.resize(6 * n);
  Vec3* positions = mesh->positions.data();
  Vec3* normals = mesh->normals.data();
  Vec2* uvs = mesh->uv0.data();
  Vec2* cells = mesh->uv1.data();
  uint32_t* indices = mesh->indices.data();

  const Vec3* corners = look.corners;
  const Vec2* cornerUvs = look.cornerUvs;
  const float d = look.shading;
  Vec3 min = quads.front().pos, max = min;
  for (size_t i = 0; i < n; ++i) {
    TreeQuad& tree = quads[i];
    const float s = tree.scale;
    const Vec3 base = tree.pos;
    const float b = 1 - d + 2 * d * random.Value();
    for (int c = 0; c < 4; ++c) {
      normals[4 * i + c] = {corners[c].x * s, corners[c].y * s, b};
      uvs[4 * i + c] = cornerUvs[c];
    }
    // qv0 is a bottom corner, so this lifts the quad until its lower edge rests on the ground.
    tree.pos.y = tree.pos.y - corners[0].y * s;
    const uint32_t v = static_cast<uint32_t>(4 * i);
    uint32_t* tri = indices + 6 * i;
    tri[0] = v, tri[1] = v + 1, tri[2] = v + 2, tri[3] = v + 2, tri[4] = v + 3, tri[5] = v;
    for (int c = 0; c < 4; ++c) positions[4 * i + c] = tree.pos;
    const float u = look.cells.at(static_cast<size_t>(random.Range(0, 4)));
    const float w = look.cells.at(static_cast<size_t>(random.Range(0, 4)));
    for (int c = 0; c < 4; ++c) cells[4 * i + c] = {u, w};
    min = Min(min, base);
    max = Max(max, base);
  }
  // The bounds span the trees' base points, as the quads' size is left to the shader.
  mesh->bounds.centre = (max + min) * 0.5f;
  mesh->bounds.extents = (max - min) * 0.5f;
  return mesh;
}

}  // namespace

// One area's growth: what it reads, copied when it starts, and what it makes. Touches nothing
// of the engine's, so it may run on any thread.
class ForestGrowth {
 public:
  MeshRaySnapshot rays;
  Bounds box;
  RandomSource random;  // the engine's when the growth starts; where the forest left it after
  int treesCount = 0;
  float stepInc = 0;
  float treeScale = 0;
  TreeLook look;

  std::vector<MeshRef> chunks;
  int treesPlaced = 0;
  int raysCast = 0;
  bool gaveUp = false;

  // Set when the area goes before its growth is done: the worker stops at its next tree.
  std::atomic<bool> stop{false};

  void Run() {
    const Vec3 min = box.Min(), max = box.Max();
    const float width = max.x - min.x;  // serves for z too
    std::vector<TreeQuad> quads;
    int remaining = treesCount;
    int missesInARow = 0;
    auto startChunk = [&] {
      quads.reserve(static_cast<size_t>(std::min(remaining, ForestScatter::kTreesPerChunk)));
    };
    if (remaining >= 1) startChunk();
    // The rays go down in packets, each no larger than the trees still wanted in this chunk and
    // the misses still allowed, so every ray of a packet is taken in turn and the random source
    // draws just what one ray at a time would.
    RayPacket packet;
    while (remaining >= 1) {
      if (stop.load(std::memory_order_relaxed)) return;
      if (missesInARow >= ForestScatter::kMaxMissesInARow) {
        gaveUp = true;
        break;
      }
      const int room = ForestScatter::kTreesPerChunk - static_cast<int>(quads.size());
      const int n = std::min({RayPacket::kMaxRays, remaining, room, ForestScatter::kMaxMissesInARow - missesInARow});
      for (int k = 0; k < n; ++k) {
        const float r1 = random.Value();
        const float r2 = random.Value();
        const float x = min.x - width + width * stepInc * r1;
        const float z = min.z - width + width * stepInc * r2;
        packet.rays[k] = {{x, ForestScatter::kRayHeight, z}, {0, -1, 0}, ForestScatter::kRayLength};
      }
      const uint32_t hitMask = rays.CastPacket(packet, n);
      for (int k = 0; k < n; ++k) {
        if (raysCast < std::numeric_limits<int>::max()) ++raysCast;
        if (!(hitMask >> k & 1)) {
          ++missesInARow;
          continue;
        }
        missesInARow = 0;
        quads.emplace_back(packet.rays[k].origin.x, packet.hits[k].point.y, packet.rays[k].origin.z).scale = treeScale;
        ++treesPlaced;
        --remaining;
      }
      if (quads.size() == static_cast<size_t>(ForestScatter::kTreesPerChunk)) {
        chunks.push_back(MakeChunk(quads, look, random));
        quads.clear();
        quads.shrink_to_fit();
        if (remaining >= 1) startChunk();
      }
    }
    if (!quads.empty()) chunks.push_back(MakeChunk(quads, look, random));
  }
};

std::shared_ptr<ForestGrowth> ForestScatter::StartGrowth() {
  quads.clear();
  quads.shrink_to_fit();
  treesPlaced = 0;
  raysCast = 0;
  Engine& engine = GetEngine();
  const MeshCollider& collider = meshCollider.Checked();
  auto growth = std::make_shared<ForestGrowth>();
  // A collider with nothing to hit has no box; its rays all miss, and the miss bound ends it.
  PhysicsOf(engine).WorldBounds(collider, growth->box);
  growth->rays = PhysicsOf(engine).RaySnapshot(collider);
  growth->random = RandomOf(engine);
  growth->treesCount = treesCount;
  growth->stepInc = stepInc;
  growth->treeScale = eachTreeBaseSize * 0.5f;
  growth->look = {{qv0, qv1, qv2, qv3}, {uv0, uv1, uv2, uv3}, eachTreeShadingRandomize, trRand};
  return growth;
}

void ForestScatter::FinishGrowth(ForestGrowth& growth) {
  RandomOf(GetEngine()) = growth.random;
  treesPlaced = growth.treesPlaced;
  raysCast = growth.raysCast;
  if (growth.gaveUp)
    LogOf(GetEngine()).Warning("ForestScatter " + Node().Name() + ": no ray hit the collider " +
                                 std::to_string(kMaxMissesInARow) + " times in a row; keeping the " +
                                 std::to_string(treesPlaced) + " trees placed");
  for (MeshRef& mesh : growth.chunks) AddChunk(std::move(mesh));
  growth.chunks.clear();
}

TimedRoutine ForestScatter::generate() {
  co_await WaitSeconds{1};
  Engine& engine = GetEngine();
  if (FrameWaitsForWork(engine)) {
    GenerateForestScatter();
    co_return;
  }
  // One area at a time, each from the random source where the last one left it.
  const ClassInfo& cls = Class();
  auto anotherGrowing = [&] {
    for (SceneScript* s : ScriptsOf(engine, cls))
      if (s != this && static_cast<ForestScatter*>(s)->Growing()) return true;
    return false;
  };
  while (anotherGrowing()) co_await NextFrame{};
  // Gone with the routine when the area is hidden or removed: the others then go on.
  struct Clear {
    Ref<ForestScatter> area;
    ~Clear() {
      if (ForestScatter* a = area.Get()) a->growth_.reset();
    }
  } clear{SelfRef<ForestScatter>()};
  growth_ = StartGrowth();
  // The worker's future lives here, not in the growth (which it would keep alive for ever); a
  // routine ended early stops the worker and waits for it, so nothing outlives the area.
  struct Worker {
    std::shared_ptr<ForestGrowth> growth;
    std::future<void> done;
    ~Worker() {
      if (!done.valid()) return;
      growth->stop = true;
      done.wait();
    }
  } worker{growth_, {}};
  worker.done = std::async(std::launch::async, [growth = worker.growth.get()] { growth->Run(); });
  // The trees come in a later frame than the one that starts them, however quick the worker, so
  // that frame never carries their meshes too.
  do co_await NextFrame{};
  while (worker.done.wait_for(std::chrono::seconds(0)) != std::future_status::ready);
  worker.done.get();
  FinishGrowth(*worker.growth);
}

// The reference holds only until `quads` next reallocates or is cleared, so use it at once, as the
// caller does.
TreeQuad& ForestScatter::AddTreeQuad(float x, float y, float z) { return quads.emplace_back(x, y, z); }

void ForestScatter::GenerateForestScatter() {
  std::shared_ptr<ForestGrowth> growth = StartGrowth();
  growth->Run();
  FinishGrowth(*growth);
}

void ForestScatter::BuildMesh() {
  if (quads.empty()) return;
  AddChunk(MakeChunk(quads, {{qv0, qv1, qv2, qv3}, {uv0, uv1, uv2, uv3}, eachTreeShadingRandomize, trRand},
                     RandomOf(GetEngine())));
}

void ForestScatter::AddChunk(MeshRef mesh) {
  Engine& engine = GetEngine();
  // The vertex positions are world positions, so the node sits at the root with no placement. It
  // goes into the area's own scene so that the trees leave with their map.
  SceneNode* chunk = CreateNode(engine, "GenerateTrees", Node().GetScene()).Get();
  if (!chunk) return;
  MeshRenderer& renderer = chunk->Add<MeshRenderer>();
  renderer.mesh = std::move(mesh);
  renderer.materials = {treeMaterial};
  renderer.castShadows = true;
  renderer.receiveShadows = false;
  renderer.useLightProbes = false;
  renderer.useReflectionProbes = false;

  if (MeshRenderer* own = Node().Get<MeshRenderer>()) own->enabled = false;
}

}  // namespace muatan
