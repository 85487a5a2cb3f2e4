// A picture from outside (a gallery photo, a livery file in the data directory): decoded with a
// size limit, scaled down to fit as a picked livery is, encoded, and decoded again as the truck
// shows it. Any bytes must be refused with an error or come back as the same picture, never crash.
//
// The limit is lower than the game's so that the fuzzer spends its time on the format, not on
// large pixel counts through the same code.

#include <cstdlib>
#include <span>

#include "media/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace muatan;
  const ImageLimits limits{1024, 1024, uint64_t{1024} * 1024 * 4};
  Result<ImageTexture> picked = DecodePng(std::span<const uint8_t>(data, size), "fuzz.png", limits);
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
