#pragma once
// Small model files for tests, written the way the model generator writes them: a JSON chunk and
// a binary chunk, built up view by view and accessor by accessor.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace muatan::testing {

struct GlbFixture {
  nlohmann::json doc;
  std::vector<uint8_t> bin;
  // Buffers after the file's own (buffer 0), such as {"uri": "parts.bin", "byteLength": 12}.
  nlohmann::json moreBuffers = nlohmann::json::array();

  int View(const void* data, size_t size) {
    while (bin.size() % 4) bin.push_back(0);
    doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", size}});
    const auto* p = static_cast<const uint8_t*>(data);
    bin.insert(bin.end(), p, p + size);
    return static_cast<int>(doc["bufferViews"].size()) - 1;
  }
  template <typename T>
  int Accessor(const std::vector<T>& values, const char* type, int component, size_t count) {
    const int view = View(values.data(), values.size() * sizeof(T));
    doc["accessors"].push_back({{"bufferView", view}, {"componentType", component}, {"count", count}, {"type", type}});
    return static_cast<int>(doc["accessors"].size()) - 1;
  }
  // One triangle with distinct coordinates in each texture set, drawn with `material`.
  // `indexType`: the component type of the indices (unsigned byte, short or int).
  int Triangle(int material, int indexType = 5123) {
    const std::vector<float> pos = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    const std::vector<float> nrm = {0, 1, 0, 0, 1, 0, 0, 1, 0};
    const std::vector<float> uv0 = {0, 0, 1, 0, 0, 1};
    const std::vector<float> uv1 = {0.25f, 0.5f, 0.75f, 0.5f, 0.25f, 1};
    int indices = -1;
    if (indexType == 5121) indices = Accessor(std::vector<uint8_t>{0, 2, 1}, "SCALAR", 5121, 3);
    if (indexType == 5123) indices = Accessor(std::vector<uint16_t>{0, 2, 1}, "SCALAR", 5123, 3);
    if (indexType == 5125) indices = Accessor(std::vector<uint32_t>{0, 2, 1}, "SCALAR", 5125, 3);
    nlohmann::json prim = {{"attributes",
                  {{"POSITION", Accessor(pos, "VEC3", 5126, 3)}, {"NORMAL", Accessor(nrm, "VEC3", 5126, 3)},
                   {"TEXCOORD_0", Accessor(uv0, "VEC2", 5126, 3)}, {"TEXCOORD_1", Accessor(uv1, "VEC2", 5126, 3)}}},
                 {"indices", indices},
                 {"mode", 4}};
    if (material >= 0) prim["material"] = material;
    doc["meshes"].push_back({{"primitives", nlohmann::json::array({prim})}});
    return static_cast<int>(doc["meshes"].size()) - 1;
  }
  std::vector<uint8_t> Bytes() const {
    nlohmann::json d = doc;
    d["asset"] = {{"version", "2.0"}};
    std::vector<uint8_t> b = bin;
    while (b.size() % 4) b.push_back(0);
    d["buffers"] = nlohmann::json::array({{{"byteLength", b.size()}}});
    for (const nlohmann::json& more : moreBuffers) d["buffers"].push_back(more);
    std::string text = d.dump();
    while (text.size() % 4) text.push_back(' ');
    std::vector<uint8_t> out;
    auto u32 = [&](uint32_t v) {
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    u32(0x46546C67), u32(2), u32(static_cast<uint32_t>(12 + 8 + text.size() + 8 + b.size()));
    u32(static_cast<uint32_t>(text.size())), u32(0x4E4F534A);
    out.insert(out.end(), text.begin(), text.end());
    u32(static_cast<uint32_t>(b.size())), u32(0x004E4942);
    out.insert(out.end(), b.begin(), b.end());
    return out;
  }
};

}  // namespace muatan::testing
