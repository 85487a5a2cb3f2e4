#pragma once
// Pictures compared with the references kept beside the front end's tests. MUATAN_WRITE_REFERENCES=1
// rewrites the reference from what is drawn (look at it before committing).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "frontend/frontend.h"
#include "frontend/picture.h"

namespace muatan {

// True when the picture matches the named reference; otherwise keeps the actual picture and the
// difference in the build folder and says where.
inline ::testing::AssertionResult LooksLike(const ImageTexture& picture, const std::string& name) {
  std::string error;
  const std::filesystem::path reference = std::filesystem::path(MUATAN_REFERENCE_DIR) / (name + ".png");
  if (const char* write = std::getenv("MUATAN_WRITE_REFERENCES"); write && std::string(write) == "1")
    if (!SaveScreenshot(reference, picture, error)) return ::testing::AssertionFailure() << error;
  std::optional<ImageTexture> expected = ReadPicture(reference, error);
  PictureDifference d = ComparePictures(picture, expected ? *expected : ImageTexture{});
  if (expected && WithinTolerance(d)) return ::testing::AssertionSuccess();
  const std::filesystem::path out = MUATAN_PICTURE_OUT_DIR;
  std::filesystem::create_directories(out);
  SaveScreenshot(out / (name + ".actual.png"), picture, error);
  SaveScreenshot(out / (name + ".difference.png"), d.picture, error);
  return ::testing::AssertionFailure() << name << ": " << d.differing << " of " << d.pixels << " pixels differ"
                                       << (expected ? "" : " (" + error + ")") << "; kept in " << out.string();
}

}  // namespace muatan
