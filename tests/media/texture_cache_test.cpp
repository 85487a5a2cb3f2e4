// The picture cache: one decode per version of a file, and a new decode when the file changes
// (the scene's assets reading through it are tested with the scene).

#include "media/texture_cache.h"

#include <gtest/gtest.h>

#include "base/log.h"
#include "media/data_directory.h"
#include "media_fixture.h"

namespace muatan {
namespace {

using testing::TempFolder;

using testing::Png;

class TextureCacheTest : public ::testing::Test {
 protected:
  // Must stay declared before data: members are initialised in declaration order, and data takes
  // its root from this folder. What a test writes through data is thus the file that the cache
  // reads through folder.
  TempFolder folder;
  DataDirectory data{folder.Root()};
  TextureCache cache;
};

TEST_F(TextureCacheTest, AFileIsDecodedOnceWhileItIsUnchanged) {
  ASSERT_TRUE(data.Write("SkinImg/TrukAPF.png", Png(8, 8, 0xFF0000FF)));
  Result<TextureRef> first = cache.Get(folder / "SkinImg/TrukAPF.png");
  Result<TextureRef> second = cache.Get(folder / "SkinImg/TrukAPF.png");
  ASSERT_TRUE(first) << first.Error();
  ASSERT_TRUE(second);
  // Comparing addresses is what proves the cache hit; a second decode would give equal pixels in
  // another object.
  EXPECT_EQ(first->get(), second->get()) << "the same decoded picture, not a second decode";
  EXPECT_EQ((*first)->Pixel(0, 0), 0xFF0000FFu);
}

TEST_F(TextureCacheTest, AChangedFileIsDecodedAgain) {
  const auto path = folder / "SkinImg/TrukAPF.png";
  struct Case {
    std::vector<uint8_t> png;
    uint32_t colour;
    const char* why;
  } cases[] = {
      {Png(8, 8, 0x00FF00FF), 0x00FF00FFu, "same size of picture and of file, written a moment later"},
      {Png(16, 4, 0x0000FFFF), 0x0000FFFFu, "another size"},
      {Png(16, 4, 0x0000FFFF), 0x0000FFFFu, "the same bytes again: a new file all the same"},
  };
  ASSERT_TRUE(data.Write("SkinImg/TrukAPF.png", Png(8, 8, 0xFF0000FF)));
  // Holding the reference keeps the old picture alive, so a new decode cannot land at the same
  // address and make the comparison in the loop fail by chance.
  TextureRef previous = *cache.Get(path);
  for (const Case& c : cases) {
    ASSERT_TRUE(data.Write("SkinImg/TrukAPF.png", c.png));
    Result<TextureRef> now = cache.Get(path);
    ASSERT_TRUE(now) << now.Error();
    // For the last case this is the only check that can notice a stale picture, since its bytes
    // and colour equal those of the case before.
    EXPECT_NE(now->get(), previous.get()) << c.why;
    EXPECT_EQ((*now)->Pixel(0, 0), c.colour) << c.why;
    previous = *now;
  }
  EXPECT_EQ(previous->width, 16);
  // Four versions were decoded under one path, yet one entry is left: a new version replaces the
  // old one instead of being added beside it.
  EXPECT_EQ(cache.Size(), 1u);
}

TEST_F(TextureCacheTest, AFileThatStopsDecodingIsRefusedAndTriedAgainLater) {
  const auto path = folder / "SkinImg/TrukAPF.png";
  ASSERT_TRUE(data.Write("SkinImg/TrukAPF.png", Png(8, 8, 0xFF0000FF)));
  TextureRef good = *cache.Get(path);
  ASSERT_TRUE(data.Write("SkinImg/TrukAPF.png", std::string("no longer a picture")));
  Result<TextureRef> broken = cache.Get(path);
  EXPECT_FALSE(broken);
  EXPECT_NE(broken.Error().find("TrukAPF.png"), std::string::npos) << broken.Error();
  EXPECT_EQ(good->Pixel(0, 0), 0xFF0000FFu) << "a holder of the old picture keeps it whole";
  // Once the file is gone the cache must fail too, and not fall back on a picture it decoded
  // earlier. The write that follows shows that neither failure sticks to the path.
  std::filesystem::remove(path);
  EXPECT_FALSE(cache.Get(path));
  ASSERT_TRUE(data.Write("SkinImg/TrukAPF.png", Png(2, 2, 0x123456FF)));
  ASSERT_TRUE(cache.Get(path));
}

TEST_F(TextureCacheTest, ACachedPictureStillHonoursTheLimitOfEachRequest) {
  ASSERT_TRUE(data.Write("big.png", Png(64, 32, 0xFFFFFFFF)));
  ASSERT_TRUE(cache.Get(folder / "big.png"));
  // The picture is already cached at 64 by 32, so the refusal shows that the limit is checked on a
  // hit as well: 64 is over the allowed 32. The next request allows exactly 64 by 32 and passes,
  // so the bounds are inclusive.
  EXPECT_FALSE(cache.Get(folder / "big.png", {32, 32, 0}));
  EXPECT_TRUE(cache.Get(folder / "big.png", {64, 32, 0}));
}

}  // namespace
}  // namespace muatan
