// Pictures: PNG round trips, the size limit refusing before any pixel memory is taken, broken
// files refused whole, and scaling down to fit.

#include "media/image.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "media_fixture.h"

// GCC takes the replaced operators below for a mismatch of new and free; they are a matched pair.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// The largest single allocation made through operator new while `gTracking` is set.
namespace {
// Replacing operator new affects the whole test program, so counting is switched on just around
// the calls being measured. Both variables are atomic because allocations may come from other
// threads.
std::atomic<bool> gTracking{false};
std::atomic<size_t> gLargest{0};
}  // namespace

void* operator new(size_t size) {
  if (gTracking.load(std::memory_order_relaxed) && size > gLargest.load(std::memory_order_relaxed)) gLargest = size;
  // A request for 0 bytes asks malloc for 1, because malloc(0) may return null and that would be
  // taken for running out of memory, while new has to return a valid pointer.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Going through the single form counts array allocations too, and it keeps malloc as the one
// source of memory that the delete operators below hand to free.
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace muatan {
namespace {

using testing::PngHeaderClaiming;
using testing::TempFolder;

// A picture whose every pixel differs, so any mix-up of rows, columns or channels shows.
ImageTexture Gradient(int w, int h, bool alpha) {
  // Pixels are packed as red, green, blue, alpha from the high byte down. With alpha, the pixel at
  // column 3, row 2 is 21, 26, 5, 6, that is 0x151A0506. The factors 7 and 13 differ so that
  // swapped rows and columns give other values.
  ImageTexture t = ImageTexture::Filled(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      t.SetPixel(x, y, uint32_t(x * 7 % 256) << 24 | uint32_t(y * 13 % 256) << 16 | uint32_t((x + y) % 256) << 8 |
                           (alpha ? uint32_t((x * y) % 256) : 0xFFu));
  // The pixels take four bytes each either way; the format is what tells the encoder whether to
  // write alpha.
  t.settings.format = alpha ? TextureFormat::RGBA32 : TextureFormat::RGB24;
  return t;
}

TEST(PngTest, RoundTripKeepsEveryPixelAndTheChannels) {
  struct Case {
    int w, h;
    bool alpha;
    const char* why;
  } cases[] = {
      {37, 11, true, "odd sizes with alpha"},
      {16, 16, false, "no alpha: written as RGB, read back opaque as RGB24"},
      {1, 1, true, "a single pixel"},
  };
  for (const Case& c : cases) {
    const ImageTexture original = Gradient(c.w, c.h, c.alpha);
    Result<std::vector<uint8_t>> png = EncodePng(original);
    ASSERT_TRUE(png) << png.Error();
    Result<ImageTexture> back = DecodePng(*png, "round");
    ASSERT_TRUE(back) << back.Error();
    EXPECT_EQ(back->width, c.w) << c.why;
    EXPECT_EQ(back->height, c.h) << c.why;
    // Comparing the whole buffer also works for the case without alpha, because Gradient filled in
    // 0xFF and the decoder must give back 0xFF there.
    EXPECT_EQ(back->rgba, original.rgba) << c.why;
    EXPECT_EQ(back->settings.format, original.settings.format) << c.why;
    EXPECT_EQ(back->name, "round");
  }
}

// The caller asks for RGBA32 but the file has no alpha, so the format comes back as RGB24. The
// other settings are set to values the test can tell apart and must come through untouched.
TEST(PngTest, DecodingKeepsTheCallersSettingsButTheFilesFormat) {
  TextureSettings wanted;
  wanted.format = TextureFormat::RGBA32;
  wanted.filter = TextureFilter::Point;
  wanted.mipmaps = true;
  wanted.readable = false;
  wanted.colourSpace = ColourSpace::Linear;
  Result<ImageTexture> back = DecodePng(*EncodePng(Gradient(4, 4, false)), "p", {}, wanted);
  ASSERT_TRUE(back);
  TextureSettings expected = wanted;
  expected.format = TextureFormat::RGB24;
  EXPECT_EQ(back->settings, expected);
}

TEST(PngTest, APictureAboveTheLimitIsRefusedBeforeItsPixelsAreAllocated) {
  // The claimed picture would need 100000 * 100000 * 4 bytes, 40 GB, although the file itself is
  // tiny. Reading the header alone must still succeed, since it is the source of the size that the
  // limit is checked against.
  const std::vector<uint8_t> huge = PngHeaderClaiming(100000, 100000);
  Result<PngHeader> header = ReadPngHeader(huge, "huge.png");
  ASSERT_TRUE(header) << header.Error();
  EXPECT_EQ(header->width, 100000u);

  TempFolder folder;
  folder.Write("huge.png", huge);
  // Cleared before tracking starts, so the largest allocation seen belongs to the two decodes and
  // not to the setup above.
  gLargest = 0;
  gTracking = true;
  Result<ImageTexture> fromMemory = DecodePng(huge, "huge.png");
  Result<ImageTexture> fromFile = LoadPngFile(folder / "huge.png");
  gTracking = false;
  EXPECT_FALSE(fromMemory);
  EXPECT_FALSE(fromFile);
  EXPECT_NE(fromMemory.Error().find("huge.png"), std::string::npos) << fromMemory.Error();
  EXPECT_NE(fromMemory.Error().find("100000x100000"), std::string::npos) << fromMemory.Error();
  EXPECT_LT(gLargest.load(), size_t{1} << 20) << "nothing near the claimed size may be allocated";
}

// A limit of 0 switches that limit off, which lets each refusal be put down to the one limit that
// is set. The decoded size is 40 * 30 * 4 = 4800 bytes: 4800 passes and 4799 is refused.
TEST(PngTest, EachLimitRefusesOnItsOwn) {
  const std::vector<uint8_t> png = *EncodePng(Gradient(40, 30, true));
  struct Case {
    ImageLimits limits;
    bool accepted;
    const char* why;
  } cases[] = {
      {{40, 30, 40 * 30 * 4}, true, "exactly at every limit"},
      {{39, 0, 0}, false, "one column too wide"},
      {{0, 29, 0}, false, "one row too tall"},
      {{0, 0, 40 * 30 * 4 - 1}, false, "one byte over the decoded size"},
      {{0, 0, 0}, true, "no limit at all"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodePng(png, "p", c.limits).Ok(), c.accepted) << c.why;
}

TEST(PngTest, BrokenFilesAreRefusedWholeWithTheirName) {
  const std::vector<uint8_t> good = *EncodePng(Gradient(64, 64, true));
  std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  std::vector<uint8_t> flipped = good;
  // Xor with a value other than 0 is sure to change the byte, whatever it was before.
  flipped[good.size() / 2] ^= 0x5A;  // inside the image data: its checksum no longer holds
  std::vector<uint8_t> notPng(200, 'x');
  std::vector<uint8_t> empty;
  struct Case {
    const std::vector<uint8_t>* bytes;
    const char* why;
  } cases[] = {{&truncated, "cut in half"}, {&flipped, "a byte changed"}, {&notPng, "not a PNG"}, {&empty, "empty"}};
  for (const Case& c : cases) {
    Result<ImageTexture> r = DecodePng(*c.bytes, "SkinImg/TrukAPF.png");
    EXPECT_FALSE(r) << c.why;
    EXPECT_NE(r.Error().find("SkinImg/TrukAPF.png"), std::string::npos) << c.why << ": " << r.Error();
  }
  TempFolder folder;
  folder.Write("cut.png", truncated);
  Result<ImageTexture> file = LoadPngFile(folder / "cut.png");
  EXPECT_FALSE(file);
  EXPECT_NE(file.Error().find("cut.png"), std::string::npos) << file.Error();
  EXPECT_FALSE(LoadPngFile(folder / "missing.png"));
}

TEST(PngTest, APictureWithoutPixelsIsNotEncoded) {
  ImageTexture wrong = ImageTexture::Filled(4, 4, 0xFF0000FF);
  // 4 * 4 * 4 = 64 bytes are expected and 63 remain, so the size and the buffer no longer agree;
  // encoding by width and height would read past the end.
  wrong.rgba.pop_back();
  EXPECT_FALSE(EncodePng(wrong));
  EXPECT_FALSE(EncodePng(ImageTexture{}));
}

// One factor, the smaller of the two ratios and at most 1, scales both sides. For 4000x3000 it is
// 2048 / 4000 = 0.512, and 3000 * 0.512 = 1536. For 5000x1 the height would come to 0.41, so it is
// held at 1 to keep the picture from vanishing.
TEST(ScaleTest, ScalesDownToFitKeepingTheAspect) {
  struct Case {
    int w, h, maxW, maxH, wantW, wantH;
    const char* why;
  } cases[] = {
      {4000, 3000, 2048, 2048, 2048, 1536, "a landscape photo"},
      {3000, 4000, 2048, 2048, 1536, 2048, "a portrait photo"},
      {2048, 2048, 2048, 2048, 2048, 2048, "already fits: unchanged"},
      {100, 10, 10, 10, 10, 1, "a thin strip keeps at least one row"},
      {5000, 1, 2048, 2048, 2048, 1, "one row"},
  };
  for (const Case& c : cases) {
    ImageTexture scaled = ScaleDownToFit(ImageTexture::Filled(c.w, c.h, 0x336699FF), c.maxW, c.maxH);
    EXPECT_EQ(scaled.width, c.wantW) << c.why;
    EXPECT_EQ(scaled.height, c.wantH) << c.why;
    EXPECT_EQ(scaled.rgba.size(), size_t(c.wantW) * size_t(c.wantH) * 4) << c.why;
    // The last pixel is made from the box at the far corner, where a box reaching past the edge or
    // divided by the wrong count would change the flat colour.
    EXPECT_EQ(scaled.Pixel(c.wantW - 1, c.wantH - 1), 0x336699FFu) << c.why << ": a flat colour stays flat";
  }
}

TEST(ScaleTest, EachPixelAveragesItsBox) {
  // Halving 4x2 to 2x1 gives each result pixel a box of exactly 2x2, so the averages can be worked
  // out by hand.
  ImageTexture checker = ImageTexture::Filled(4, 2, 0);
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 2; ++y) checker.SetPixel(x, y, (x + y) % 2 ? 0xFFFFFFFF : 0x000000FF);
  // Row 1, column 3 was opaque black; the new value puts different sums in red, green and alpha,
  // so a channel averaged with another's numbers shows.
  checker.SetPixel(3, 1, 0xFF000000);  // one transparent red corner
  ImageTexture half = ScaleDownToFit(checker, 2, 1);
  ASSERT_EQ(half.width, 2);
  ASSERT_EQ(half.height, 1);
  EXPECT_EQ(half.Pixel(0, 0), 0x808080FFu);  // two black, two white: (2 * 255 + 2) / 4, rounded
  // white, black, white, transparent red: red 3*255/4, green and blue 2*255/4, alpha 3*255/4
  EXPECT_EQ(half.Pixel(1, 0), 0xBF8080BFu);
}

}  // namespace
}  // namespace muatan
