// A picture from outside (a gallery photo, a livery file in the data directory): decoded with a
// size limit, scaled down to fit as a picked livery is, encoded, and decoded again as the truck
// shows it. Any bytes must be refused with an error or come back as the same picture, never crash.
// Read from a file as the gallery reads it (the header first, checked against the limits before
// the rest is read), the same bytes must give the same answer; a smaller limit refuses by the
// header's size alone whatever follows it.
//
// The limit is lower than the game's so that the fuzzer spends its time on the format, not on
// large pixel counts through the same code.

#include <cstdlib>
#include <span>

#include "fuzz_world.h"
#include "media/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace muatan;
  static const fuzz::TempFolder folder;
  const ImageLimits limits{1024, 1024, uint64_t{1024} * 1024 * 4};
  Result<ImageTexture> picked = DecodePng(std::span<const uint8_t>(data, size), "fuzz.png", limits);

  folder.Write("fuzz.png", fuzz::Text(data, size));
  Result<ImageTexture> file = LoadPngFile(folder.Root() / "fuzz.png", limits);
  if (file.Ok() != picked.Ok() || (file && file->rgba != picked->rgba)) std::abort();  // the file says what its bytes say
  const ImageLimits small{16, 16, 16 * 16 * 4};
  Result<PngHeader> header = ReadPngHeader(std::span<const uint8_t>(data, size), "fuzz.png");
  Result<ImageTexture> refused = LoadPngFile(folder.Root() / "fuzz.png", small);
  if (header && (header->width > 16 || header->height > 16) && refused) std::abort();  // too large by its header

  if (!picked) return 0;
  const ImageTexture fitted = ScaleDownToFit(*picked, 256, 256);
  if (fitted.width > 256 || fitted.height > 256) std::abort();
  Result<std::vector<uint8_t>> png = EncodePng(fitted);
  if (!png) std::abort();  // a picture that decoded must encode
  Result<ImageTexture> shown = DecodePng(*png, "livery.png", limits);
  if (!shown || shown->width != fitted.width || shown->height != fitted.height || shown->rgba != fitted.rgba)
    std::abort();  // what is written is what the truck shows
  return 0;
}
