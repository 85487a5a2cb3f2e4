// The garage: one browse step in truck selection onto a truck wearing a 2048 x 2048 livery
// (through the game's scripts in the real main menu), beside reading and decoding the same file
// with libspng alone; and a whole livery pick of a 4000 x 3000 photo through the livery panel
// (load, scale to 2048, encode, whole-or-nothing write, and showing the new file on the truck).
// A browse step is to stay within one frame at 60 frames a second.
//
//   build/default/bench/garage_bench

#include <benchmark/benchmark.h>
#include <spng.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/game.h"
#include "photo.h"
#include "garage/car_select.h"
#include "garage/skin_livery_manager.h"
#include "platform/gallery_picker.h"
#include "store/keys.h"

namespace muatan {
namespace {

using bench::Photo;

std::filesystem::path MakeTemp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "muatan-garage-bench-XXXXXX").string();
  return mkdtemp(pattern.data());
}

// The main menu with truck 1 wearing a 2048 x 2048 livery and a 4000 x 3000 photo in the gallery.
struct Menu {
  std::filesystem::path data = MakeTemp(), gallery = MakeTemp();
  std::unique_ptr<Game> game;
  Menu() {
    GameOptions options;
    options.dataDir = data;
    options.galleryDir = gallery;
    options.echoLog = false;
    game = std::make_unique<Game>(options);
    game->GetEngine().DataFiles().Write("SkinImg/TrukGraga.png", *EncodePng(Photo(2048, 2048)));
    const std::vector<uint8_t> photo = *EncodePng(Photo(4000, 3000));
    std::ofstream(gallery / "photo.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(photo.data()), static_cast<std::streamsize>(photo.size()));
    game->Prefs().SetInt(SelectedCarSkinKey(1), 1);
    game->GetEngine().LoadSceneNow("MenuAwal");
    game->GetEngine().RunFrame();
  }
  ~Menu() {
    game.reset();
    std::filesystem::remove_all(data);
    std::filesystem::remove_all(gallery);
  }
  CarSelect& Selection() { return *game->GetEngine().FindScript<CarSelect>(); }
  SkinLiveryManager& Livery() { return *SkinLiveryManager::instance(game->GetEngine()).Get(); }
};

Menu& TheMenu() {
  static Menu menu;
  return menu;
}

// The reference: read the file and decode it with libspng, nothing else.
void BM_LiveryDecodedWithLibspng(benchmark::State& state) {
  const std::filesystem::path path = TheMenu().data / "SkinImg" / "TrukGraga.png";
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, png.data(), png.size());
    size_t size = 0;
    spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size);
    std::vector<uint8_t> out(size);
    spng_decode_image(ctx, out.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    spng_ctx_free(ctx);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_LiveryDecodedWithLibspng)->Unit(benchmark::kMillisecond);

// One browse step from truck 0 onto truck 1: its models shown and hidden, its colour, its livery
// shown from the file (decoded once, then reused while the file is unchanged), the use button.
void BM_BrowseStepOntoLiveryTruck(benchmark::State& state) {
  Menu& menu = TheMenu();
  CarSelect& selection = menu.Selection();
  RenderMaterial& body = *menu.game->GetEngine().GetAssets().Material("BodyGraga");
  for (auto _ : state) {
    selection.carIndex = 0;
    selection.GantiMobil(1);
    benchmark::DoNotOptimize(body.mainTexture.get());
  }
  if (!body.mainTexture || body.mainTexture->width != 2048) state.SkipWithError("the livery is not shown");
}
BENCHMARK(BM_BrowseStepOntoLiveryTruck)->Unit(benchmark::kMicrosecond);

// A whole pick through the livery panel, answered in the next frame.
void BM_PickOfA4000x3000Photo(benchmark::State& state) {
  Menu& menu = TheMenu();
  auto& picker = *menu.game->GetEngine().Service<LocalGalleryPicker>();
  Status chosen = Status::Success();
  for (auto _ : state) {
    chosen = picker.ChooseNext("photo.png");
    menu.Livery().PickImageLivery();
    menu.game->GetEngine().RunFrame();
  }
  if (!menu.Livery().is_livery_ready) state.SkipWithError(("the pick did not complete: " + chosen.Error()).c_str());
}
BENCHMARK(BM_PickOfA4000x3000Photo)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace muatan

BENCHMARK_MAIN();
