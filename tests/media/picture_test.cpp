// Pictures as evidence: the tolerance that decides a rendered view matches its reference, and
// PNG files that round-trip or are refused with a message.

#include "media/picture_difference.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "media/image.h"

namespace muatan {
namespace {

ImageTexture Flat(int w, int h, uint8_t grey) {
  ImageTexture p;
  p.width = w, p.height = h;
  p.rgba.assign(static_cast<size_t>(w * h) * 4, grey);
  return p;
}

// Sets `count` pixels of a 10 x 10 picture off by `by` in the green channel.
ImageTexture Changed(int count, int by) {
  ImageTexture p = Flat(10, 10, 100);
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
  EXPECT_EQ(d.picture.rgba[3], 255);
}

TEST(PictureCompare, PicturesOfAnotherSizeNeverMatch) {
  const PictureDifference d = ComparePictures(Flat(10, 10, 0), Flat(10, 12, 0));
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
  for (size_t i = 0; i < p.rgba.size(); ++i) p.rgba[i] = static_cast<uint8_t>(i * 10);
  const Status written = WritePngFile(dir / "p.png", p);
  ASSERT_TRUE(written) << written.Error();
  Result<ImageTexture> back = LoadPngFile(dir / "p.png");
  ASSERT_TRUE(back) << back.Error();
  EXPECT_EQ(back->width, 3);
  EXPECT_EQ(back->height, 2);
  EXPECT_EQ(back->rgba, p.rgba);
}

TEST_F(PictureFileTest, BadFilesAndPicturesAreRefusedWithAReason) {
  std::ofstream(dir / "broken.png") << "\x89PNG\r\n\x1a\nnot really";
  std::ofstream(dir / "empty.png");
  for (const char* name : {"broken.png", "empty.png", "absent.png"}) {
    Result<ImageTexture> read = LoadPngFile(dir / name);
    EXPECT_FALSE(read) << name;
    EXPECT_NE(read.Error().find(name), std::string::npos) << "the message names the file: " << read.Error();
  }
  ImageTexture truncated = Flat(4, 4, 0);
  truncated.rgba.resize(10);
  const Status unencoded = WritePngFile(dir / "t.png", truncated);
  EXPECT_FALSE(unencoded);
  EXPECT_FALSE(unencoded.Error().empty());
  const Status unwritten = WritePngFile(dir / "no-such-folder" / "x.png", Flat(2, 2, 0));
  EXPECT_FALSE(unwritten);
  EXPECT_NE(unwritten.Error().find("cannot write"), std::string::npos) << unwritten.Error();
}

}  // namespace
}  // namespace muatan
