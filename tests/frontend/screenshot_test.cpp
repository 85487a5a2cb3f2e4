// A player's screenshots in the data directory: each in its own file, none written over.

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "media/image.h"
#include "support/test_world.h"

namespace muatan {
namespace {

TEST(Screenshots, GoIntoTheirFolderAndNeverOverwriteOneAnother) {
  testing::TestAssets scratch;
  const DataDirectory files(scratch.Root());
  std::tm taken{};
  taken.tm_year = 2027 - 1900, taken.tm_mon = 0, taken.tm_mday = 2, taken.tm_hour = 20, taken.tm_min = 34, taken.tm_sec = 12;
  const char* expected[] = {"screenshots/screenshot-20270102-203412.png", "screenshots/screenshot-20270102-203412-2.png",
                            "screenshots/screenshot-20270102-203412-3.png"};
  for (int i = 0; i < 3; ++i) {
    const ImageTexture shot = ImageTexture::Filled(4, 3, uint32_t(10 * i) << 24 | 0xFFu);  // red 0, 10, 20
    const Result<std::string> saved = SaveScreenshotInto(files, shot, taken);
    ASSERT_TRUE(saved) << saved.Error();
    EXPECT_EQ(*saved, expected[i]);
  }
  // Each file keeps its own picture: the first was not written over.
  Result<std::vector<uint8_t>> first = files.Read(expected[0]);
  ASSERT_TRUE(first);
  Result<ImageTexture> picture = DecodePng(*first, "first");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->rgba[0], 0) << "the first picture's red";
  // A later second starts its own name again.
  taken.tm_sec = 13;
  EXPECT_EQ(*SaveScreenshotInto(files, ImageTexture::Filled(4, 3, 0xFFu), taken), "screenshots/screenshot-20270102-203413.png");
}

}  // namespace
}  // namespace muatan
