// Pictures as evidence: the tolerance that decides a rendered view matches its reference, and
// PNG files that round-trip or are refused with a message.

#include "frontend/picture.h"

#include <gtest/gtest.h>

#include <fstream>

#include "frontend/frontend.h"
#include "support/test_world.h"

namespace muatan {
namespace {

// Checks picture comparison on small even pictures, and PNG reading and writing in a folder of the
// test's own. Flat makes an even picture and Changed spoils a known number of its pixels, so the
// differing counts and the one percent verdict can be worked out by hand. The file tests share a
// fixture that makes the folder before each test and removes it after.
ImageTexture Flat(int w, int h, uint8_t grey) {
  ImageTexture p;
  p.width = w, p.height = h;
  // Alpha gets the grey value too: Flat(10, 10, 100) is 400 bytes of 100, so it is not opaque.
  p.rgba.assign(static_cast<size_t>(w * h) * 4, grey);
  return p;
}

// Sets `count` pixels of a 10 x 10 picture off by `by` in the green channel.
ImageTexture Changed(int count, int by) {
  ImageTexture p = Flat(10, 10, 100);
  // Byte i * 4 + 1 is the green of pixel i. The largest usable `by` is 155, since 100 + 155 = 255
  // just fits a byte.
  for (int i = 0; i < count; ++i) p.rgba[static_cast<size_t>(i) * 4 + 1] = static_cast<uint8_t>(100 + by);
  return p;
}

TEST(PictureCompare, OnePercentOfPixelsOffByMoreThanSixteenIsTheLimit) {
  const ImageTexture reference = Flat(10, 10, 100);
  struct Case {
    int count, by;
    long long differing;
    bool within;
    const char* why;
  } cases[] = {
      {0, 0, 0, true, "identical"},
      {100, 16, 0, true, "every pixel off by exactly the threshold still matches"},
      {1, 17, 1, true, "one pixel in a hundred is within one percent"},
      {2, 17, 2, false, "two in a hundred is past it"},
      {100, 155, 100, false, "every pixel far off"},
  };
  for (const Case& c : cases) {
    const PictureDifference d = ComparePictures(Changed(c.count, c.by), reference);
    EXPECT_EQ(d.differing, c.differing) << c.why;
    EXPECT_EQ(WithinTolerance(d), c.within) << c.why;
  }
}

TEST(PictureCompare, DifferencePictureMarksWhereAndHowMuch) {
  const PictureDifference d = ComparePictures(Changed(1, 40), Flat(10, 10, 100));
  ASSERT_EQ(d.picture.width, 10);
  EXPECT_EQ(d.picture.rgba[0], 40) << "red carries the largest channel difference";
  EXPECT_EQ(d.picture.rgba[4], 0) << "equal pixels stay black";
  // The difference picture is opaque even though both inputs have an alpha of 100.
  EXPECT_EQ(d.picture.rgba[3], 255);
}

TEST(PictureCompare, PicturesOfAnotherSizeNeverMatch) {
  const PictureDifference d = ComparePictures(Flat(10, 10, 0), Flat(10, 12, 0));
  // 10 x 12 = 120, the larger picture's count; all of them differ although both pictures hold only
  // zeros.
  EXPECT_EQ(d.pixels, 120);
  EXPECT_EQ(d.differing, 120);
  EXPECT_FALSE(WithinTolerance(d));
}

class PictureFileTest : public ::testing::Test {
 protected:
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("muatan-picture-" + std::to_string(::getpid()));
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(PictureFileTest, WrittenPictureReadsBackTheSame) {
  ImageTexture p = Flat(3, 2, 0);
  // The 24 bytes run 0, 10, 20 up to 230, all different, so swapped channels or rows would show.
  for (size_t i = 0; i < p.rgba.size(); ++i) p.rgba[i] = static_cast<uint8_t>(i * 10);
  std::string error;
  ASSERT_TRUE(WritePicture(dir / "p.png", p, error)) << error;
  auto back = ReadPicture(dir / "p.png", error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->width, 3);
  EXPECT_EQ(back->height, 2);
  EXPECT_EQ(back->rgba, p.rgba);
}

TEST_F(PictureFileTest, BadFilesAndPicturesAreRefusedWithAReason) {
  // A correct PNG signature followed by text, so the signature alone must not be enough. The
  // temporary stream closes at the end of the statement, before the file is read.
  std::ofstream(dir / "broken.png") << "\x89PNG\r\n\x1a\nnot really";
  std::ofstream(dir / "empty.png");
  for (const char* name : {"broken.png", "empty.png", "absent.png"}) {
    std::string error;
    EXPECT_FALSE(ReadPicture(dir / name, error)) << name;
    EXPECT_NE(error.find(name), std::string::npos) << "the message names the file: " << error;
  }
  ImageTexture truncated = Flat(4, 4, 0);
  // A 4 x 4 picture needs 64 bytes; 10 are left.
  truncated.rgba.resize(10);
  std::string error;
  EXPECT_FALSE(WritePicture(dir / "t.png", truncated, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(WritePicture(dir / "no-such-folder" / "x.png", Flat(2, 2, 0), error));
}

TEST(Screenshots, GoIntoTheirFolderAndNeverOverwriteOneAnother) {
  testing::TestAssets scratch;
  const DataDirectory files(scratch.Root());
  std::tm taken{};
  taken.tm_year = 2027 - 1900, taken.tm_mon = 0, taken.tm_mday = 2, taken.tm_hour = 20, taken.tm_min = 34, taken.tm_sec = 12;
  const char* expected[] = {"screenshots/screenshot-20270102-203412.png", "screenshots/screenshot-20270102-203412-2.png",
                            "screenshots/screenshot-20270102-203412-3.png"};
  for (int i = 0; i < 3; ++i) {
    const Result<std::string> saved = SaveScreenshotInto(files, Flat(4, 3, static_cast<uint8_t>(10 * i)), taken);
    ASSERT_TRUE(saved) << saved.Error();
    EXPECT_EQ(*saved, expected[i]);
  }
  // Each file keeps its own picture: the first was not written over.
  Result<std::vector<uint8_t>> first = files.Read(expected[0]);
  ASSERT_TRUE(first);
  Result<ImageTexture> picture = DecodePng(*first, "first");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->rgba[0], 0);
  // A later second starts its own name again.
  taken.tm_sec = 13;
  EXPECT_EQ(*SaveScreenshotInto(files, Flat(4, 3, 0), taken), "screenshots/screenshot-20270102-203413.png");
}

}  // namespace
}  // namespace muatan
