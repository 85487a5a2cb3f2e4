// Pictures: a 2048 x 2048 livery requested again through the texture cache, beside decoding the
// same file with libspng alone; and the steps of a gallery pick of a 4000 x 3000 photo (decode,
// scale down to 2048, encode, whole-or-nothing write into the data directory), each on its own.
//
//   build/default/bench/media_bench

#include <benchmark/benchmark.h>
#include <spng.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "media/data_directory.h"
#include "photo.h"
#include "media/image.h"
#include "media/texture_cache.h"

namespace muatan {
namespace {

using bench::Photo;

struct Files {
  std::filesystem::path root;
  std::filesystem::path livery, photo;
  Files() {
    std::string pattern = (std::filesystem::temp_directory_path() / "muatan-media-bench-XXXXXX").string();
    root = mkdtemp(pattern.data());
    livery = root / "SkinImg" / "TrukAPF.png";
    photo = root / "photo.png";
    DataDirectory data(root);
    data.Write("SkinImg/TrukAPF.png", *EncodePng(Photo(2048, 2048)));
    data.Write("photo.png", *EncodePng(Photo(4000, 3000)));
  }
  ~Files() { std::filesystem::remove_all(root); }
};

Files& TheFiles() {
  static Files files;
  return files;
}

std::vector<uint8_t> Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The reference: read the file and decode it with libspng, nothing else.
void BM_LiveryDecodedWithLibspng(benchmark::State& state) {
  const auto& path = TheFiles().livery;
  for (auto _ : state) {
    std::vector<uint8_t> png = Bytes(path);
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

// The same file asked for again through the cache: a look at the file's stamp, no decode.
void BM_LiveryAgainFromTheCache(benchmark::State& state) {
  TextureCache cache;
  if (!cache.Get(TheFiles().livery)) state.SkipWithError("the livery does not decode");
  for (auto _ : state) benchmark::DoNotOptimize(cache.Get(TheFiles().livery));
}
BENCHMARK(BM_LiveryAgainFromTheCache)->Unit(benchmark::kMicrosecond);

void BM_PhotoDecode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(LoadPngFile(TheFiles().photo));
}
BENCHMARK(BM_PhotoDecode)->Unit(benchmark::kMillisecond);

void BM_PhotoScaleTo2048(benchmark::State& state) {
  const ImageTexture photo = *LoadPngFile(TheFiles().photo);
  for (auto _ : state) benchmark::DoNotOptimize(ScaleDownToFit(photo, 2048, 2048));
}
BENCHMARK(BM_PhotoScaleTo2048)->Unit(benchmark::kMillisecond);

void BM_PhotoEncodeScaled(benchmark::State& state) {
  const ImageTexture scaled = ScaleDownToFit(*LoadPngFile(TheFiles().photo), 2048, 2048);
  for (auto _ : state) benchmark::DoNotOptimize(EncodePng(scaled));
}
BENCHMARK(BM_PhotoEncodeScaled)->Unit(benchmark::kMillisecond);

void BM_PhotoWriteScaled(benchmark::State& state) {
  const std::vector<uint8_t> png = *EncodePng(ScaleDownToFit(*LoadPngFile(TheFiles().photo), 2048, 2048));
  DataDirectory data(TheFiles().root);
  for (auto _ : state) benchmark::DoNotOptimize(data.Write("SkinImg/TrukGraga.png", png));
}
BENCHMARK(BM_PhotoWriteScaled)->Unit(benchmark::kMillisecond);

// The whole pick: decode, scale, encode, write.
void BM_PhotoPick(benchmark::State& state) {
  DataDirectory data(TheFiles().root);
  for (auto _ : state) {
    Result<ImageTexture> photo = LoadPngFile(TheFiles().photo);
    Result<std::vector<uint8_t>> png = EncodePng(ScaleDownToFit(*photo, 2048, 2048));
    benchmark::DoNotOptimize(data.Write("SkinImg/TrukGraga.png", *png));
  }
}
BENCHMARK(BM_PhotoPick)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace muatan

BENCHMARK_MAIN();
