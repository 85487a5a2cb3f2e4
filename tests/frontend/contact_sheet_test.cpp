// The contact sheet: screenshots scaled down to their tiles, row by row, each with its name
// written under it.

#include "frontend/contact_sheet.h"

#include <gtest/gtest.h>

#include <array>

namespace muatan {
namespace {

TEST(ContactSheet, TilesKeepTheirPicturesInOrderWithTheirNamesUnder) {
  std::string error;
  auto fonts = InterfaceFonts::Open(error);
  ASSERT_TRUE(fonts) << error;
  ContactSheet sheet;
  sheet.Add("red", ImageTexture::Filled(960, 540, 0xFF0000FFu));
  sheet.Add("blue", ImageTexture::Filled(1920, 1080, 0x0000FFFFu));
  const ImageTexture p = sheet.Compose(fonts->Regular());
  constexpr int kTile = ContactSheet::kTileWidth, kGap = ContactSheet::kGap;
  ASSERT_EQ(p.width, 2 * (kTile + kGap) + kGap) << "two tiles on one row";
  ASSERT_EQ(p.height, kTile * 9 / 16 + ContactSheet::kNameHeight + 2 * kGap) << "scaled to the tile's width, the aspect kept";
  auto at = [&](int x, int y) {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4;
    return std::array<int, 4>{p.rgba[i], p.rgba[i + 1], p.rgba[i + 2], p.rgba[i + 3]};
  };
  EXPECT_EQ(at(kGap + kTile / 2, kGap + 100), (std::array<int, 4>{255, 0, 0, 255})) << "the first tile";
  EXPECT_EQ(at(2 * kGap + kTile + kTile / 2, kGap + 100), (std::array<int, 4>{0, 0, 255, 255})) << "the second";
  int written = 0;
  const int nameTop = kGap + kTile * 9 / 16;
  for (int y = nameTop; y < nameTop + ContactSheet::kNameHeight; ++y)
    for (int x = kGap; x < kGap + kTile; ++x) written += at(x, y)[0] > 200;
  EXPECT_GT(written, 20) << "the name in light letters under the first tile";
}

}  // namespace
}  // namespace muatan
