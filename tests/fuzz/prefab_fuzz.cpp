// Prefab files from outside: placed by a scene, then copied again at run time into the loaded
// scene, as spawners do. A bad file must be refused with a load error, never crash.
//
// The input is one prefab file, or several separated by lines of "----": the first is "Fuzz",
// the others "Fuzz1", "Fuzz2", ..., so that copies of copies are tried as well as copies of the
// game's own prefabs.

#include "fuzz_world.h"

namespace {

constexpr size_t kMaxFiles = 8;
constexpr std::string_view kSeparator = "\n----\n";

std::string PrefabName(size_t i) { return i == 0 ? "Fuzz" : "Fuzz" + std::to_string(i); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace muatan;
  const fuzz::TempFolder& assets = fuzz::GameAssetsWithoutScenes();
  assets.Write("scenes/Fuzz.json", R"({"nodes": [{"path": "/Copy", "prefab": "Fuzz"}]})");
  std::string_view rest = fuzz::Text(data, size);
  bool more = true;
  for (size_t i = 0; i < kMaxFiles; ++i) {
    const std::string file = "prefabs/" + PrefabName(i) + ".json";
    if (!more) {
      std::error_code ec;
      std::filesystem::remove(assets.Root() / file, ec);  // none left from an earlier input
      continue;
    }
    const size_t cut = i + 1 < kMaxFiles ? rest.find(kSeparator) : std::string_view::npos;
    assets.Write(file, rest.substr(0, cut));
    more = cut != std::string_view::npos;
    if (more) rest.remove_prefix(cut + kSeparator.size());
  }

  Game game(fuzz::QuietGame(assets.Root()));
  Engine& engine = game.GetEngine();
  if (!engine.LoadSceneNow("Fuzz")) return 0;
  engine.RunFrames(2);
  PrefabRef prefab{"Fuzz", engine.GetAssets().Prefab("Fuzz")};
  engine.Instantiate(prefab, Vec3{0, 1, 0}, Quat{});
  engine.RunFrames(3);
  return 0;
}
