#pragma once
// Pictures as evidence: a rendered picture compared with a reference one within a tolerance.

#include "media/image.h"

namespace muatan {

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
