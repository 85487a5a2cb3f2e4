#pragma once
// Pictures compared with the references kept beside the front end's tests. MUATAN_WRITE_REFERENCES=1
// rewrites the reference from what is drawn (look at it before committing).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "frontend/frontend.h"
#include "media/image.h"
#include "media/picture_difference.h"

namespace muatan {

struct Verdict {
  bool matches = false;
  std::string message;
  std::filesystem::path actual, difference;  // kept in the build folder when it does not match
};

// The picture against the named reference; one that does not match leaves the actual picture and
// the difference in the build folder and says where.
inline Verdict CompareWithReference(const ImageTexture& picture, const std::string& name) {
  Verdict v;
  const std::filesystem::path reference = std::filesystem::path(MUATAN_REFERENCE_DIR) / (name + ".png");
  if (const char* write = std::getenv("MUATAN_WRITE_REFERENCES"); write && std::string(write) == "1")
    if (Status written = WritePngFile(reference, picture); !written) return {false, written.Error(), {}, {}};
  Result<ImageTexture> expected = LoadPngFile(reference);
  PictureDifference d = ComparePictures(picture, expected ? *expected : ImageTexture{});
  v.matches = expected && WithinTolerance(d);
  std::ostringstream m;
  m << name << ": " << d.differing << " of " << d.pixels << " pixels differ" << (expected ? "" : " (" + expected.Error() + ")");
  if (!v.matches) {
    const std::filesystem::path out = MUATAN_PICTURE_OUT_DIR;
    std::filesystem::create_directories(out);
    v.actual = out / (name + ".actual.png");
    v.difference = out / (name + ".difference.png");
    (void)WritePngFile(v.actual, picture);
    (void)WritePngFile(v.difference, d.picture);
    m << "; kept " << v.actual.string() << " and " << v.difference.string();
  }
  v.message = m.str();
  return v;
}

// The same as a gtest assertion: EXPECT_TRUE(LooksLike(picture, "name")).
inline ::testing::AssertionResult LooksLike(const ImageTexture& picture, const std::string& name) {
  const Verdict v = CompareWithReference(picture, name);
  if (v.matches) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << v.message;
}

}  // namespace muatan
