#include "frontend/interface_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "base/log.h"
#include "frontend/ad_overlay.h"
#include "frontend/gl_util.h"
#include "frontend/picture.h"

namespace muatan {

namespace {

constexpr float kTextHeight = 44;  // reference-canvas units
constexpr Colour kButton{0.13f, 0.36f, 0.62f, 0.94f};
constexpr Colour kButtonHover{0.20f, 0.46f, 0.76f, 0.96f};
constexpr Colour kButtonHeld{0.09f, 0.25f, 0.45f, 0.96f};
constexpr Colour kButtonOff{0.34f, 0.36f, 0.40f, 0.70f};
constexpr Colour kBarTrack{0, 0, 0, 0.45f};

Colour Times(Colour a, Colour b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

InterfaceRenderer::InterfaceRenderer(Log& log, std::filesystem::path assetRoot)
    : log_(log), assetRoot_(std::move(assetRoot)) {}

InterfaceRenderer::~InterfaceRenderer() {
  for (auto& [size, t] : atlasTextures_) glDeleteTextures(1, &t);
  for (auto& [name, t] : sprites_)
    if (t) glDeleteTextures(1, &t);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (program_) glDeleteProgram(program_);
}

bool InterfaceRenderer::Init(std::string& error) {
  program_ = LoadProgram(assetRoot_ / "shaders" / "interface.vert", assetRoot_ / "shaders" / "interface.frag", error);
  if (!program_) return false;
  const auto fontFile = FindFontFile();
  if (fontFile.empty()) {
    error = "fontconfig finds no font for DejaVu Sans";
    return false;
  }
  font_ = FontFace::Open(fontFile, error);
  if (!font_) return false;
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, r)));
  glBindVertexArray(0);
  return true;
}

void InterfaceRenderer::Quad(Rect r, Colour c, float u0, float v0, float u1, float v1) {
  const float right = r.x + r.width, bottom = r.y + r.height;
  const Vertex a{r.x, r.y, u0, v0, c.r, c.g, c.b, c.a}, b{right, r.y, u1, v0, c.r, c.g, c.b, c.a},
      d{right, bottom, u1, v1, c.r, c.g, c.b, c.a}, e{r.x, bottom, u0, v1, c.r, c.g, c.b, c.a};
  batch_.insert(batch_.end(), {a, b, d, a, d, e});
}

void InterfaceRenderer::TurnLastQuad(Vec2 centre, float degrees) {
  if (degrees == 0 || batch_.size() < 6) return;
  const float c = std::cos(degrees * kDegToRad), s = std::sin(degrees * kDegToRad);
  // Window pixels grow downward, so anticlockwise on screen turns +x toward -y.
  for (auto v = batch_.end() - 6; v != batch_.end(); ++v) {
    const float dx = v->x - centre.x, dy = v->y - centre.y;
    v->x = centre.x + dx * c + dy * s;
    v->y = centre.y - dx * s + dy * c;
  }
}

void InterfaceRenderer::Flush(int mode, GLuint texture) {
  if (batch_.empty()) return;
  glUniform1i(glGetUniformLocation(program_, "u_mode"), mode);
  glBindTexture(GL_TEXTURE_2D, texture);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch_.size() * sizeof(Vertex)), batch_.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(batch_.size()));
  batch_.clear();
}

GLuint InterfaceRenderer::SpriteTexture(const std::string& name) {
  if (name.empty()) return 0;
  auto [it, added] = sprites_.try_emplace(name, 0);
  if (added) {
    const auto file = assetRoot_ / "textures" / (name + ".png");
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
      std::string error;
      if (auto picture = ReadPicture(file, error)) it->second = UploadTexture(*picture);
      else log_.Warning("the sprite " + name + " cannot be shown: " + error);
    }
  }
  return it->second;
}

void InterfaceRenderer::Text(const std::string& utf8, Rect box, Colour c, float scale) {
  if (utf8.empty()) return;
  GlyphAtlas& atlas = font_->AtlasFor(std::max(1, static_cast<int>(std::lround(kTextHeight * scale))));
  const std::u32string text = DecodeUtf8(utf8);
  // Rendering every glyph first lets the atlas change only before it is uploaded.
  const float width = atlas.Width(text);
  GLuint& texture = atlasTextures_[atlas.PixelSize()];
  if (!texture) {
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  if (atlas.Dirty()) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, GlyphAtlas::kSize, GlyphAtlas::kSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                 atlas.Coverage().data());
    atlas.MarkUploaded();
  }
  // Pixel positions: the pen starts so that the line is centred in the box, on whole pixels.
  float penX = std::round(box.x + (box.width - width) * 0.5f);
  const float baseline = std::round(box.y + (box.height - atlas.LineHeight()) * 0.5f + atlas.Ascender());
  constexpr float kInv = 1.0f / static_cast<float>(GlyphAtlas::kSize);
  for (char32_t ch : text) {
    const Glyph g = atlas.Get(ch);
    if (g.w > 0 && g.h > 0)
      Quad(Rect{penX + static_cast<float>(g.bearingX), baseline - static_cast<float>(g.bearingY), static_cast<float>(g.w),
                static_cast<float>(g.h)},
           c, static_cast<float>(g.x) * kInv, static_cast<float>(g.y) * kInv, static_cast<float>(g.x + g.w) * kInv,
           static_cast<float>(g.y + g.h) * kInv);
    penX += g.advance;
  }
  Flush(1, texture);
}

void InterfaceRenderer::Draw(const std::vector<InterfaceItem>& items, int width, int height, const PointerState& pointer,
                             const std::map<std::string, GLuint>& cameraTextures) {
  const float scale = CanvasScale(width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_);
  glUniform2f(glGetUniformLocation(program_, "u_windowSize"), static_cast<float>(width), static_cast<float>(height));
  glUniform1i(glGetUniformLocation(program_, "u_texture"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_);
  for (const InterfaceItem& item : items) {
    const SceneNode& node = *item.node;
    const Rect& box = item.rect;
    const UiButton* button = node.Get<UiButton>();
    const FillImage* image = node.Get<FillImage>();
    const TextLabel* label = node.Get<TextLabel>();
    bool dimmed = false;
    if (button) {
      dimmed = !button->interactable;
      const bool over = pointer.inside && Contains(box, pointer.pixel);
      Colour c = dimmed ? kButtonOff : pointer.held == button && over ? kButtonHeld : over ? kButtonHover : kButton;
      if (image && image->shown) c = Times(c, image->colour);
      Quad(box, c);
      Flush(0, 0);
    } else if (image && image->shown) {
      const float fill = std::clamp(image->fill, 0.0f, 1.0f);
      Quad(box, kBarTrack);
      TurnLastQuad(Centre(box), image->rotationDeg);
      Flush(0, 0);
      // A camera's picture has GL's rows, bottom first: it is drawn the right way up.
      const auto drawn = cameraTextures.find(image->sprite.name);
      const bool fromCamera = drawn != cameraTextures.end();
      const GLuint sprite = fromCamera ? drawn->second : SpriteTexture(image->sprite.name);
      Rect filled = box;
      filled.width *= fill;
      if (filled.width > 0) {
        Colour c = image->colour;
        if (!sprite) c = Times(c, Colour{0.98f, 0.76f, 0.18f, 1});  // a bar without a picture is amber
        Quad(filled, c, 0, fromCamera ? 1 : 0, fill, fromCamera ? 0 : 1);
        TurnLastQuad(Centre(box), image->rotationDeg);
        Flush(sprite ? 2 : 0, sprite);
      }
    }
    if (label) {
      Colour c = label->colour;
      if (dimmed) c.a *= 0.5f;
      Text(label->text, box, c, scale);
    }
  }
  glBindVertexArray(0);
  glDisable(GL_BLEND);
}

void InterfaceRenderer::DrawAd(int width, int height, const PointerState& pointer) {
  const float scale = CanvasScale(width, height);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_);
  glUniform2f(glGetUniformLocation(program_, "u_windowSize"), static_cast<float>(width), static_cast<float>(height));
  glUniform1i(glGetUniformLocation(program_, "u_texture"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_);
  // Our own advert for the game itself: a dark screen, a panel with a truck's colours, a close box.
  Quad({0, 0, static_cast<float>(width), static_cast<float>(height)}, Colour{0.04f, 0.05f, 0.08f, 0.97f});
  const Rect panel = AdPanel(width, height);
  Quad(panel, Colour{0.93f, 0.55f, 0.13f, 1});
  const float band = panel.height * 0.28f;
  Quad({panel.x, panel.y + panel.height - band, panel.width, band}, Colour{0.12f, 0.30f, 0.16f, 1});
  const Rect close = AdCloseButton(width, height);
  const bool over = pointer.inside && Contains(close, pointer.pixel);
  Quad(close, over ? Colour{0.85f, 0.85f, 0.88f, 1} : Colour{0.60f, 0.62f, 0.66f, 1});
  Flush(0, 0);
  const float line = panel.height * 0.16f;
  Text("IKLAN", {panel.x, panel.y + line * 0.4f, panel.width, line}, Colour{0.10f, 0.10f, 0.12f, 1}, scale);
  Text("Muatan: kayu dan apel, truk dan cat", {panel.x, panel.y + line * 1.8f, panel.width, line},
       Colour{0.10f, 0.10f, 0.12f, 1}, scale);
  Text("jaringan iklan lokal", {panel.x, panel.y + panel.height - band, panel.width, band}, Colour::White(), scale);
  Text("X", close, Colour{0.08f, 0.08f, 0.10f, 1}, scale);
  glBindVertexArray(0);
  glDisable(GL_BLEND);
}

}  // namespace muatan
