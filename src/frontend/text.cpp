/*
 * Turns UTF-8 into code points, finds a font file and renders its glyphs into bitmaps packed for
 * use as a texture. A FontFace hands out one GlyphAtlas per pixel size, and all of them share a
 * single FreeType face. Because that face holds only one current size, the size is set again
 * before each glyph is rendered. Asking an atlas for a glyph or a width may change its bitmap, so
 * uploads belong after such calls.
 */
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

// The reference holds until a later call finds the atlas full and clears the map.
const Glyph& GlyphAtlas::Get(char32_t c) {
  if (auto it = glyphs_.find(c); it != glyphs_.end()) return it->second;
  FT_Face f = face_->face;
  FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(pixelSize_));
  Glyph g;
  FT_UInt index = FT_Get_Char_Index(f, c);
  // Index 0 means the font lacks the character; the replacement character stands in, if the font
  // has it.
  if (index == 0 && c != 0xFFFD) index = FT_Get_Char_Index(f, 0xFFFD);
  // A glyph that fails to load is stored empty with no advance, and is not tried again while it
  // stays in the map.
  if (FT_Load_Glyph(f, index, FT_LOAD_RENDER) == 0) {
    const FT_Bitmap& bm = f->glyph->bitmap;
    g.w = static_cast<int>(bm.width);
    g.h = static_cast<int>(bm.rows);
    g.bearingX = f->glyph->bitmap_left;
    g.bearingY = f->glyph->bitmap_top;
    g.advance = static_cast<float>(f->glyph->advance.x) / 64.0f;
    // Starts a new shelf when the row is full: at x = 1000 a glyph 30 wide does not fit in 1024,
    // so a shelf at y = 1 with height 40 is followed by one at 42.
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
    // Joins the band still waiting for upload, so that no earlier change is lost.
    dirty_ = Dirty() ? Rows{std::min(dirty_.first, first), std::max(dirty_.last, last)} : Rows{first, last};
  }
  return glyphs_[c] = g;
}

// Renders any glyph not yet in the atlas, which Text uses to fill it before uploading.
float GlyphAtlas::Width(std::u32string_view text) {
  float w = 0;
  for (char32_t c : text) w += Get(c).advance;
  return w;
}

}  // namespace muatan
