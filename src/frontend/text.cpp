#include "frontend/text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace muatan {

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  constexpr char32_t kBad = 0xFFFD;
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    int extra = 0;
    // The smallest value that needs this many bytes: C0 80 decodes to 0, below 0x80, and so
    // becomes U+FFFD.
    char32_t c = 0, least = 0;
    if (b < 0x80) extra = 0, c = b;
    else if ((b & 0xE0) == 0xC0) extra = 1, c = b & 0x1F, least = 0x80;
    else if ((b & 0xF0) == 0xE0) extra = 2, c = b & 0x0F, least = 0x800;
    else if ((b & 0xF8) == 0xF0) extra = 3, c = b & 0x07, least = 0x10000;
    else {
      out.push_back(kBad);
      ++i;
      continue;
    }
    size_t j = 1;
    for (; static_cast<int>(j) <= extra; ++j) {
      if (i + j >= text.size() || (static_cast<unsigned char>(text[i + j]) & 0xC0) != 0x80) break;
      // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 0xE9.
      c = (c << 6) | (static_cast<unsigned char>(text[i + j]) & 0x3F);
    }
    if (static_cast<int>(j) <= extra) {  // cut short: the bytes read so far are one bad character
      out.push_back(kBad);
      // The byte that broke the sequence is not consumed: E2 82 41 gives U+FFFD and then the
      // letter A.
      i += j;
      continue;
    }
    // Overlong forms, surrogates and values past Unicode are not characters.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kBad;
    out.push_back(c);
    i += j;
  }
  return out;
}

std::filesystem::path FindFontFile(const std::string& family) {
  std::filesystem::path found;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return found;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
  if (pattern) {
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // Fontconfig returns its closest match, so the file may belong to another family than the one
    // asked for.
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
      FcChar8* file = nullptr;
      // The string belongs to the match, so it is copied into found before the match is destroyed.
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
        found = reinterpret_cast<const char*>(file);
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
  return found;
}

// Held jointly by the font and its atlases, so it lasts as long as any of them. The face must go
// before the library that made it.
struct GlyphAtlas::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Face() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

std::unique_ptr<FontFace> FontFace::Open(const std::filesystem::path& file, std::string& error) {
  auto face = std::make_shared<GlyphAtlas::Face>();
  if (FT_Init_FreeType(&face->library)) {
    error = "FreeType could not start";
    return nullptr;
  }
  if (FT_New_Face(face->library, file.c_str(), 0, &face->face)) {
    error = "FreeType cannot open the font " + file.string();
    return nullptr;
  }
  std::unique_ptr<FontFace> font(new FontFace());
  font->face_ = std::move(face);
  return font;
}

FontFace::~FontFace() = default;

GlyphAtlas& FontFace::AtlasFor(int pixelSize) {
  // Sizes outside the range share the atlas at its end: 300 yields the one for 256.
  pixelSize = std::clamp(pixelSize, 4, 256);
  auto& slot = atlases_[pixelSize];
  if (!slot) {
    slot = std::make_unique<GlyphAtlas>();
    slot->face_ = face_;
    slot->pixelSize_ = pixelSize;
    FT_Set_Pixel_Sizes(face_->face, 0, static_cast<FT_UInt>(pixelSize));
    const FT_Size_Metrics& m = face_->face->size->metrics;
    // FreeType gives these metrics in 64ths of a pixel: 3328 means 52.
    slot->lineHeight_ = static_cast<float>(m.height) / 64.0f;
    slot->ascender_ = static_cast<float>(m.ascender) / 64.0f;
  }
  return *slot;
}

const Glyph& GlyphAtlas::Get(char32_t c) {
  if (auto it = glyphs_.find(c); it != glyphs_.end()) return it->second;
  FT_Face f = face_->face;
  FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(pixelSize_));
  Glyph g;
  FT_UInt index = FT_Get_Char_Index(f, c);
  if (index == 0 && c != 0xFFFD) index = FT_Get_Char_Index(f, 0xFFFD);
  g.index = index;
  if (FT_Load_Glyph(f, index, FT_LOAD_RENDER) == 0) {
    const FT_Bitmap& bm = f->glyph->bitmap;
    g.w = static_cast<int>(bm.width);
    g.h = static_cast<int>(bm.rows);
    g.bearingX = f->glyph->bitmap_left;
    g.bearingY = f->glyph->bitmap_top;
    g.advance = static_cast<float>(f->glyph->advance.x) / 64.0f;
    if (shelfX_ + g.w + 1 > kSize) shelfX_ = 1, shelfY_ += shelfH_ + 1, shelfH_ = 0;
    if (shelfY_ + g.h + 1 > kSize) {
      // Full: start again; the glyphs drawn so far are rendered anew when next asked for.
      glyphs_.clear();
      std::fill(coverage_.begin(), coverage_.end(), 0);
      shelfX_ = shelfY_ = 1, shelfH_ = 0;
      dirty_ = {0, kSize};
    }
    g.x = shelfX_, g.y = shelfY_;
    for (int row = 0; row < g.h; ++row)
      for (int col = 0; col < g.w; ++col)
        coverage_[static_cast<size_t>(g.y + row) * kSize + static_cast<size_t>(g.x + col)] =
            bm.buffer[row * bm.pitch + col];
    shelfX_ += g.w + 1;
    shelfH_ = std::max(shelfH_, g.h);
    const int first = std::max(0, g.y - 1), last = std::min(kSize, g.y + g.h + 1);
    dirty_ = Dirty() ? Rows{std::min(dirty_.first, first), std::max(dirty_.last, last)} : Rows{first, last};
  }
  return glyphs_[c] = g;
}

float GlyphAtlas::Kerning(char32_t left, char32_t right) {
  FT_Face f = face_->face;
  if (!FT_HAS_KERNING(f)) return 0;
  // Text is set again every frame: each pair asks FreeType once.
  auto [it, added] = kerning_.try_emplace({left, right}, 0.0f);
  if (!added) return it->second;
  const unsigned a = Get(left).index, b = Get(right).index;
  FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(pixelSize_));
  FT_Vector k{};
  if (FT_Get_Kerning(f, a, b, FT_KERNING_DEFAULT, &k) == 0) it->second = static_cast<float>(k.x) / 64.0f;
  return it->second;
}

float GlyphAtlas::Width(std::u32string_view text) {
  float w = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    w += Get(text[i]).advance;
    if (i + 1 < text.size()) w += Kerning(text[i], text[i + 1]);
  }
  return w;
}

namespace {

// Greedy breaks at spaces: each line as long as fits `width`; a word longer than the line
// stands alone on its own line.
std::vector<std::u32string> BreakLines(GlyphAtlas& atlas, const std::u32string& text, float width) {
  std::vector<std::u32string> lines;
  std::u32string line;
  size_t i = 0;
  while (i < text.size()) {
    const size_t space = text.find(U' ', i);
    const std::u32string word = text.substr(i, space == std::u32string::npos ? std::u32string::npos : space - i);
    i = space == std::u32string::npos ? text.size() : space + 1;
    const std::u32string longer = line.empty() ? word : line + U' ' + word;
    if (!line.empty() && atlas.Width(longer) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = longer;
    }
  }
  lines.push_back(line);
  return lines;
}

Rect Union(const Rect& a, const Rect& b) {
  if (a.width <= 0 || a.height <= 0) return b;
  const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const float x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

SetText SetLines(GlyphAtlas& atlas, const std::vector<std::u32string>& lines, Rect box) {
  SetText set;
  set.atlas = &atlas;
  set.pixelSize = atlas.PixelSize();
  // Rendering every glyph first lets the atlas change only before its cells are read.
  for (const auto& line : lines) atlas.Width(line);
  const float lineHeight = atlas.LineHeight();
  const float top = box.y + (box.height - lineHeight * static_cast<float>(lines.size())) * 0.5f;
  for (size_t l = 0; l < lines.size(); ++l) {
    const std::u32string& line = lines[l];
    // Pixel positions: the pen starts so that the line is centred in the box, on whole pixels.
    float penX = std::round(box.x + (box.width - atlas.Width(line)) * 0.5f);
    const float baseline = std::round(top + lineHeight * static_cast<float>(l) + atlas.Ascender());
    for (size_t i = 0; i < line.size(); ++i) {
      const Glyph g = atlas.Get(line[i]);
      if (g.w > 0 && g.h > 0) {
        const Rect ink{penX + static_cast<float>(g.bearingX), baseline - static_cast<float>(g.bearingY),
                       static_cast<float>(g.w), static_cast<float>(g.h)};
        set.glyphs.push_back({g, ink});
        set.ink = Union(set.ink, ink);
      }
      penX += g.advance;
      if (i + 1 < line.size()) penX += atlas.Kerning(line[i], line[i + 1]);
    }
  }
  constexpr float kSlack = 1;  // a pixel of antialiasing past the edge reads as inside
  const Rect& k = set.ink;
  set.fits = k.width <= 0 || (k.x >= box.x - kSlack && k.y >= box.y - kSlack &&
                              k.x + k.width <= box.x + box.width + kSlack && k.y + k.height <= box.y + box.height + kSlack);
  return set;
}

SetText SetAtSize(FontFace& font, const std::u32string& text, Rect box, int pixels, bool wrap) {
  GlyphAtlas& atlas = font.AtlasFor(pixels);
  SetText one = SetLines(atlas, {text}, box);
  if (one.fits || !wrap) return one;
  return SetLines(atlas, BreakLines(atlas, text, box.width), box);
}

}  // namespace

SetText SetInBox(FontFace& font, std::string_view utf8, Rect box, int pixels, int smallestPixels, bool wrap) {
  const std::u32string text = DecodeUtf8(utf8);
  SetText set = SetAtSize(font, text, box, pixels, wrap);
  smallestPixels = std::min(smallestPixels, pixels);
  // Too big: guess the size from how far the ink overruns, then step down until it fits.
  int size = pixels;
  while (!set.fits && size > smallestPixels) {
    const float ratio = std::min(set.ink.width > 0 ? box.width / set.ink.width : 1.0f,
                                 set.ink.height > 0 ? box.height / set.ink.height : 1.0f);
    const int guess = static_cast<int>(std::floor(static_cast<float>(size) * std::min(ratio, 1.0f)));
    size = std::clamp(guess, smallestPixels, size - 1);
    set = SetAtSize(font, text, box, size, wrap);
  }
  return set;
}

std::unique_ptr<InterfaceFonts> InterfaceFonts::Open(std::string& error) {
  std::unique_ptr<InterfaceFonts> fonts(new InterfaceFonts());
  const auto regular = FindFontFile();
  if (regular.empty()) {
    error = "fontconfig finds no font for DejaVu Sans";
    return nullptr;
  }
  fonts->regular_ = FontFace::Open(regular, error);
  if (!fonts->regular_) return nullptr;
  std::string ignored;
  if (const auto bold = FindFontFile("DejaVu Sans:bold"); !bold.empty() && bold != regular)
    fonts->bold_ = FontFace::Open(bold, ignored);
  return fonts;
}

TextSize SizeOf(TextStyle style) {
  switch (style) {
    case TextStyle::Title: return {64, true};
    case TextStyle::Small: return {32, false};
    case TextStyle::Body: break;
  }
  return {44, false};
}

SetText SetInterfaceText(InterfaceFonts& fonts, std::string_view utf8, Rect box, float scale, TextStyle style, bool wrap) {
  // Text kept off the rect's sides, so that a caption never runs edge to edge of its button.
  const float margin = std::min(kTextMarginUnits * scale, box.width * 0.1f);
  box.x += margin;
  box.width -= 2 * margin;
  const TextSize size = SizeOf(style);
  const float units = size.heightUnits * fonts.TextScale();
  const int pixels = std::max(1, static_cast<int>(std::lround(units * scale)));
  return SetInBox(fonts.Face(size.bold), utf8, box, pixels, std::max(1, static_cast<int>(std::lround(units * scale * 0.5f))),
                  wrap);
}

}  // namespace muatan
