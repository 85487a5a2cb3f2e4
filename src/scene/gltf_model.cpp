#include "scene/gltf_model.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <stop_token>
#include <type_traits>

#include "base/worker_pool.h"
#include "scene/registry.h"
#include "media/data_directory.h"
#include "media/game_file.h"

namespace muatan {

namespace {

// Leaves pictures alone: the engine reads their bytes from their buffer view itself, checked,
// and decodes PNG with its own size limits. (The bytes tinygltf hands over are not checked
// against the buffer, so a file whose view lies past its buffer must not be read through them.)
bool LeavePicturesAlone(tinygltf::Image* image, const int, std::string*, std::string*, int, int,
                        const unsigned char*, int, void*) {
  image->as_is = true;
  return true;
}

// The files a model's buffers and pictures name, read through tinygltf's file callbacks: only
// files inside the asset folder, by a path relative to the model's own folder (never absolute,
// never through ".." or a link that leads out), each a regular file within the size budget, and
// all of them together within the model's budget. Without an asset folder nothing is read.
struct ModelFiles {
  std::filesystem::path assetRoot;
  std::string folder;   // the model's folder in the asset folder: "models"
  std::string baseDir;  // the same folder as tinygltf joins names to it
  uint64_t bytesLeft = kMaxModelBytes;

  // The full path of the file tinygltf asks for; an error when it is not one the model may read.
  Result<std::filesystem::path> Resolve(const std::string& joined) const {
    using R = Result<std::filesystem::path>;
    if (assetRoot.empty()) return R::Fail("a model read from memory names no other files");
    // tinygltf tries the model's folder, then the process's own; only the first is ours.
    const std::string prefix = baseDir + "/";
    if (!joined.starts_with(prefix)) return R::Fail("\"" + joined + "\" is not in the model's folder, refused");
    const std::string uri = joined.substr(prefix.size());
    if (uri.empty() || uri.front() == '/' || std::filesystem::path(uri).is_absolute())
      return R::Fail("\"" + uri + "\" is an absolute path, refused");
    return PathInside(assetRoot, folder.empty() ? uri : folder + "/" + uri, "asset folder");
  }

  // Every name in the model's folder is "there", so that the read says why it is refused; the
  // process's own folder never is.
  static bool Exists(const std::string& joined, void* self) {
    const auto& files = *static_cast<const ModelFiles*>(self);
    return !files.assetRoot.empty() && joined.starts_with(files.baseDir + "/");
  }
  static std::string Expand(const std::string& path, void*) { return path; }  // no ~ nor $VARIABLES
  static bool Read(std::vector<unsigned char>* out, std::string* err, const std::string& joined, void* self) {
    auto& files = *static_cast<ModelFiles*>(self);
    Result<std::filesystem::path> path = files.Resolve(joined);
    if (!path) return *err = path.Error(), false;
    const uint64_t most = std::min(kMaxModelFileBytes, files.bytesLeft);
    Result<std::vector<uint8_t>> bytes = ReadGameFile(*path, most, "the file \"" + joined + "\" the model names");
    if (!bytes) return *err = bytes.Error(), false;
    files.bytesLeft -= bytes->size();
    *out = std::move(*bytes);
    return true;
  }
  static bool Write(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    return *err = "models are never written", false;
  }
};

class Reader {
 public:
  Reader(const tinygltf::Model& model, GlbModel::Store& store, const std::string& file)
      : m_(model), store_(store), file_(file) {}

  [[noreturn]] void Fail(const std::string& what) const { throw LoadError(file_ + ": " + what); }

  // The values of accessor `index`, checked: `components` values of `type` per element. Values
  // already of type Out, tightly packed and aligned, are looked at where they lie in the
  // buffer; others are converted into the store.
  template <typename Out, typename Convert>
  std::span<const Out> Read(int index, int type, std::initializer_list<int> componentTypes, const char* what,
                            Convert convert) const {
    if (index < 0 || index >= static_cast<int>(m_.accessors.size())) Fail(std::string(what) + ": no such accessor");
    const tinygltf::Accessor& a = m_.accessors[index];
    if (a.type != type) Fail(std::string(what) + ": accessor " + std::to_string(index) + " has the wrong type");
    bool known = false;
    for (int c : componentTypes) known |= a.componentType == c;
    if (!known) Fail(std::string(what) + ": accessor " + std::to_string(index) + " has an unusable component type");
    if (a.sparse.isSparse) Fail(std::string(what) + ": sparse accessors are not read");
    if (a.bufferView < 0 || a.bufferView >= static_cast<int>(m_.bufferViews.size()))
      Fail(std::string(what) + ": accessor " + std::to_string(index) + " has no buffer view");
    const tinygltf::BufferView& v = m_.bufferViews[a.bufferView];
    if (v.buffer < 0 || v.buffer >= static_cast<int>(store_.buffers.size())) Fail(std::string(what) + ": no such buffer");
    const std::vector<unsigned char>& data = store_.buffers[v.buffer];
    const size_t componentSize = static_cast<size_t>(tinygltf::GetComponentSizeInBytes(a.componentType));
    const size_t count = static_cast<size_t>(tinygltf::GetNumComponentsInType(a.type));
    const size_t element = componentSize * count;
    const size_t stride = v.byteStride ? v.byteStride : element;
    const size_t begin = v.byteOffset + a.byteOffset;
    // The last element ends at begin + (count - 1) * stride + element, inside the view and the buffer.
    bool inside = stride >= element && v.byteOffset <= data.size() && v.byteLength <= data.size() - v.byteOffset &&
                  a.byteOffset <= v.byteLength;
    if (inside && a.count > 0) {
      const size_t room = v.byteLength - a.byteOffset;
      inside = element <= room && (a.count - 1) <= (room - element) / stride;
    }
    if (!inside) Fail(std::string(what) + ": accessor " + std::to_string(index) + " reaches past its buffer");
    if (a.count == 0) return {};
    const unsigned char* at = data.data() + begin;
    // Floats for vectors and 32-bit indices, the generator's kinds, are the values themselves.
    constexpr bool vector = std::is_same_v<Out, Vec3> || std::is_same_v<Out, Vec2>;
    constexpr int same = vector ? TINYGLTF_COMPONENT_TYPE_FLOAT : TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
    if (a.componentType == same && stride == element && sizeof(Out) == element &&
        reinterpret_cast<uintptr_t>(at) % alignof(Out) == 0)
      return {reinterpret_cast<const Out*>(at), a.count};
    std::vector<Out>& out = Converted<Out>();
    out.resize(a.count);
    if (a.componentType == same) {
      for (size_t i = 0; i < a.count; ++i) std::memcpy(&out[i], at + i * stride, sizeof(Out));
      return out;
    }
    float values[4];
    for (size_t i = 0; i < a.count; ++i) {
      const unsigned char* p = at + i * stride;
      for (size_t c = 0; c < count; ++c) values[c] = ComponentAt(p + c * componentSize, a.componentType, a.normalized);
      out[i] = convert(values);
    }
    return out;
  }

  // A list of values of the store's own, made here.
  template <typename Out>
  std::vector<Out>& Converted() const {
    if constexpr (std::is_same_v<Out, Vec3>) return store_.vec3s.emplace_back();
    else if constexpr (std::is_same_v<Out, Vec2>) return store_.vec2s.emplace_back();
    else return store_.indices.emplace_back();
  }

 private:
  static float ComponentAt(const unsigned char* p, int type, bool normalized) {
    switch (type) {
      case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float f;
        std::memcpy(&f, p, 4);
        return f;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? *p / 255.0f : *p;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t u;
        std::memcpy(&u, p, 2);
        return normalized ? u / 65535.0f : u;
      }
      default: return 0;
    }
  }

  const tinygltf::Model& m_;
  GlbModel::Store& store_;
  const std::string& file_;
};

// Indices are read as whole numbers: 32-bit ones as their bytes are (a float would round those
// above 2^24), smaller ones through the reader's conversion.
std::span<const uint32_t> ReadIndices(const Reader& r, int index) {
  return r.Read<uint32_t>(index, TINYGLTF_TYPE_SCALAR,
                          {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                           TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT},
                          "indices", [](const float* v) { return static_cast<uint32_t>(v[0]); });
}

void Multiply(const double a[16], const double b[16], double out[16]) {
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
      out[c * 4 + row] = s;
    }
}

void LocalMatrix(const tinygltf::Node& n, double out[16]) {
  if (n.matrix.size() == 16) {
    for (int i = 0; i < 16; ++i) out[i] = n.matrix[i];
    return;
  }
  const double t[3] = {n.translation.size() == 3 ? n.translation[0] : 0, n.translation.size() == 3 ? n.translation[1] : 0,
                       n.translation.size() == 3 ? n.translation[2] : 0};
  const double s[3] = {n.scale.size() == 3 ? n.scale[0] : 1, n.scale.size() == 3 ? n.scale[1] : 1,
                       n.scale.size() == 3 ? n.scale[2] : 1};
  double x = 0, y = 0, z = 0, w = 1;
  if (n.rotation.size() == 4) x = n.rotation[0], y = n.rotation[1], z = n.rotation[2], w = n.rotation[3];
  const double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
                       2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
                       2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
  for (int c = 0; c < 3; ++c) {
    for (int row = 0; row < 3; ++row) out[c * 4 + row] = r[c * 3 + row] * s[c];
    out[c * 4 + 3] = 0;
  }
  out[12] = t[0], out[13] = t[1], out[14] = t[2], out[15] = 1;
}

// Pictures a model file carries in its binary chunk, decoding on the workers while tinygltf
// reads the rest of the file. They are found by their own framing (the PNG signature, then
// chunks up to the end chunk), within the limits the file's pictures have, and each is used
// only for a picture of the file whose bytes turn out to be the same; any other is decoded as
// before. They wait among the workers' other work ranked by the model file's size, as the
// model's own read does. What is still decoding when they go is stopped and waited for: it
// reads the file's bytes.
class EarlyPictures {
 public:
  EarlyPictures() = default;
  EarlyPictures(const EarlyPictures&) = delete;
  EarlyPictures& operator=(const EarlyPictures&) = delete;
  ~EarlyPictures() {
    stop_.request_stop();
    for (Early& e : early_) e.decode.DropAndWait();
  }

  // Starts decoding the pictures in `file`'s binary chunk. (Not in the constructor: should it
  // fail half way, the destructor must still wait for what it started.)
  void Begin(std::span<const uint8_t> file, WorkerPool& workers) {
    const std::span<const uint8_t> bin = BinaryChunk(file);
    // A file whose text names no pictures has none to look for.
    const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size() - bin.size());
    if (bin.empty() || text.find("\"images\"") == std::string_view::npos) return;
    early_.reserve(kMaxModelPictures);  // so that no decode started is lost to a failing push_back
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    uint64_t pixelsLeft = kMaxModelPicturePixels;
    for (size_t at = 0; early_.size() < kMaxModelPictures;) {
      const auto found = std::search(bin.begin() + static_cast<std::ptrdiff_t>(at), bin.end(), std::begin(kSignature),
                                     std::end(kSignature));
      if (found == bin.end()) break;
      const size_t start = static_cast<size_t>(found - bin.begin());
      const size_t end = EndOfPng(bin, start + sizeof kSignature);
      if (end == 0) {
        at = start + 1;
        continue;
      }
      at = end;
      const std::span<const uint8_t> png = bin.subspan(start, end - start);
      Result<PngHeader> header = ReadPngHeader(png, "");
      if (!header || header->width > kMaxModelTextureSide || header->height > kMaxModelTextureSide) continue;
      const uint64_t pixels = uint64_t{header->width} * header->height;
      if (pixels > pixelsLeft) break;
      pixelsLeft -= pixels;
      early_.push_back({png, workers.Start(
                                 [png, stop = stop_.get_token()]() -> std::shared_ptr<ImageTexture> {
                                   Result<ImageTexture> decoded = DecodePng(png, "", Limits(), {}, stop);
                                   if (!decoded) return nullptr;
                                   return std::make_shared<ImageTexture>(std::move(*decoded));
                                 },
                                 WorkerPool::Rank{static_cast<int64_t>(file.size())})});
    }
  }
  // Waits for every early decode, side by side: those no worker has begun yet are run by this
  // thread and the workers together rather than one after another as they are taken.
  void Finish(WorkerPool& workers) {
    workers.ForEach(early_.size(), [&](size_t i) { early_[i].decode.Get(); });
  }

  // The picture decoded early from the same bytes as `png`, named `name`; none when there is
  // none or it did not decode (decoded again, it says why).
  std::shared_ptr<const ImageTexture> Take(std::span<const uint8_t> png, const std::string& name) {
    for (Early& e : early_) {
      if (e.png.size() != png.size() || std::memcmp(e.png.data(), png.data(), png.size()) != 0) continue;
      std::shared_ptr<ImageTexture> picture = e.decode.Get();
      if (!picture) return nullptr;
      // Each of the file's pictures is its own, as when decoded in turn.
      if (e.taken) picture = std::make_shared<ImageTexture>(*picture);
      e.taken = true;
      picture->name = name;
      return picture;
    }
    return nullptr;
  }

  static ImageLimits Limits() {
    return {kMaxModelTextureSide, kMaxModelTextureSide, uint64_t{kMaxModelTextureSide} * kMaxModelTextureSide * 4};
  }

 private:
  struct Early {
    std::span<const uint8_t> png;
    WorkerPool::Job<std::shared_ptr<ImageTexture>> decode;
    bool taken = false;
  };

  // The binary chunk of a glTF binary file; empty when there is none.
  static std::span<const uint8_t> BinaryChunk(std::span<const uint8_t> file) {
    const auto u32 = [&](size_t at) {
      uint32_t v;
      std::memcpy(&v, file.data() + at, 4);
      return v;
    };
    if (file.size() < 20 || u32(0) != 0x46546C67) return {};
    const size_t json = u32(12);
    if (json > file.size() - 20 || file.size() - 20 - json < 8) return {};
    const size_t at = 20 + json;
    const size_t length = u32(at);
    if (u32(at + 4) != 0x004E4942 || length > file.size() - at - 8) return {};
    return file.subspan(at + 8, length);
  }

  // Where the PNG whose chunks begin at `at` ends, past its end chunk; 0 when its chunks do not
  // reach one inside `bin`.
  static size_t EndOfPng(std::span<const uint8_t> bin, size_t at) {
    while (at <= bin.size() && bin.size() - at >= 12) {
      const uint32_t length = uint32_t{bin[at]} << 24 | uint32_t{bin[at + 1]} << 16 | uint32_t{bin[at + 2]} << 8 | bin[at + 3];
      if (length > bin.size() - at - 12) return 0;
      const bool last = std::memcmp(bin.data() + at + 4, "IEND", 4) == 0;
      at += size_t{12} + length;
      if (last) return at;
    }
    return 0;
  }

  std::stop_source stop_;
  std::vector<Early> early_;
};

MaterialRef MakeMaterial(const tinygltf::Model& m, int index, const std::vector<TextureRef>& pictures,
                         const std::string& file) {
  const tinygltf::Material& g = m.materials[index];
  auto material = std::make_shared<RenderMaterial>();
  material->name = file + "#" + (g.name.empty() ? std::to_string(index) : g.name);
  const auto& c = g.pbrMetallicRoughness.baseColorFactor;
  if (c.size() == 4)
    material->colour = {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]), static_cast<float>(c[3])};
  material->floats["_Roughness"] = static_cast<float>(g.pbrMetallicRoughness.roughnessFactor);
  material->floats["_Metallic"] = static_cast<float>(g.pbrMetallicRoughness.metallicFactor);
  const int texture = g.pbrMetallicRoughness.baseColorTexture.index;
  if (texture >= 0) {
    if (texture >= static_cast<int>(m.textures.size()) || m.textures[texture].source < 0 ||
        m.textures[texture].source >= static_cast<int>(pictures.size()))
      throw LoadError(file + ": material " + material->name + " names a texture that is not there");
    material->mainTexture = pictures[m.textures[texture].source];
    material->floats["_TexCoord"] = static_cast<float>(g.pbrMetallicRoughness.baseColorTexture.texCoord);
  }
  const auto& e = g.emissiveFactor;
  if (e.size() == 3 && (e[0] > 0 || e[1] > 0 || e[2] > 0)) {
    // The engine's emissive look: the glow colour and how strongly it shows.
    material->shader = "Lit/Emissive";
    material->colours["_EmissionColor"] = {static_cast<float>(e[0]), static_cast<float>(e[1]), static_cast<float>(e[2]), 1};
    material->floats["_Emission"] = 1;
  }
  return material;
}

}  // namespace

GlbModel ParseGlbModel(std::span<const uint8_t> bytes, std::string name, const std::filesystem::path& assetRoot,
                       WorkerPool* workers) {
  tinygltf::TinyGLTF loader;
  loader.SetImageLoader(&LeavePicturesAlone, nullptr);
  ModelFiles files;
  files.assetRoot = assetRoot;
  files.folder = std::filesystem::path(name).parent_path().generic_string();
  std::string baseDir;
  if (!assetRoot.empty()) {
    baseDir = (files.folder.empty() ? assetRoot : assetRoot / files.folder).string();
    while (baseDir.size() > 1 && baseDir.back() == '/') baseDir.pop_back();
  }
  files.baseDir = baseDir;
  loader.SetFsCallbacks({&ModelFiles::Exists, &ModelFiles::Expand, &ModelFiles::Read, &ModelFiles::Write, &files});
  tinygltf::Model m;
  std::string err, warn;
  if (bytes.size() > kMaxModelFileBytes) throw LoadError(name + ": too large for a model file");
  std::optional<EarlyPictures> early;
  if (workers) early.emplace().Begin(bytes, *workers);
  if (!loader.LoadBinaryFromMemory(&m, &err, &warn, bytes.data(), static_cast<unsigned>(bytes.size()), baseDir,
                                   tinygltf::REQUIRE_VERSION))
    throw LoadError(name + ": not a glTF binary model: " + (err.empty() ? "unreadable" : err));
  // The buffers move into the model's store: the parts look at their bytes where they lie.
  auto store = std::make_shared<GlbModel::Store>();
  for (tinygltf::Buffer& buffer : m.buffers) store->buffers.push_back(std::move(buffer.data));
  Reader r(m, *store, name);

  GlbModel model;
  model.name = name;

  // Pictures are counted, and their pixels added up from their headers, before any is decoded.
  if (m.images.size() > kMaxModelPictures)
    r.Fail(std::to_string(m.images.size()) + " pictures, more than the limit of " + std::to_string(kMaxModelPictures));
  // The pictures' headers and the budget are checked in order first; those before the first
  // that fails are decoded (side by side with workers), and the first failure in file order is
  // the one reported, as decoding them one after another would.
  uint64_t pixelsLeft = kMaxModelPicturePixels;
  std::vector<std::span<const uint8_t>> pngs;
  std::vector<std::string> whats;
  std::optional<std::string> refused;
  for (size_t i = 0; i < m.images.size() && !refused; ++i) {
    const tinygltf::Image& image = m.images[i];
    const std::string what = name + "#image" + std::to_string(i) + (image.name.empty() ? "" : " " + image.name);
    const auto refuse = [&](const std::string& why) { refused = name + ": " + why; };
    if (image.bufferView < 0 || image.bufferView >= static_cast<int>(m.bufferViews.size())) {
      refuse("picture " + what + " is not inside the file");
      break;
    }
    const tinygltf::BufferView& v = m.bufferViews[image.bufferView];
    if (v.buffer < 0 || v.buffer >= static_cast<int>(store->buffers.size())) {
      refuse("picture " + what + ": no such buffer");
      break;
    }
    const std::vector<unsigned char>& data = store->buffers[v.buffer];
    if (v.byteOffset > data.size() || v.byteLength > data.size() - v.byteOffset) {
      refuse("picture " + what + " reaches past its buffer");
      break;
    }
    const std::span<const uint8_t> png(data.data() + v.byteOffset, v.byteLength);
    Result<PngHeader> header = ReadPngHeader(png, what);
    if (!header) {
      refused = header.Error();
      break;
    }
    const uint64_t pixels = uint64_t{header->width} * header->height;
    if (pixels > pixelsLeft) {
      refuse("its pictures hold more than " + std::to_string(kMaxModelPicturePixels) + " pixels together (at " + what + ")");
      break;
    }
    pixelsLeft -= pixels;
    pngs.push_back(png);
    whats.push_back(what);
  }
  if (early && !pngs.empty()) early->Finish(*workers);
  std::vector<TextureRef> pictures(pngs.size());
  std::vector<size_t> rest;
  for (size_t i = 0; i < pngs.size(); ++i) {
    if (early) pictures[i] = early->Take(pngs[i], whats[i]);
    if (!pictures[i]) rest.push_back(i);
  }
  std::vector<std::optional<Result<ImageTexture>>> decoded(pngs.size());
  const auto decode = [&](size_t k) {
    const size_t i = rest[k];
    decoded[i] = DecodePng(pngs[i], whats[i], EarlyPictures::Limits());
  };
  if (workers && rest.size() > 1) {
    workers->ForEach(rest.size(), decode);
  } else {
    for (size_t k = 0; k < rest.size(); ++k) decode(k);
  }
  for (size_t i = 0; i < pngs.size(); ++i) {
    if (pictures[i]) continue;
    if (!*decoded[i]) throw LoadError(decoded[i]->Error());
    pictures[i] = std::make_shared<const ImageTexture>(std::move(**decoded[i]));
  }
  if (refused) throw LoadError(*refused);
  for (size_t i = 0; i < m.materials.size(); ++i) model.materials.push_back(MakeMaterial(m, static_cast<int>(i), pictures, name));

  // Nodes in an order with parents first, each reached once from a scene root or a parent.
  std::vector<int> parentOf(m.nodes.size(), -1);
  for (size_t i = 0; i < m.nodes.size(); ++i)
    for (int child : m.nodes[i].children) {
      if (child < 0 || child >= static_cast<int>(m.nodes.size()) || parentOf[child] != -1 || child == static_cast<int>(i))
        r.Fail("node " + std::to_string(i) + " has a child that is missing or has another parent");
      parentOf[child] = static_cast<int>(i);
    }
  std::vector<int> order, slotOf(m.nodes.size(), -1);
  for (size_t i = 0; i < m.nodes.size(); ++i)
    if (parentOf[i] == -1) order.push_back(static_cast<int>(i));
  for (size_t k = 0; k < order.size(); ++k)
    for (int child : m.nodes[order[k]].children) order.push_back(child);
  if (order.size() != m.nodes.size()) r.Fail("its nodes form a cycle");

  for (int index : order) {
    const tinygltf::Node& g = m.nodes[index];
    GlbModel::Node node;
    node.name = g.name.empty() ? "node" + std::to_string(index) : g.name;
    if (node.name.find('/') != std::string::npos) r.Fail("node name \"" + node.name + "\" has a /");
    node.parent = parentOf[index] < 0 ? -1 : slotOf[parentOf[index]];
    LocalMatrix(g, node.local);
    for (double v : node.local)
      if (!std::isfinite(v)) r.Fail("node " + node.name + " has a transform that is not finite");
    if (g.mesh >= static_cast<int>(m.meshes.size())) r.Fail("node " + node.name + " names a missing mesh");
    if (g.mesh >= 0)
      for (const tinygltf::Primitive& p : m.meshes[g.mesh].primitives) {
        if (p.mode != TINYGLTF_MODE_TRIANGLES) r.Fail("mesh of " + node.name + ": only triangles are drawn");
        const auto attribute = [&](const char* key) {
          auto it = p.attributes.find(key);
          return it == p.attributes.end() ? -1 : it->second;
        };
        GlbModel::Part part;
        const auto vec3 = [](const float* v) { return Vec3{v[0], v[1], v[2]}; };
        const auto vec2 = [](const float* v) { return Vec2{v[0], v[1]}; };
        if (attribute("POSITION") < 0) r.Fail("mesh of " + node.name + " has no positions");
        part.positions = r.Read<Vec3>(attribute("POSITION"), TINYGLTF_TYPE_VEC3, {TINYGLTF_COMPONENT_TYPE_FLOAT}, "positions", vec3);
        const size_t n = part.positions.size();
        const auto same = [&](size_t size, const char* what) {
          if (size != n) r.Fail("mesh of " + node.name + ": " + what + " and positions differ in number");
        };
        if (attribute("NORMAL") >= 0) {
          part.normals = r.Read<Vec3>(attribute("NORMAL"), TINYGLTF_TYPE_VEC3, {TINYGLTF_COMPONENT_TYPE_FLOAT}, "normals", vec3);
          same(part.normals.size(), "normals");
        }
        const std::initializer_list<int> uvTypes = {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                                                    TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT};
        if (attribute("TEXCOORD_0") >= 0) {
          part.uv0 = r.Read<Vec2>(attribute("TEXCOORD_0"), TINYGLTF_TYPE_VEC2, uvTypes, "texture coordinates 0", vec2);
          same(part.uv0.size(), "texture coordinates 0");
        }
        if (attribute("TEXCOORD_1") >= 0) {
          part.uv1 = r.Read<Vec2>(attribute("TEXCOORD_1"), TINYGLTF_TYPE_VEC2, uvTypes, "texture coordinates 1", vec2);
          same(part.uv1.size(), "texture coordinates 1");
        }
        if (p.indices >= 0) {
          part.indices = ReadIndices(r, p.indices);
        } else {
          std::vector<uint32_t>& all = r.Converted<uint32_t>();
          all.resize(n);
          for (size_t i = 0; i < n; ++i) all[i] = static_cast<uint32_t>(i);
          part.indices = all;
        }
        if (part.indices.size() % 3 != 0) r.Fail("mesh of " + node.name + ": indices are not whole triangles");
        for (uint32_t i : part.indices)
          if (i >= n) r.Fail("mesh of " + node.name + ": an index is past its vertices");
        if (p.material >= static_cast<int>(model.materials.size())) r.Fail("mesh of " + node.name + " names a missing material");
        part.material = p.material;
        node.parts.push_back(std::move(part));
      }
    slotOf[index] = static_cast<int>(model.nodes.size());
    model.nodes.push_back(std::move(node));
  }
  model.store = std::move(store);
  return model;
}

GlbModel LoadGlbModel(const std::filesystem::path& assetRoot, std::string name, WorkerPool* workers) {
  // Whatever goes wrong on the way, a worker's bad_alloc included, is one load error naming the file.
  try {
    const std::filesystem::path path = assetRoot / name;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) throw LoadError(name + ": no model file at " + path.string());
    Result<std::vector<uint8_t>> bytes = ReadGameFile(path, kMaxModelFileBytes, name + ": the model file");
    if (!bytes) throw LoadError(bytes.Error());
    return ParseGlbModel(*bytes, name, assetRoot, workers);
  } catch (const LoadError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw LoadError(name + ": not enough memory to load the model");
  } catch (const std::exception& e) {
    throw LoadError(name + ": the model does not load: " + e.what());
  }
}

std::string GlbModel::PathOf(int node) const {
  std::string path = nodes[node].name;
  for (int p = nodes[node].parent; p >= 0; p = nodes[p].parent) path = nodes[p].name + "/" + path;
  return path;
}

int GlbModel::FindNode(std::string_view path) const {
  const bool lone = path.find('/') == std::string_view::npos;
  int found = -1;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const bool match = lone ? nodes[i].name == path : PathOf(static_cast<int>(i)) == path;
    if (!match) continue;
    if (found >= 0) return -1;
    found = static_cast<int>(i);
  }
  return found;
}

MeshRef GlbModel::BuildMesh(int root, std::string meshName) const {
  // Each node's matrix into the root's space; nodes outside the root's subtree keep none.
  std::vector<std::vector<double>> toRoot(nodes.size());
  const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Node& n = nodes[i];
    const double* parent = nullptr;
    if (static_cast<int>(i) == root) {
      parent = nullptr;
    } else if (n.parent >= 0 && !toRoot[n.parent].empty()) {
      parent = toRoot[n.parent].data();
    } else if (!(root < 0 && n.parent < 0)) {
      continue;
    }
    toRoot[i].resize(16);
    if (static_cast<int>(i) == root) {
      std::copy(identity, identity + 16, toRoot[i].begin());
    } else if (parent) {
      Multiply(parent, n.local, toRoot[i].data());
    } else {
      std::copy(n.local, n.local + 16, toRoot[i].begin());
    }
  }
  // Parts grouped by material, in the order the materials first appear.
  std::vector<int> materialOrder;
  for (size_t i = 0; i < nodes.size(); ++i)
    if (!toRoot[i].empty())
      for (const Part& p : nodes[i].parts)
        if (std::find(materialOrder.begin(), materialOrder.end(), p.material) == materialOrder.end())
          materialOrder.push_back(p.material);

  auto mesh = std::make_shared<Mesh>();
  mesh->name = std::move(meshName);
  size_t vertices = 0, indices = 0;
  for (size_t i = 0; i < nodes.size(); ++i)
    if (!toRoot[i].empty())
      for (const Part& p : nodes[i].parts) vertices += p.positions.size(), indices += p.indices.size();
  mesh->positions.reserve(vertices);
  mesh->normals.reserve(vertices);
  mesh->uv0.reserve(vertices);
  mesh->uv1.reserve(vertices);
  mesh->indices.reserve(indices);
  for (int material : materialOrder) {
    SubMesh sub;
    sub.firstIndex = static_cast<uint32_t>(mesh->indices.size());
    sub.material = material >= 0 ? materials[material] : nullptr;
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (toRoot[i].empty()) continue;
      const double* t = toRoot[i].data();
      for (const Part& p : nodes[i].parts) {
        if (p.material != material) continue;
        const size_t base = mesh->positions.size(), count = p.positions.size();
        mesh->positions.resize(base + count);
        mesh->normals.resize(base + count);
        Vec3* positions = mesh->positions.data() + base;
        Vec3* normals = mesh->normals.data() + base;
        for (size_t k = 0; k < count; ++k) {
          const Vec3& v = p.positions[k];
          positions[k] = {static_cast<float>(t[0] * v.x + t[4] * v.y + t[8] * v.z + t[12]),
                          static_cast<float>(t[1] * v.x + t[5] * v.y + t[9] * v.z + t[13]),
                          static_cast<float>(t[2] * v.x + t[6] * v.y + t[10] * v.z + t[14])};
        }
        for (size_t k = 0; k < count; ++k) {
          // Normals turn with the node (the generator scales evenly, so no inverse transpose).
          Vec3 v = k < p.normals.size() ? p.normals[k] : Vec3{0, 1, 0};
          Vec3 n{static_cast<float>(t[0] * v.x + t[4] * v.y + t[8] * v.z), static_cast<float>(t[1] * v.x + t[5] * v.y + t[9] * v.z),
                 static_cast<float>(t[2] * v.x + t[6] * v.y + t[10] * v.z)};
          const float len = n.Length();
          normals[k] = len > 0 ? n / len : Vec3{0, 1, 0};
        }
        // A part has each set for every vertex or not at all (checked when read): those without
        // have zeros.
        mesh->uv0.insert(mesh->uv0.end(), p.uv0.begin(), p.uv0.end());
        mesh->uv0.resize(base + count);
        mesh->uv1.insert(mesh->uv1.end(), p.uv1.begin(), p.uv1.end());
        mesh->uv1.resize(base + count);
        const size_t first = mesh->indices.size();
        mesh->indices.resize(first + p.indices.size());
        uint32_t* out = mesh->indices.data() + first;
        for (size_t k = 0; k < p.indices.size(); ++k) out[k] = static_cast<uint32_t>(base) + p.indices[k];
      }
    }
    sub.indexCount = static_cast<uint32_t>(mesh->indices.size()) - sub.firstIndex;
    mesh->subMeshes.push_back(std::move(sub));
  }
  // One part without a material of the file's: the renderer's materials apply as to any mesh.
  if (mesh->subMeshes.size() == 1 && !mesh->subMeshes.front().material) mesh->subMeshes.clear();
  mesh->RecalculateBounds();
  return mesh;
}

}  // namespace muatan
