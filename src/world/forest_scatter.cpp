/*
 * Grows the trees of a forest area. OnCreate prepares the corner offsets and starts generate(),
 * which waits and then calls GenerateForestScatter; that drops random rays, collects the hits in
 * `quads` and has BuildMesh turn them into a chunk node whenever the list is full, and once more
 * for the rest. BuildMesh raises the trees in `quads` in place, so the list has to be emptied
 * after each build before it is used again.
 */
#include "world/forest_scatter.h"

#include <algorithm>
#include <limits>

#include "engine/engine.h"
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
  // With cansetting on, the stored setting replaces the scene's tree count; zero or less plants
  // nothing.
  if (cansetting) treesCount = Prefs().GetInt(keys::kTree);
  if (!Node().Get<MeshCollider>()) {
    GetEngine().GetLog().Error("ERR! object: " + Node().Name() + " require collider to generate ForestScatter");
    return;
  }
  meshCollider = Node().GetRef<MeshCollider>();
  // Scales the corners in place, so this may run only once per area: a second pass would multiply
  // the size in again.
  for (Vec3* q : {&qv0, &qv1, &qv2, &qv3}) *q = *q * eachTreeBaseSize;
  StartRoutine(generate());
}

TimedRoutine ForestScatter::generate() {
  co_await WaitSeconds{1};
  GenerateForestScatter();
}

// The reference holds only until `quads` next reallocates or is cleared, so use it at once, as the
// caller does.
TreeQuad& ForestScatter::AddTreeQuad(float x, float y, float z) { return quads.emplace_back(x, y, z); }

void ForestScatter::GenerateForestScatter() {
  quads.clear();
  quads.shrink_to_fit();
  treesPlaced = 0;
  raysCast = 0;
  Engine& engine = GetEngine();
  const MeshCollider& collider = meshCollider.Checked();
  Physics& physics = engine.GetPhysics();
  RandomSource& random = engine.Random();

  // A collider with nothing to hit has no box; its rays all miss, and the miss bound ends it.
  Bounds box;
  physics.WorldBounds(collider, box);
  const Vec3 min = box.Min(), max = box.Max();
  const float width = max.x - min.x;  // serves for z too

  int remaining = treesCount;
  int missesInARow = 0;
  // Reserves for this chunk alone. Call it only with remaining >= 1, as a negative count cast to
  // size_t would ask for an enormous block.
  auto startChunk = [&] { quads.reserve(static_cast<size_t>(std::min(remaining, kTreesPerChunk))); };
  if (remaining >= 1) startChunk();
  while (remaining >= 1) {
    if (missesInARow >= kMaxMissesInARow) {
      engine.GetLog().Warning("ForestScatter " + Node().Name() + ": no ray hit the collider " +
                              std::to_string(kMaxMissesInARow) + " times in a row; keeping the " +
                              std::to_string(treesPlaced) + " trees placed");
      break;
    }
    const float r1 = random.Value();
    const float r2 = random.Value();
    // With min.x 0, width 100 and stepInc 2, r1 = 0 gives x = -100 and r1 = 1 gives x = 100.
    // Samples below 0 fall outside the collider's box and miss, and a miss is simply drawn again.
    const float x = min.x - width + width * stepInc * r1;
    const float z = min.z - width + width * stepInc * r2;
    RayHit hit;
    // Stops at the largest int, since signed overflow would be undefined.
    if (raysCast < std::numeric_limits<int>::max()) ++raysCast;
    // The ray runs straight down from y = 10000 to y = -10000; ground outside that span is not
    // found.
    if (!physics.RayCast(collider, {x, kRayHeight, z}, {0, -1, 0}, kRayLength, hit)) {
      ++missesInARow;
      continue;
    }
    missesInARow = 0;
    AddTreeQuad(x, hit.point.y, z).scale = eachTreeBaseSize * 0.5f;
    ++treesPlaced;
    // Only a hit uses up a tree, so misses cost time but do not thin the forest.
    --remaining;
    // 25000 trees, for example, become chunks of 10666, 10666 and 3668, the last built after the
    // loop.
    if (quads.size() == kTreesPerChunk) {
      BuildMesh();
      quads.clear();
      quads.shrink_to_fit();
      if (remaining >= 1) startChunk();
    }
  }
  // Also reached after giving up on misses, so the trees found until then are still built.
  if (!quads.empty()) {
    BuildMesh();
    quads.clear();
  }
  quads.shrink_to_fit();
}

void ForestScatter::BuildMesh() {
  const size_t n = quads.size();
  // Needed because the bounds below start from quads.front().
  if (n == 0) return;
  Engine& engine = GetEngine();
  RandomSource& random = engine.Random();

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

  const Vec3 corners[4] = {qv0, qv1, qv2, qv3};
  const Vec2 cornerUvs[4] = {uv0, uv1, uv2, uv3};
  const float d = eachTreeShadingRandomize;
  Vec3 min = quads.front().pos, max = min;
  for (size_t i = 0; i < n; ++i) {
    TreeQuad& tree = quads[i];
    const float s = tree.scale;
    const Vec3 base = tree.pos;
    // With d = 0.5 the factor is 0.5 + random value, so a value of 0.5 leaves the brightness at 1.
    const float b = 1 - d + 2 * d * random.Value();
    for (int c = 0; c < 4; ++c) {
      normals[4 * i + c] = {corners[c].x * s, corners[c].y * s, b};
      uvs[4 * i + c] = cornerUvs[c];
    }
    // qv0 is a bottom corner, so this lifts the quad until its lower edge rests on the ground.
    tree.pos.y = tree.pos.y - qv0.y * s;
    const uint32_t v = static_cast<uint32_t>(4 * i);
    uint32_t* tri = indices + 6 * i;
    tri[0] = v, tri[1] = v + 1, tri[2] = v + 2, tri[3] = v + 2, tri[4] = v + 3, tri[5] = v;
    for (int c = 0; c < 4; ++c) positions[4 * i + c] = tree.pos;
    // The index has to stay within 0..3, so trRand needs four entries. Two separate draws let a
    // tree take any of the 16 atlas cells.
    const float u = trRand[static_cast<size_t>(random.Range(0, 4))];
    const float w = trRand[static_cast<size_t>(random.Range(0, 4))];
    for (int c = 0; c < 4; ++c) cells[4 * i + c] = {u, w};
    min = Min(min, base);
    max = Max(max, base);
  }
  // The bounds span the trees' base points, as the quads' size is left to the shader.
  mesh->bounds.centre = (max + min) * 0.5f;
  mesh->bounds.extents = (max - min) * 0.5f;

  // The vertex positions are world positions, so the node sits at the root with no placement. It
  // goes into the area's own scene so that the trees leave with their map.
  SceneNode* chunk = engine.CreateNode("GenerateTrees", Node().GetScene()).Get();
  if (!chunk) return;
  MeshRenderer& renderer = chunk->Add<MeshRenderer>();
  renderer.mesh = std::move(mesh);
  renderer.materials = {treeMaterial};
  renderer.castShadows = true;
  renderer.receiveShadows = false;
  renderer.useLightProbes = false;
  renderer.useReflectionProbes = false;

  // Reached only once a chunk exists, so an area that got no trees keeps its own renderer on.
  if (MeshRenderer* own = Node().Get<MeshRenderer>()) own->enabled = false;
}

}  // namespace muatan
