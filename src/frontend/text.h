#pragma once
// Text for the interface: UTF-8 decoding, the font file found through fontconfig, and glyphs
// rendered by FreeType into an atlas (one per pixel size) that the interface renderer uploads.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scene/rect_transform.h"
#include "scene/text_label.h"

namespace muatan {

// Code points of UTF-8 text; each malformed or truncated sequence reads as one U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

// The file of the font family that fontconfig matches ("DejaVu Sans" by default); empty when
// fontconfig finds none.
std::filesystem::path FindFontFile(const std::string& family = "DejaVu Sans");

struct Glyph {
  unsigned index = 0;              // the font's glyph number, for kerning
  int x = 0, y = 0, w = 0, h = 0;  // the glyph's cell in the atlas, pixels
  int bearingX = 0, bearingY = 0;  // from the pen position to the bitmap's left and top, y up
  float advance = 0;               // pixels to the next pen position
};

// The glyphs of one font at one pixel size, packed on shelves into a square coverage bitmap.
class GlyphAtlas {
 public:
  static constexpr int kSize = 1024;
  int PixelSize() const { return pixelSize_; }
  float LineHeight() const { return lineHeight_; }
  float Ascender() const { return ascender_; }
  // The glyph of `c`, rendered on first use; the atlas's bitmap changes then (Dirty()).
  const Glyph& Get(char32_t c);
  const std::vector<uint8_t>& Coverage() const { return coverage_; }
  // The band of whole rows changed since the last upload, with a row of margin either side so
  // that filtering at a glyph's edge reads uploaded texels; empty (first == last) when none.
  struct Rows {
    int first = 0, last = 0;
  };
  Rows DirtyRows() const { return dirty_; }
  bool Dirty() const { return dirty_.first < dirty_.last; }
  void MarkUploaded() { dirty_ = {}; }
  // Pixels from the pen to the end of `text`, kerned.
  float Width(std::u32string_view text);
  // Pixels the pen moves between `left` and `right` beyond `left`'s advance (the font's
  // kerning; 0 for a font without it).
  float Kerning(char32_t left, char32_t right);

 private:
  friend class FontFace;
  struct Face;
  std::shared_ptr<Face> face_;
  int pixelSize_ = 0;
  float lineHeight_ = 0, ascender_ = 0;
  std::map<char32_t, Glyph> glyphs_;
  std::map<std::pair<char32_t, char32_t>, float> kerning_;
  std::vector<uint8_t> coverage_ = std::vector<uint8_t>(kSize * kSize, 0);
  int shelfX_ = 1, shelfY_ = 1, shelfH_ = 0;
  Rows dirty_;  // a new atlas is all zeros, as its texture starts
};

// A font file opened with FreeType; atlases at the sizes asked for.
class FontFace {
 public:
  // None with `error` set when FreeType cannot open the file.
  static std::unique_ptr<FontFace> Open(const std::filesystem::path& file, std::string& error);
  ~FontFace();
  GlyphAtlas& AtlasFor(int pixelSize);

 private:
  FontFace() = default;
  std::shared_ptr<GlyphAtlas::Face> face_;
  std::map<int, std::unique_ptr<GlyphAtlas>> atlases_;
};

// Text set in a box as the interface draws it: centred on each line, the lines centred in the
// box. Text that would overrun the box is drawn smaller, down to `smallestPixels`, broken into
// lines at spaces first when `wrap` allows; text that fits keeps its size and its one line.
struct PlacedGlyph {
  Glyph glyph;  // its cell in `SetText::atlas`
  Rect ink;     // where its bitmap lands, drawable pixels
};
struct SetText {
  GlyphAtlas* atlas = nullptr;  // the atlas of the face and size it is drawn in
  int pixelSize = 0;
  std::vector<PlacedGlyph> glyphs;
  Rect ink;          // the union of the glyphs' bitmaps; zero size for text with no ink
  bool fits = true;  // the ink lies inside the box (within a pixel)
};
SetText SetInBox(FontFace& font, std::string_view utf8, Rect box, int pixels, int smallestPixels, bool wrap);

// The interface's faces: DejaVu Sans and its bold, found through fontconfig.
class InterfaceFonts {
 public:
  // None with `error` set when fontconfig finds no font or FreeType cannot open it; a missing
  // bold face falls back to the regular one.
  static std::unique_ptr<InterfaceFonts> Open(std::string& error);
  FontFace& Regular() { return *regular_; }
  FontFace& Face(bool bold) { return bold && bold_ ? *bold_ : *regular_; }
  // The player's text size: a factor on the whole type scale (1 as designed).
  void SetTextScale(float scale) { textScale_ = scale > 0 ? scale : 1; }
  float TextScale() const { return textScale_; }

 private:
  std::unique_ptr<FontFace> regular_, bold_;
  float textScale_ = 1;
};

// The type scale in reference-canvas units: a bold title, body text, small print.
struct TextSize {
  float heightUnits;
  bool bold;
};
TextSize SizeOf(TextStyle style);

// The interface's text in its style, `scale` drawable pixels a unit, kept 10 units (or a tenth
// of the width) from the box's sides, drawn down to half its size where it would overrun.
inline constexpr float kTextMarginUnits = 10;
SetText SetInterfaceText(InterfaceFonts& fonts, std::string_view utf8, Rect box, float scale,
                         TextStyle style = TextStyle::Body, bool wrap = false);

}  // namespace muatan
