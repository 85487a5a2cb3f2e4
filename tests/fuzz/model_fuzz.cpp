// A glTF binary model from outside (assets/models/*.glb): parsed and checked whole, then the mesh of
// every node built as a scene naming "file.glb#Node" would. A broken file must be one load error,
// never a crash; a file that parses must build every node's mesh with indices inside its vertices.
//
// The model lies in an asset folder whose models/ also holds what a buffer or picture URI may
// name: a buffer file, a picture, a folder, a pipe, a huge sparse file and a link leading out,
// with a file beside the asset folder that a way up would reach. Whatever the URIs say, the load
// must neither block (the run's timeout) nor take memory beyond its budget (its memory limit).

#include <sys/stat.h>

#include <cstdlib>
#include <span>

#include "scene/gltf_model.h"
#include "scene/registry.h"
#include "fuzz_world.h"
#include "media/image.h"

namespace {

class ModelFolder : public muatan::fuzz::TempFolder {
 public:
  ModelFolder() {
    namespace fs = std::filesystem;
    Write("assets/models/parts.bin", std::string(48, '\0'));
    Write("assets/models/sub/more.bin", std::string(12, '\x01'));
    const muatan::Result<std::vector<uint8_t>> png = muatan::EncodePng(muatan::ImageTexture::Filled(4, 4, 0x336699FF));
    Write("assets/models/pic.png", std::string(png->begin(), png->end()));
    Write("assets/beside.bin", std::string(12, '\x02'));
    Write("outside.bin", std::string(12, '\x03'));
    fs::create_directories(Root() / "assets/models/folder.bin");
    ::mkfifo((Root() / "assets/models/pipe.bin").c_str(), 0600);
    fs::create_symlink(Root() / "outside.bin", Root() / "assets/models/link.bin");
    Write("assets/models/huge.bin", "x");
    fs::resize_file(Root() / "assets/models/huge.bin", muatan::kMaxModelFileBytes + 1);
  }
  std::filesystem::path Assets() const { return Root() / "assets"; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace muatan;
  static const ModelFolder folder;
  GlbModel model;
  try {
    model = ParseGlbModel(std::span<const uint8_t>(data, size), "models/fuzz.glb", folder.Assets());
  } catch (const LoadError&) {
    return 0;
  }
  for (int node = -1; node < static_cast<int>(model.nodes.size()); ++node) {
    MeshRef mesh = model.BuildMesh(node, "fuzz");
    if (!mesh) continue;
    for (uint32_t i : mesh->indices)
      if (i >= mesh->positions.size()) std::abort();  // a mesh the renderer would read past
  }
  return 0;
}
