// Model files: what a .glb brings (both texture-coordinate sets, the node hierarchy, materials
// with colour, picture and glow), how a scene names its parts, and the files that are refused
// whole, leaving nothing half-built.

#include "scene/gltf_model.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <nlohmann/json.hpp>

#include "base/worker_pool.h"
#include "scene/assets.h"
#include "scene/data_file.h"
#include "scene/scene_file.h"
#include "engine/engine.h"
#include "support/glb_fixture.h"
#include "support/test_world.h"
#include "scene/class_registry.h"

namespace muatan {
namespace {

using nlohmann::json;
using testing::GlbFixture;
using testing::TestWorld;

// A yard: Yard (a triangle of the default look) with Gate under it, moved 10 m along x, drawn
// with a glowing textured material; and a second Post, under Gate and under Yard.
GlbFixture Yard() {
  GlbFixture f;
  ImageTexture picture = ImageTexture::Filled(4, 2, 0x336699FF);
  Result<std::vector<uint8_t>> png = EncodePng(picture);
  const int view = f.View(png->data(), png->size());
  // json::array is spelled out here and below because nlohmann would read a bare brace list of
  // string-keyed pairs as an object, where glTF wants arrays.
  f.doc["images"] = json::array({{{"bufferView", view}, {"mimeType", "image/png"}}});
  f.doc["textures"] = json::array({{{"source", 0}}});
  f.doc["materials"] = json::array({{{"name", "Cat"},
                                     {"pbrMetallicRoughness", {{"baseColorFactor", {1, 0.5, 0.25, 1}}, {"baseColorTexture", {{"index", 0}, {"texCoord", 1}}}}},
                                     {"emissiveFactor", {1, 0.8, 0}}}});
  // The argument is a material index, with -1 for none. plain is made first and so is meshes[0],
  // which several broken-file cases edit; such an edit also reaches a load of Gate, through the
  // Post below it.
  const int plain = f.Triangle(-1), painted = f.Triangle(0);
  // Children are indices into this array: Yard holds nodes 1 and 3, Gate holds node 2. As two
  // nodes are called Post, that name alone is ambiguous, and it takes Yard/Post or Yard/Gate/Post
  // to single one out.
  f.doc["nodes"] = json::array({{{"name", "Yard"}, {"mesh", plain}, {"children", {1, 3}}},
                                {{"name", "Gate"}, {"mesh", painted}, {"translation", {10, 0, 0}}, {"children", {2}}},
                                {{"name", "Post"}, {"mesh", plain}, {"translation", {0, 2, 0}}},
                                {{"name", "Post"}, {"mesh", plain}}});
  f.doc["scenes"] = json::array({{{"nodes", {0}}}});
  return f;
}

class ModelTest : public ::testing::Test {
 protected:
  void Write(const std::string& file, const std::vector<uint8_t>& bytes) {
    world.assets.Write("models/" + file, std::string(bytes.begin(), bytes.end()));
  }
  // Starts the engine on first use and keeps it, so repeated calls within a test give the same
  // Assets, along with the meshes it has already built.
  Assets& GetAssets() {
    if (!world.engine) world.Start();
    return world.engine->GetAssets();
  }
  TestWorld world;
};

TEST_F(ModelTest, BothTextureSetsAndTheHierarchyAreRead) {
  Write("yard.glb", Yard().Bytes());
  Assets& assets = GetAssets();

  MeshRef gate = assets.Mesh("models/yard.glb#Gate");
  ASSERT_EQ(gate->positions.size(), 6u) << "the gate and the post under it";
  // In the gate's own space: the gate's triangle where it was written, the post 2 m up.
  EXPECT_EQ(gate->positions[0], (Vec3{0, 0, 0}));
  EXPECT_EQ(gate->bounds.Max().y, 2.0f);
  EXPECT_EQ(gate->uv0[1], (Vec2{1, 0}));
  EXPECT_EQ(gate->uv1[1], (Vec2{0.75f, 0.5f})) << "the second set is its own, not a copy of the first";
  EXPECT_EQ(gate->indices.size(), 6u);

  MeshRef yard = assets.Mesh("models/yard.glb");
  // Four nodes with one triangle of three vertices each. A file name without "#" takes the whole
  // hierarchy, so Gate's offset counts: 10 plus the triangle's own reach of 1 gives the 11 below.
  EXPECT_EQ(yard->positions.size(), 12u);
  EXPECT_EQ(yard->bounds.Max().x, 11.0f) << "the gate moved 10 m along x in the file's space";

  MeshRef post = assets.Mesh("models/yard.glb#Yard/Gate/Post");
  EXPECT_EQ(post->positions.size(), 3u);
  EXPECT_EQ(post->bounds.Max().y, 0.0f) << "a node alone is in its own space";
  EXPECT_EQ(assets.Mesh("models/yard.glb#Gate"), gate) << "built once";
}

TEST_F(ModelTest, IndicesOfEveryWidthReadTheSame) {
  for (int type : {5121, 5123, 5125}) {
    SCOPED_TRACE(type);
    GlbFixture f;
    f.doc["nodes"] = json::array({{{"name", "T"}, {"mesh", f.Triangle(-1, type)}}});
    // The types are glTF's codes for unsigned 8, 16 and 32-bit integers. Each gets its own file,
    // because a mesh already built is handed back again and a shared name would test the first
    // width three times.
    const std::string file = "t" + std::to_string(type) + ".glb";
    Write(file, f.Bytes());
    EXPECT_EQ(GetAssets().Mesh("models/" + file + "#T")->indices, (std::vector<uint32_t>{0, 2, 1}));
  }
}

// Packed floats are looked at where they lie in the file's buffer; vertices written with a
// stride, or floats off their four-byte boundary, are copied out. Every layout builds the same
// mesh, and a copy of a model keeps its bytes when the model it was copied from has gone.
TEST_F(ModelTest, EveryVertexLayoutBuildsTheSameMeshAndACopyKeepsItsBytes) {
  const GlbFixture packed = [] {
    GlbFixture f;
    f.doc["nodes"] = json::array({{{"name", "T"}, {"mesh", f.Triangle(-1)}}});
    return f;
  }();
  const std::vector<float> pos = {0, 0, 0, 1, 0, 0, 0, 0, 1}, nrm = {0, 1, 0, 0, 1, 0, 0, 1, 0};
  const std::vector<float> uv0 = {0, 0, 1, 0, 0, 1};
  auto interleaved = [&] {
    GlbFixture f = packed;
    std::vector<float> both;
    for (size_t v = 0; v < 3; ++v) {
      both.insert(both.end(), pos.begin() + 3 * v, pos.begin() + 3 * v + 3);
      both.insert(both.end(), nrm.begin() + 3 * v, nrm.begin() + 3 * v + 3);
    }
    const int view = f.View(both.data(), both.size() * sizeof(float));
    f.doc["bufferViews"][view]["byteStride"] = 24;
    f.doc["accessors"].push_back({{"bufferView", view}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"}});
    f.doc["accessors"].push_back(
        {{"bufferView", view}, {"byteOffset", 12}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"}});
    const int n = static_cast<int>(f.doc["accessors"].size());
    f.doc["meshes"][0]["primitives"][0]["attributes"]["POSITION"] = n - 2;
    f.doc["meshes"][0]["primitives"][0]["attributes"]["NORMAL"] = n - 1;
    return f;
  };
  auto offBoundary = [&] {
    GlbFixture f = packed;
    std::vector<uint8_t> bytes(2, 0);
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(uv0.data()),
                 reinterpret_cast<const uint8_t*>(uv0.data() + uv0.size()));
    const int view = f.View(bytes.data(), bytes.size());
    f.doc["accessors"].push_back(
        {{"bufferView", view}, {"byteOffset", 2}, {"componentType", 5126}, {"count", 3}, {"type", "VEC2"}});
    f.doc["meshes"][0]["primitives"][0]["attributes"]["TEXCOORD_0"] = static_cast<int>(f.doc["accessors"].size()) - 1;
    return f;
  };
  const MeshRef expected = ParseGlbModel(packed.Bytes(), "models/packed.glb").BuildMesh(0, "T");
  ASSERT_EQ(expected->positions, (std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}));
  struct Case {
    GlbFixture file;
    const char* why;
  };
  const Case cases[] = {{packed, "packed"}, {interleaved(), "positions and normals interleaved"},
                        {offBoundary(), "texture coordinates off their boundary"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::optional<GlbModel> model = ParseGlbModel(c.file.Bytes(), "models/t.glb");
    const GlbModel copy = *model;
    model.reset();
    const MeshRef mesh = copy.BuildMesh(0, "T");
    EXPECT_EQ(mesh->positions, expected->positions);
    EXPECT_EQ(mesh->normals, expected->normals);
    EXPECT_EQ(mesh->uv0, expected->uv0);
    EXPECT_EQ(mesh->uv1, expected->uv1);
    EXPECT_EQ(mesh->indices, expected->indices);
  }
}

// With workers, a model's pictures begin decoding while the file is still being read: what
// comes out is what decoding them in turn makes, for pictures sharing their bytes, a picture
// whose view runs on past its end, and picture-like bytes no picture uses.
TEST_F(ModelTest, PicturesDecodedWhileTheFileIsReadAreThoseDecodedInTurn) {
  GlbFixture f;
  Result<std::vector<uint8_t>> blue = EncodePng(ImageTexture::Filled(4, 2, 0x336699FF));
  Result<std::vector<uint8_t>> red = EncodePng(ImageTexture::Filled(2, 3, 0xFF0000FF));
  const int shared = f.View(blue->data(), blue->size());
  std::vector<uint8_t> longer = *red;
  longer.insert(longer.end(), 16, 0);
  const int runsOn = f.View(longer.data(), longer.size());
  f.View(red->data(), red->size());  // the same picture's bytes, in a view no picture names
  f.doc["images"] = json::array();
  for (int view : {shared, runsOn, shared}) f.doc["images"].push_back({{"bufferView", view}, {"mimeType", "image/png"}});
  f.doc["textures"] = json::array();
  f.doc["materials"] = json::array();
  for (int i = 0; i < 3; ++i) {
    f.doc["textures"].push_back({{"source", i}});
    f.doc["materials"].push_back({{"name", "M" + std::to_string(i)}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", i}}}}}});
  }
  f.doc["nodes"] = json::array({{{"name", "T"}, {"mesh", f.Triangle(0)}}});
  const std::vector<uint8_t> bytes = f.Bytes();
  const GlbModel inTurn = ParseGlbModel(bytes, "models/p.glb");
  WorkerPool workers(3);
  const GlbModel early = ParseGlbModel(bytes, "models/p.glb", {}, &workers);
  ASSERT_EQ(early.materials.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TextureRef& a = inTurn.materials[i]->mainTexture;
    const TextureRef& b = early.materials[i]->mainTexture;
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->name, a->name);
    EXPECT_EQ(b->width, a->width);
    EXPECT_EQ(b->height, a->height);
    EXPECT_EQ(b->rgba, a->rgba);
  }
  EXPECT_NE(early.materials[0]->mainTexture, early.materials[2]->mainTexture) << "each picture is its own";
}

TEST_F(ModelTest, MaterialsBringColourPictureAndGlowAndPartsKeepTheirs) {
  Write("yard.glb", Yard().Bytes());
  Assets& assets = GetAssets();
  MeshRef gate = assets.Mesh("models/yard.glb#Gate");
  // Triangles are grouped by material, so this mesh, made from two nodes, has two parts, each a
  // range of the one index list. The painted part takes indices 0 to 2 of the six.
  ASSERT_EQ(gate->subMeshes.size(), 2u) << "the gate's painted part and the post's plain one";
  const SubMesh& painted = gate->subMeshes[0];
  EXPECT_EQ(painted.firstIndex, 0u);
  EXPECT_EQ(painted.indexCount, 3u);
  ASSERT_TRUE(painted.material);
  // The file's path goes in front of the name, so a "Cat" in another model file stays a separate
  // material.
  EXPECT_EQ(painted.material->name, "models/yard.glb#Cat");
  EXPECT_EQ(painted.material->colour.g, 0.5f);
  // The fixture's emissiveFactor of 1, 0.8, 0 shows up twice: in the choice of this shader and, on
  // the next line, as the glow colour.
  EXPECT_EQ(painted.material->shader, "Lit/Emissive");
  EXPECT_EQ(painted.material->GetColour("_EmissionColor").g, 0.8f);
  EXPECT_EQ(painted.material->GetFloat("_TexCoord"), 1.0f) << "drawn with the second set";
  ASSERT_TRUE(painted.material->mainTexture);
  EXPECT_EQ(painted.material->mainTexture->width, 4);
  EXPECT_EQ(painted.material->mainTexture->Pixel(3, 1), 0x336699FFu);
  EXPECT_FALSE(gate->subMeshes[1].material) << "the post has the default look";
  EXPECT_EQ(assets.Material("models/yard.glb#Cat"), painted.material) << "scenes may name it";
}

TEST_F(ModelTest, RenderersTakeTheFilesMaterialsUnlessTheSceneNamesOne) {
  Write("yard.glb", Yard().Bytes());
  world.assets.Write("materials.json", R"({"materials": [{"name": "Red", "colour": "FF0000"}]})");
  world.assets.Scene("S", R"({"nodes": [
    {"path": "/Own", "components": {"MeshRenderer": {"mesh": "models/yard.glb#Gate"}}},
    {"path": "/Named", "components": {"MeshRenderer": {"mesh": "models/yard.glb#Gate", "material": "Red"}}}]})");
  Engine& e = world.Start();
  ASSERT_TRUE(e.LoadSceneNow("S"));
  const auto* own = world.Node("S", "/Own").Get<MeshRenderer>();
  // One material for each part of the mesh. Naming a material in the scene, as /Named does, leaves
  // a single entry in place of the file's two.
  ASSERT_EQ(own->materials.size(), 2u);
  EXPECT_EQ(own->materials[0]->name, "models/yard.glb#Cat");
  const auto* named = world.Node("S", "/Named").Get<MeshRenderer>();
  ASSERT_EQ(named->materials.size(), 1u);
  EXPECT_EQ(named->materials[0]->name, "Red");
}

TEST_F(ModelTest, BrokenFilesAndMissingPartsAreALoadErrorNamingTheFile) {
  const std::vector<uint8_t> good = Yard().Bytes();
  auto edited = [](auto change) {
    GlbFixture f = Yard();
    change(f);
    return f.Bytes();
  };
  struct Case {
    std::vector<uint8_t> bytes;
    std::string mesh;
    std::string logged;
    const char* why;
  };
  const Case cases[] = {
      {std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2), "models/bad.glb#Gate", "models/bad.glb",
       "a file cut in half"},
      {std::vector<uint8_t>(good.begin(), good.begin() + 16), "models/bad.glb#Gate", "models/bad.glb", "only a header"},
      {{'n', 'o', 't', ' ', 'g', 'l', 'b'}, "models/bad.glb", "not a glTF binary model", "another kind of file"},
      {good, "models/bad.glb#Gone", "has no single node at that path", "a node path that is missing"},
      {good, "models/bad.glb#Post", "has no single node at that path", "a lone name two nodes share"},
      {good, "models/bad.glb#Yard/Post/Gate", "has no single node at that path", "a path that is not the hierarchy"},
      {{}, "models/absent.glb#Gate", "no model file", "a file that is not there"},
      {edited([](GlbFixture& f) { f.doc["accessors"][f.doc["meshes"][0]["primitives"][0]["indices"].get<int>()]["count"] = 300; }),
       "models/bad.glb#Gate", "reaches past its buffer",
       "indices counted past their bytes"},
      {edited([](GlbFixture& f) {
         const uint16_t far = 7;
         const int accessor = f.doc["meshes"][0]["primitives"][0]["indices"];
         const int view = f.doc["accessors"][accessor]["bufferView"];
         std::memcpy(f.bin.data() + f.doc["bufferViews"][view]["byteOffset"].get<size_t>(), &far, 2);
       }),
       "models/bad.glb#Yard", "an index is past its vertices", "an index beyond the vertices"},
      {edited([](GlbFixture& f) { f.doc["meshes"][0]["primitives"][0]["mode"] = 1; }), "models/bad.glb#Yard",
       "only triangles", "lines instead of triangles"},
      {edited([](GlbFixture& f) {
         Result<std::vector<uint8_t>> png = EncodePng(ImageTexture::Filled(2048, 1, 0xFFFFFFFF));
         f.doc["images"][0]["bufferView"] = f.View(png->data(), png->size());
       }),
       "models/bad.glb#Gate", "2048", "a picture wider than a model may carry"},
      {edited([](GlbFixture& f) {
         std::vector<uint8_t> junk(40, 0xAB);
         f.doc["images"][0]["bufferView"] = f.View(junk.data(), junk.size());
       }),
       "models/bad.glb#Gate", "models/bad.glb#image0", "a picture that does not decode"},
      {edited([](GlbFixture& f) {
         // Decoded side by side, the first broken picture in the file is the one named.
         Result<std::vector<uint8_t>> png = EncodePng(ImageTexture::Filled(8, 8, 0x336699FF));
         std::vector<uint8_t> damaged = *png;
         const auto data = std::search(damaged.begin(), damaged.end(), std::begin("IDAT"), std::end("IDAT") - 1);
         data[6] ^= 0x55;
         Result<std::vector<uint8_t>> wide = EncodePng(ImageTexture::Filled(2048, 1, 0xFFFFFFFF));
         f.doc["images"].push_back({{"bufferView", f.View(damaged.data(), damaged.size())}, {"mimeType", "image/png"}});
         f.doc["images"].push_back({{"bufferView", f.View(png->data(), png->size())}, {"mimeType", "image/png"}});
         f.doc["images"].push_back({{"bufferView", f.View(damaged.data(), damaged.size())}, {"mimeType", "image/png"}});
         f.doc["images"].push_back({{"bufferView", f.View(wide->data(), wide->size())}, {"mimeType", "image/png"}});
       }),
       "models/bad.glb#Gate", "\"models/bad.glb#image1\" does not decode",
       "the second of five pictures damaged, the fourth too and the fifth too wide"},
      {edited([](GlbFixture& f) { f.doc["nodes"][2]["children"] = {0}; }), "models/bad.glb#Gate", "models/bad.glb",
       "nodes that form a cycle"},
      {edited([](GlbFixture& f) { f.doc["bufferViews"][0]["byteOffset"] = 1u << 30; }), "models/bad.glb#Gate",
       "models/bad.glb", "a picture's bytes past the buffer"},
      {edited([](GlbFixture& f) { f.doc["accessors"][0]["byteOffset"] = 4000000000u; }), "models/bad.glb#Gate",
       "models/bad.glb", "an accessor starting far past its view"},
      {edited([](GlbFixture& f) { f.doc["nodes"][1]["mesh"] = 9; }), "models/bad.glb#Gate", "models/bad.glb",
       "a node naming a mesh that is not there"},
      {edited([](GlbFixture& f) { f.doc["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"]["index"] = 3; }),
       "models/bad.glb#Gate", "models/bad.glb", "a material naming a texture that is not there"},
      {edited([](GlbFixture& f) {
         for (int i = 0; i < 1500; ++i) f.doc["images"].push_back(f.doc["images"][0]);
       }),
       "models/bad.glb#Gate", "more than the limit of", "1500 pictures, all of one view, refused before any decodes"},
      {edited([](GlbFixture& f) {
         Result<std::vector<uint8_t>> png = EncodePng(ImageTexture::Filled(1024, 1024, 0xFFFFFFFF));
         const int view = f.View(png->data(), png->size());
         for (uint64_t i = 0; i <= kMaxModelPicturePixels / (1024 * 1024); ++i)
           f.doc["images"].push_back({{"bufferView", view}, {"mimeType", "image/png"}});
       }),
       "models/bad.glb#Gate", "pixels together", "pictures that decode to more pixels than a model may hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TestWorld fresh;
    if (!c.bytes.empty()) fresh.assets.Write("models/bad.glb", std::string(c.bytes.begin(), c.bytes.end()));
    Engine& e = fresh.Start();
    try {
      e.GetAssets().Mesh(c.mesh);
      ADD_FAILURE() << "loaded";
    } catch (const LoadError& err) {
      EXPECT_NE(std::string(err.what()).find(c.logged), std::string::npos) << err.what();
    }
  }
}

// The files a model names by URI, and the model file itself, are regular files inside the asset
// folder: a pipe never hangs the load, a folder or a huge sparse file never exhausts memory, and
// nothing outside the folder is read into the model. Each is a load error naming the file.
class ModelFilesTest : public ModelTest {
 protected:
  ~ModelFilesTest() override { std::filesystem::remove(Outside()); }
  // A file beside the test's asset folder, outside it.
  std::filesystem::path Outside() const {
    return world.assets.Root().parent_path() / (world.assets.Root().filename().string() + "-outside.bin");
  }
  void WriteBytes(const std::filesystem::path& path, size_t size) const {
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
  }
};

TEST_F(ModelFilesTest, ABufferFileIsReadOnlyWhenItIsARegularFileInsideTheAssetFolder) {
  const std::filesystem::path models = world.assets.Root() / "models";
  std::filesystem::create_directories(models);
  constexpr size_t kBytes = 12;
  WriteBytes(models / "parts.bin", kBytes);
  WriteBytes(world.assets.Root() / "beside.bin", kBytes);
  WriteBytes(Outside(), kBytes);
  std::filesystem::create_directory(models / "folder.bin");
  ASSERT_EQ(::mkfifo((models / "pipe.bin").c_str(), 0600), 0);
  std::filesystem::create_symlink(Outside(), models / "link.bin");
  std::filesystem::resize_file(Outside(), kBytes);
  {
    std::ofstream(models / "huge.bin");
    std::filesystem::resize_file(models / "huge.bin", kMaxModelFileBytes + 1);  // sparse: no disk
  }
  struct Case {
    std::string uri;
    uint64_t byteLength;
    const char* refusal;  // none: it loads
    const char* why;
  };
  const Case cases[] = {
      {"parts.bin", kBytes, nullptr, "a file beside the model"},
      {"../beside.bin", kBytes, "leaves the asset folder", "a way up, even to a file of the asset folder"},
      {"../../" + Outside().filename().string(), kBytes, "leaves the asset folder", "a way up and out"},
      {Outside().string(), kBytes, "absolute path", "an absolute path"},
      {"link.bin", kBytes, "through a link", "a link leading out"},
      {"folder.bin", kBytes, "a folder", "a folder"},
      {"pipe.bin", kBytes, "a pipe", "a pipe with no writer, which would block a reader for ever"},
      {"huge.bin", kMaxModelFileBytes + 1, "more than the limit", "a sparse file far above the budget"},
      {"missing.bin", kBytes, "missing.bin", "a file that is not there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    GlbFixture f = Yard();
    f.moreBuffers.push_back({{"uri", c.uri}, {"byteLength", c.byteLength}});
    const std::vector<uint8_t> bytes = f.Bytes();
    std::ofstream(models / "named.glb", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                 static_cast<std::streamsize>(bytes.size()));
    try {
      const GlbModel model = LoadGlbModel(world.assets.Root(), "models/named.glb");
      EXPECT_EQ(c.refusal, nullptr) << "loaded";
    } catch (const LoadError& e) {
      ASSERT_NE(c.refusal, nullptr) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("models/named.glb"), std::string::npos) << e.what();
    }
  }
  // Read from memory, with no folder to read from, a model naming a file is refused.
  GlbFixture f = Yard();
  f.moreBuffers.push_back({{"uri", "parts.bin"}, {"byteLength", kBytes}});
  EXPECT_THROW(ParseGlbModel(f.Bytes(), "models/named.glb"), LoadError);
}

TEST_F(ModelFilesTest, AModelFileThatIsNotARegularFileIsALoadErrorWhetherReadAheadOrNot) {
  const std::filesystem::path file = world.assets.Root() / "models" / "odd.glb";
  std::filesystem::create_directories(file.parent_path());
  struct Case {
    std::function<void()> make;
    const char* refusal;
    const char* why;
  };
  const Case cases[] = {
      {[&] { std::filesystem::create_directory(file); }, "a folder", "a folder where the file should be"},
      {[&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "a pipe", "a pipe where the file should be"},
      {[&] {
         std::ofstream(file).put('g');
         std::filesystem::resize_file(file, kMaxModelFileBytes + 1);
       },
       "more than the limit", "a sparse file far above the budget"},
  };
  world.assets.Scene("S", R"({"nodes": [{"path": "/Odd", "components": {"MeshRenderer": {"mesh": "models/odd.glb#Gate"}}}]})");
  Engine& e = world.Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::filesystem::remove_all(file);
    c.make();
    // A load reads its models ahead on workers; what a worker meets must not end the game.
    EXPECT_FALSE(e.LoadSceneNow("S"));
    EXPECT_TRUE(world.log.Contains(c.refusal));
    try {
      e.GetAssets().Model("models/odd.glb");
      ADD_FAILURE() << "loaded";
    } catch (const LoadError& err) {
      EXPECT_NE(std::string(err.what()).find("models/odd.glb"), std::string::npos) << err.what();
      EXPECT_NE(std::string(err.what()).find(c.refusal), std::string::npos) << err.what();
    }
  }
}

TEST(ModelFile, CutAtAnyLengthIsRefused) {
  const std::vector<uint8_t> good = Yard().Bytes();
  for (size_t size = 0; size < good.size(); ++size) {
    SCOPED_TRACE(size);
    EXPECT_THROW(ParseGlbModel(std::span(good.data(), size), "models/cut.glb"), LoadError);
  }
  // The uncut bytes must parse to the fixture's four nodes; without this check a parser that
  // refused everything would pass the loop.
  EXPECT_EQ(ParseGlbModel(good, "models/whole.glb").nodes.size(), 4u);
}

TEST_F(ModelTest, ASceneNamingABrokenFileDoesNotLoadAndLeavesNothing) {
  const std::vector<uint8_t> good = Yard().Bytes();
  Write("cut.glb", std::vector<uint8_t>(good.begin(), good.begin() + good.size() - 20));
  world.assets.Scene("Good", R"({"nodes": [{"path": "/Here"}]})");
  // /Fine is listed ahead of the broken node, so the load has a sound node to build as well as a
  // bad one; the checks below make sure that nothing of either remains.
  world.assets.Scene("S", R"({"nodes": [
    {"path": "/Fine", "components": {"MeshRenderer": {"mesh": "Cube"}}},
    {"path": "/Broken", "components": {"MeshRenderer": {"mesh": "models/cut.glb#Gate"}}}]})");
  Engine& e = world.Start();
  ASSERT_TRUE(e.LoadSceneNow("Good"));
  // LoadSceneNow turns the failure into false and a log line, whereas asking Assets directly for a
  // mesh or material throws LoadError.
  EXPECT_FALSE(e.LoadSceneNow("S"));
  EXPECT_TRUE(world.log.Contains("models/cut.glb"));
  EXPECT_EQ(e.FindScene("S"), nullptr) << "nothing half-built is left";
  EXPECT_EQ(e.ActiveSceneName(), "Good");
  // A broken file stays refused, and adds no material of its own.
  EXPECT_THROW(e.GetAssets().Material("models/cut.glb#Cat"), LoadError);
}

// The model files of a load are read side by side before it builds, through the prefabs it copies
// too; what is built is what building one at a time would make, and a missing prefab or a broken
// file among them is reported by the build as before.
TEST_F(ModelTest, ModelsReadAheadThroughPrefabsBuildAsReadInTurn) {
  // The same content goes under two names: gate.glb is reached only through the Pos prefab,
  // yard.glb by the scene itself.
  Write("yard.glb", Yard().Bytes());
  Write("gate.glb", Yard().Bytes());
  const std::vector<uint8_t> good = Yard().Bytes();
  Write("cut.glb", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2));
  world.assets.Prefab("Pos", R"({"nodes": [{"path": "/Pos", "components": {"MeshRenderer": {"mesh": "models/gate.glb#Yard/Gate"}}}]})");
  world.assets.Scene("S", R"({"nodes": [
    {"path": "/Yard", "components": {"MeshRenderer": {"mesh": "models/yard.glb#Yard"}}},
    {"path": "/Pos", "prefab": "Pos"}]})");
  // Lost and the Cut scene below each pair the good yard.glb with one fault, so the failure has to
  // be reported although another file was read without trouble.
  world.assets.Scene("Lost", R"({"nodes": [
    {"path": "/Yard", "components": {"MeshRenderer": {"mesh": "models/yard.glb#Yard"}}},
    {"path": "/Nowhere", "prefab": "NoSuchPrefab"}]})");
  world.assets.Scene("Cut", R"({"nodes": [
    {"path": "/Yard", "components": {"MeshRenderer": {"mesh": "models/yard.glb#Yard"}}},
    {"path": "/Cut", "components": {"MeshRenderer": {"mesh": "models/cut.glb#Yard"}}}]})");
  Engine& e = world.Start();
  ASSERT_TRUE(e.LoadSceneNow("S"));
  SceneNode* pos = e.FindNode(*e.FindScene("S"), "/Pos");
  ASSERT_TRUE(pos && pos->Get<MeshRenderer>() && pos->Get<MeshRenderer>()->mesh);
  // Equal references mean that the renderer's mesh and the one asked for by name are the same
  // object, not two built from the same file.
  EXPECT_EQ(pos->Get<MeshRenderer>()->mesh, e.GetAssets().Mesh("models/gate.glb#Yard/Gate"));
  EXPECT_NO_THROW(e.GetAssets().Material("models/gate.glb#Cat")) << "the file read ahead brought its materials";
  EXPECT_FALSE(e.LoadSceneNow("Lost"));
  EXPECT_TRUE(world.log.Contains("NoSuchPrefab"));
  EXPECT_FALSE(e.LoadSceneNow("Cut"));
  EXPECT_TRUE(world.log.Contains("models/cut.glb"));
  EXPECT_EQ(e.ActiveSceneName(), "S");
}

// Copies the template its field names as it starts, as the game's truck spawner does.
class Spawns : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "Spawns";
  static void Register(ClassBuilder<Spawns>& c) { c.Field("spawn", &Spawns::spawn).Field("words", &Spawns::words); }
  PrefabRef spawn;
  std::vector<std::string> words;
  void OnStart() override {
    if (spawn) GetEngine().Instantiate(spawn, {}, {});
  }
};

// A load reads ahead what its scripts' fields may name, down through the prefabs those copy and
// the models their text names: what a field's template then builds is what reading it in turn
// builds, and words that name no prefab, or a broken one never used, cost the load nothing and
// say nothing.
TEST_F(ModelTest, PrefabsThatFieldsNameAreReadAheadAndBuildAsReadInTurn) {
  world.registry.Add<Spawns>();
  Write("yard.glb", Yard().Bytes());
  world.assets.Prefab("Inner", R"({"nodes": [{"path": "/Inner", "components": {"MeshRenderer": {"mesh": "models/yard.glb#Yard/Gate"}}}]})");
  world.assets.Prefab("Truck", R"({"nodes": [{"path": "/Truck"}, {"path": "/Truck/Body", "prefab": "Inner"}]})");
  // Broken, and naming a model that is not there: its read ahead fails, and nobody asks.
  world.assets.Prefab("Broken", R"({"nodes": [{"path": "/Broken"},
    {"path": "/Other", "components": {"MeshRenderer": {"mesh": "models/absent.glb#Gone"}}}]})");
  world.assets.Scene("S", R"({"nodes": [{"path": "/Spawner", "scripts": [{"class": "Spawns", "fields": {"spawn": "Truck",
    "words": ["Broken", "Hello", "NoSuchPrefab", "models/yard.glb"]}}]}]})");
  Engine& e = world.Start();
  ASSERT_TRUE(e.LoadSceneNow("S"));
  e.RunFrame();
  SceneNode* body = nullptr;
  for (const auto& root : e.FindScene("S")->Roots())
    if (root->Name() == "Truck(Clone)") body = root->Find("Body");
  ASSERT_TRUE(body && body->Get<MeshRenderer>() && body->Get<MeshRenderer>()->mesh);
  const MeshRef built = body->Get<MeshRenderer>()->mesh;
  EXPECT_EQ(built, e.GetAssets().Mesh("models/yard.glb#Yard/Gate")) << "one mesh for one name";
  Assets inTurn(world.assets.Root(), world.log);
  const MeshRef expected = inTurn.Mesh("models/yard.glb#Yard/Gate");
  EXPECT_EQ(built->positions, expected->positions);
  EXPECT_EQ(built->indices, expected->indices);
  ASSERT_EQ(built->subMeshes.size(), expected->subMeshes.size());
  EXPECT_EQ(built->subMeshes[0].material, e.GetAssets().Material("models/yard.glb#Cat")) << "the file's own material";
  for (const LogLine& line : world.log.Lines())
    EXPECT_NE(line.level, LogLevel::Error) << "nothing never asked for is reported: " << line.text;
  // Asked for, the broken one says what it said before.
  try {
    e.GetAssets().Prefab("Broken");
    ADD_FAILURE() << "loaded";
  } catch (const LoadError& err) {
    EXPECT_NE(std::string(err.what()).find("exactly one root node"), std::string::npos) << err.what();
  }
}

// What the assets already hold is never read ahead again: a prefab read on a worker that names
// a model the assets have read starts no second read of it.
TEST_F(ModelTest, AModelTheAssetsHoldIsNotReadAheadAgain) {
  Write("yard.glb", Yard().Bytes());
  world.assets.Prefab("Gate", R"({"nodes": [{"path": "/Gate", "components": {"MeshRenderer": {"mesh": "models/yard.glb#Gate"}}}]})");
  WorkerPool workers(1);
  std::promise<void> release;
  std::future<void> holding = workers.Submit([released = release.get_future().share()] { released.wait(); });
  Assets assets(world.assets.Root(), world.log, nullptr, &workers);
  assets.Model("models/yard.glb");
  Result<Value> scene = ParseValueText(R"({"nodes": [{"path": "/G", "prefab": "Gate"}]})");
  assets.Prefetch(ParseNodeFile(*scene, "S.json"));
  const size_t queued = workers.Waiting();
  ASSERT_GE(queued, 1u) << "the prefab's read waits behind the held worker";
  EXPECT_TRUE(assets.Prefab("Gate")) << "read here, as no worker has begun it";
  EXPECT_EQ(workers.Waiting(), queued) << "no second read of models/yard.glb was queued";
  release.set_value();
  holding.get();
}

}  // namespace
}  // namespace muatan
