#include "frontend/contact_sheet.h"

#include <algorithm>
#include <cmath>

namespace muatan {

namespace {

// A box filter: each tile pixel is the mean of the screenshot pixels it covers.
ImageTexture ScaledToWidth(const ImageTexture& p, int width) {
  ImageTexture out;
  out.width = std::min(width, std::max(p.width, 1));
  out.height = std::max(1, static_cast<int>(std::lround(static_cast<double>(p.height) * out.width / std::max(p.width, 1))));
  out.rgba.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4, 0);
  if (p.width <= 0 || p.height <= 0) return out;
  for (int y = 0; y < out.height; ++y) {
    const int y0 = y * p.height / out.height, y1 = std::max(y0 + 1, (y + 1) * p.height / out.height);
    for (int x = 0; x < out.width; ++x) {
      const int x0 = x * p.width / out.width, x1 = std::max(x0 + 1, (x + 1) * p.width / out.width);
      unsigned sum[4] = {0, 0, 0, 0};
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx)
          for (size_t c = 0; c < 4; ++c)
            sum[c] += p.rgba[(static_cast<size_t>(sy) * static_cast<size_t>(p.width) + static_cast<size_t>(sx)) * 4 + c];
      const unsigned n = static_cast<unsigned>((y1 - y0) * (x1 - x0));
      for (size_t c = 0; c < 4; ++c)
        out.rgba[(static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)) * 4 + c] =
            static_cast<uint8_t>(sum[c] / n);
    }
  }
  return out;
}

void Write(ImageTexture& sheet, FontFace& font, const std::string& text, Rect box) {
  const SetText set = SetInBox(font, text, box, 18, 10, false);
  if (!set.atlas) return;
  const auto& coverage = set.atlas->Coverage();
  for (const PlacedGlyph& g : set.glyphs)
    for (int row = 0; row < g.glyph.h; ++row)
      for (int col = 0; col < g.glyph.w; ++col) {
        const int x = static_cast<int>(g.ink.x) + col, y = static_cast<int>(g.ink.y) + row;
        if (x < 0 || y < 0 || x >= sheet.width || y >= sheet.height) continue;
        const unsigned a = coverage[static_cast<size_t>(g.glyph.y + row) * GlyphAtlas::kSize + static_cast<size_t>(g.glyph.x + col)];
        uint8_t* px = &sheet.rgba[(static_cast<size_t>(y) * static_cast<size_t>(sheet.width) + static_cast<size_t>(x)) * 4];
        for (size_t c = 0; c < 3; ++c) px[c] = static_cast<uint8_t>((px[c] * (255 - a) + 255 * a) / 255);
      }
}

}  // namespace

void ContactSheet::Add(std::string name, const ImageTexture& picture) {
  tiles_.push_back({std::move(name), ScaledToWidth(picture, kTileWidth)});
}

ImageTexture ContactSheet::Compose(FontFace& font) const {
  ImageTexture sheet;
  if (tiles_.empty()) return sheet;
  int tileHeight = 0;
  for (const Tile& t : tiles_) tileHeight = std::max(tileHeight, t.picture.height);
  const int columns = std::min(kColumns, static_cast<int>(tiles_.size()));
  const int rows = (static_cast<int>(tiles_.size()) + columns - 1) / columns;
  const int cellW = kTileWidth + kGap, cellH = tileHeight + kNameHeight + kGap;
  sheet.width = columns * cellW + kGap;
  sheet.height = rows * cellH + kGap;
  sheet.rgba.assign(static_cast<size_t>(sheet.width) * static_cast<size_t>(sheet.height) * 4, 0);
  for (size_t i = 0; i < sheet.rgba.size(); i += 4) sheet.rgba[i] = 24, sheet.rgba[i + 1] = 26, sheet.rgba[i + 2] = 30, sheet.rgba[i + 3] = 255;
  for (size_t k = 0; k < tiles_.size(); ++k) {
    const Tile& t = tiles_[k];
    const int left = kGap + static_cast<int>(k % static_cast<size_t>(columns)) * cellW;
    const int top = kGap + static_cast<int>(k / static_cast<size_t>(columns)) * cellH;
    for (int y = 0; y < t.picture.height; ++y)
      std::copy_n(&t.picture.rgba[static_cast<size_t>(y) * static_cast<size_t>(t.picture.width) * 4],
                  static_cast<size_t>(t.picture.width) * 4,
                  &sheet.rgba[(static_cast<size_t>(top + y) * static_cast<size_t>(sheet.width) + static_cast<size_t>(left)) * 4]);
    Write(sheet, font, t.name,
          {static_cast<float>(left), static_cast<float>(top + t.picture.height), static_cast<float>(t.picture.width),
           static_cast<float>(kNameHeight)});
  }
  // Screenshots are opaque; the sheet is too.
  for (size_t i = 3; i < sheet.rgba.size(); i += 4) sheet.rgba[i] = 255;
  return sheet;
}

}  // namespace muatan
