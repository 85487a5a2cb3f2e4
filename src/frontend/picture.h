#pragma once
// Pictures as files and as evidence: PNG reading and writing, and the comparison of a rendered
// picture with a reference one within a tolerance.

#include <filesystem>
#include <optional>
#include <string>

#include "media/image.h"

namespace muatan {

// Writes RGBA8 rows top to bottom as a PNG. False with `error` set when it cannot.
bool WritePicture(const std::filesystem::path& path, const ImageTexture& picture, std::string& error);
// Reads a PNG into RGBA8; none with `error` set when the file is missing or not a valid PNG.
std::optional<ImageTexture> ReadPicture(const std::filesystem::path& path, std::string& error);

struct PictureDifference {
  long long pixels = 0;     // pixels compared (those of the larger picture when sizes differ)
  long long differing = 0;  // pixels with a channel off by more than the threshold
  ImageTexture picture;     // black where equal, red scaled by the largest channel difference
};

// Compares two pictures pixel by pixel; a pixel differs when any channel is off by more than
// `thresholdOf255`. Pictures of different sizes differ in every pixel.
PictureDifference ComparePictures(const ImageTexture& actual, const ImageTexture& expected, int thresholdOf255 = 16);
// True when at most `fraction` of the pixels differ.
bool WithinTolerance(const PictureDifference& d, double fraction = 0.01);

}  // namespace muatan
