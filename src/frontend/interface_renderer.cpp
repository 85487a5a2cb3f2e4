#include "frontend/interface_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "base/log.h"
#include "frontend/ad_overlay.h"
#include "frontend/colour_picker_view.h"
#include "frontend/gl_util.h"
#include "media/image.h"

namespace muatan {

namespace {

constexpr Colour kBarTrack{0, 0, 0, 0.45f};
// The focus ring: bright on the blue buttons and on the pictures alike, straddling the edge.
constexpr Colour kFocusRing{1.0f, 0.84f, 0.16f, 1};
constexpr float kFocusRingUnits = 8;  // reference-canvas units, half of them outside the button
// A button with a picture of its own keeps the picture's colours; its state only shades them.
constexpr Colour kPictureHover{1.15f, 1.15f, 1.15f, 1};
// Being held wins over hovering, so a pressed picture darkens even though the pointer is over it.
constexpr Colour kPictureHeld{0.72f, 0.72f, 0.72f, 1};
constexpr Colour kPictureOff{0.62f, 0.62f, 0.62f, 0.75f};

Colour Times(Colour a, Colour b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
// A sprite's picture file read into its levels, or why it cannot be; none when there is no such file.
std::optional<Result<MipChain>> ReadSprite(const std::filesystem::path& textures, const std::string& name) {
  const auto file = textures / (name + ".png");
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return std::nullopt;
  Result<ImageTexture> picture = LoadPngFile(file);
  if (!picture) return Result<MipChain>::Fail(picture.Error());
  return PictureMipChain(*picture);
}
bool SameRect(Rect a, Rect b) { return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height; }

}  // namespace

InterfaceRenderer::InterfaceRenderer(Log& log, std::filesystem::path assetRoot, WorkerPool* workers)
    : log_(log), assetRoot_(std::move(assetRoot)), workers_(workers) {}

InterfaceRenderer::~InterfaceRenderer() {
  if (readying_) readying_.Get();  // it reads the fonts
  for (auto& [atlas, t] : atlasTextures_) glDeleteTextures(1, &t);
  for (auto& [name, t] : sprites_)
    if (t) glDeleteTextures(1, &t);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (program_) glDeleteProgram(program_);
}

bool InterfaceRenderer::Init(std::string& error, const FontOpener& openFonts) {
  program_ = LoadProgram(assetRoot_ / "shaders" / "interface.vert", assetRoot_ / "shaders" / "interface.frag", error);
  if (!program_) return false;
  fonts_ = openFonts(error);
  if (!fonts_) return false;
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

// The corners run clockwise from the top left (a, b, d, e) and are split into the triangles a-b-d
// and a-d-e. Each quad thus adds exactly six vertices, which TurnLastQuad counts on.
void InterfaceRenderer::Quad(Rect r, Colour c, float u0, float v0, float u1, float v1) {
  const float right = r.x + r.width, bottom = r.y + r.height;
  const Vertex a{r.x, r.y, u0, v0, c.r, c.g, c.b, c.a}, b{right, r.y, u1, v0, c.r, c.g, c.b, c.a},
      d{right, bottom, u1, v1, c.r, c.g, c.b, c.a}, e{r.x, bottom, u0, v1, c.r, c.g, c.b, c.a};
  batch_.insert(batch_.end(), {a, b, d, a, d, e});
}

// The upper two corners take one colour and the lower two the other, and rasterising blends
// between them. The vertex order is that of Quad, so TurnLastQuad works on this too.
void InterfaceRenderer::Gradient(Rect r, Colour top, Colour bottom) {
  const float right = r.x + r.width, low = r.y + r.height;
  const Vertex a{r.x, r.y, 0, 0, top.r, top.g, top.b, top.a}, b{right, r.y, 1, 0, top.r, top.g, top.b, top.a},
      d{right, low, 1, 1, bottom.r, bottom.g, bottom.b, bottom.a}, e{r.x, low, 0, 1, bottom.r, bottom.g, bottom.b, bottom.a};
  batch_.insert(batch_.end(), {a, b, d, a, d, e});
}

// The side strips leave out the corners, which the top and bottom strips already cover;
// overlapping them would blend a translucent colour twice there. For a box 50 high and a thickness
// of 4, the sides are 42 high.
void InterfaceRenderer::Outline(Rect r, float thickness, Colour c) {
  Quad({r.x, r.y, r.width, thickness}, c);
  Quad({r.x, r.y + r.height - thickness, r.width, thickness}, c);
  Quad({r.x, r.y + thickness, thickness, r.height - 2 * thickness}, c);
  Quad({r.x + r.width - thickness, r.y + thickness, thickness, r.height - 2 * thickness}, c);
}

// Rewrites the last six vertices in place, so it must follow its Quad before any Flush empties the
// batch.
void InterfaceRenderer::TurnLastQuad(Vec2 centre, float degrees) {
  if (degrees == 0 || batch_.size() < 6) return;
  const float c = std::cos(degrees * kDegToRad), s = std::sin(degrees * kDegToRad);
  // Window pixels grow downward, so anticlockwise on screen turns +x toward -y.
  for (auto v = batch_.end() - 6; v != batch_.end(); ++v) {
    // At 90 degrees c is 0 and s is 1, so a corner at dx = 10, dy = 0 moves to 10 pixels above the
    // centre.
    const float dx = v->x - centre.x, dy = v->y - centre.y;
    v->x = centre.x + dx * c + dy * s;
    v->y = centre.y - dx * s + dy * c;
  }
}

// Mode and texture apply to everything queued so far. The uniform is set on the current program,
// so this belongs between Begin and End. An empty batch draws nothing and leaves the GL state as
// it was.
void InterfaceRenderer::Flush(int mode, GLuint texture) {
  if (batch_.empty()) return;
  glUniform1i(glGetUniformLocation(program_, "u_mode"), mode);
  glBindTexture(GL_TEXTURE_2D, texture);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // Replaces the contents of the same buffer object, so the attribute pointers recorded in Init
  // stay valid.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch_.size() * sizeof(Vertex)), batch_.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(batch_.size()));
  batch_.clear();
}

GLuint InterfaceRenderer::SpriteTexture(const std::string& name) {
  if (name.empty()) return 0;
  auto [it, added] = sprites_.try_emplace(name, 0);
  if (added) {
    // Read already by StartPreparing's thread, or now.
    std::optional<Result<MipChain>> picture;
    if (auto read = readPictures_.find(name); read != readPictures_.end()) {
      picture = std::move(read->second);
      readPictures_.erase(read);
    } else {
      picture = ReadSprite(assetRoot_ / "textures", name);
    }
    if (picture && *picture) {
      it->second = UploadTexture(**picture);
      // Stretched over a widget, a picture's edge must not sample the opposite edge.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else if (picture) {
      log_.Warning("the sprite " + name + " cannot be shown: " + picture->Error());
    }
  }
  return it->second;
}

GLuint InterfaceRenderer::AtlasTexture(GlyphAtlas& atlas) {
  GLuint& texture = atlasTextures_[&atlas];
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (!texture) {
    // Only the rows the atlas has drawn into are ever filled and read: the rest may stay unset.
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, GlyphAtlas::kSize, GlyphAtlas::kSize, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
  }
  if (atlas.Dirty()) {
    const GlyphAtlas::Rows rows = atlas.DirtyRows();
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, rows.first, GlyphAtlas::kSize, rows.last - rows.first, GL_RED, GL_UNSIGNED_BYTE,
                    atlas.Coverage().data() + static_cast<size_t>(rows.first) * GlyphAtlas::kSize);
    atlas.MarkUploaded();
  }
  return texture;
}

void InterfaceRenderer::DrawSet(const SetText& set, Colour c) {
  if (!set.atlas) return;
  const GLuint texture = AtlasTexture(*set.atlas);
  constexpr float kInv = 1.0f / static_cast<float>(GlyphAtlas::kSize);
  for (const PlacedGlyph& p : set.glyphs) {
    const Glyph& g = p.glyph;
    Quad(p.ink, c, static_cast<float>(g.x) * kInv, static_cast<float>(g.y) * kInv, static_cast<float>(g.x + g.w) * kInv,
         static_cast<float>(g.y + g.h) * kInv);
  }
  Flush(kGlyphs, texture);
}

void InterfaceRenderer::Text(const std::string& utf8, Rect box, Colour c, float scale, TextStyle style, bool wrap) {
  if (utf8.empty()) return;
  DrawSet(SetInterfaceText(*fonts_, utf8, box, scale, style, wrap), c);
}

InterfaceRenderer::Readied InterfaceRenderer::Ready(InterfaceFonts& fonts, float scale, const std::vector<LabelCopy>& labels,
                                                    const std::vector<std::string>& sprites,
                                                    const std::filesystem::path& textures) {
  Readied r;
  for (const std::string& name : sprites) r.pictures[name] = ReadSprite(textures, name);
  // In Draw's order, so the atlases fill as they would while drawing.
  for (const LabelCopy& l : labels)
    r.texts[l.node] = {l.utf8, l.box, SetInterfaceText(fonts, l.utf8, l.box, scale, l.style, l.wrap)};
  return r;
}

std::vector<InterfaceRenderer::LabelCopy> InterfaceRenderer::CopyLabels(const std::vector<InterfaceItem>& items) const {
  std::vector<LabelCopy> labels;
  for (const InterfaceItem& item : items)
    if (const TextLabel* label = item.node->Get<TextLabel>(); label && !label->text.empty())
      labels.push_back({item.node, label->text, item.rect, label->style, label->wrap});
  return labels;
}

std::vector<std::string> InterfaceRenderer::NewSprites(const std::vector<InterfaceItem>& items,
                                                       const std::map<std::string, GLuint>* cameraTextures) const {
  std::vector<std::string> names;
  for (const InterfaceItem& item : items) {
    const FillImage* image = item.node->Get<FillImage>();
    if (!image || !image->shown || image->sprite.name.empty() || sprites_.contains(image->sprite.name) ||
        readPictures_.contains(image->sprite.name))
      continue;
    // Draw shows a camera's picture in an image (not a button) whose sprite names the camera's texture.
    if (cameraTextures && !item.node->Get<UiButton>() && cameraTextures->contains(image->sprite.name)) continue;
    if (std::find(names.begin(), names.end(), image->sprite.name) == names.end()) names.push_back(image->sprite.name);
  }
  return names;
}

void InterfaceRenderer::StartPreparing(const std::vector<InterfaceItem>& items, int width, int height) {
  if (readying_) readying_.Get();  // a start that no Prepare took
  readying_ = {};
  if (!workers_) return;
  // Ahead of queued loading work: the frame waits for it.
  readying_ = workers_->Start(
      [&fonts = *fonts_, scale = CanvasScale(width, height), labels = CopyLabels(items), sprites = NewSprites(items, nullptr),
       dir = assetRoot_ / "textures"] { return std::make_shared<Readied>(Ready(fonts, scale, labels, sprites, dir)); },
      true);
}

void InterfaceRenderer::Prepare(const std::vector<InterfaceItem>& items, int width, int height,
                                const std::map<std::string, GLuint>& cameraTextures) {
  Readied r = readying_ ? std::move(*readying_.Get())
                        : Ready(*fonts_, CanvasScale(width, height), CopyLabels(items), NewSprites(items, &cameraTextures),
                                assetRoot_ / "textures");
  readying_ = {};
  prepared_ = std::move(r.texts);
  for (auto& [name, picture] : r.pictures) readPictures_.insert_or_assign(name, std::move(picture));
  for (const InterfaceItem& item : items) {
    const SceneNode& node = *item.node;
    if (const FillImage* image = node.Get<FillImage>(); image && image->shown &&
                                                        (node.Get<UiButton>() || !cameraTextures.contains(image->sprite.name)))
      SpriteTexture(image->sprite.name);
  }
  // Read for a camera's image, which shows the camera's picture instead.
  readPictures_.clear();
  for (const auto& [node, text] : prepared_)
    if (text.set.atlas) AtlasTexture(*text.set.atlas);
}

void InterfaceRenderer::Draw(const std::vector<InterfaceItem>& items, int width, int height, const PointerState& pointer,
                             const std::map<std::string, GLuint>& cameraTextures, ColourPickerView* pickers) {
  const float scale = CanvasScale(width, height);
  Begin(width, height);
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
      const bool held = (pointer.held == button && over) || item.held;
      const GLuint picture = image && image->shown ? SpriteTexture(image->sprite.name) : 0;
      if (picture) {
        const Colour state = dimmed ? kPictureOff : held ? kPictureHeld : over ? kPictureHover : Colour::White();
        Quad(box, Times(image->colour, state), 0, 1, 1, 0);
        Flush(dimmed ? kGreyPicture : kPicture, picture);
      } else {
        Colour c = dimmed ? kButtonOff : held ? kButtonHeld : over ? kButtonHover : kButton;
        if (image && image->shown) c = Times(c, image->colour);
        Quad(box, c);
        Flush(kFlat, 0);
      }
    } else if (image && image->shown) {
      const float fill = std::clamp(image->fill, 0.0f, 1.0f);
      // Pictures and camera views both hold GL's rows, bottom first: v = 1 is the top.
      const auto drawn = cameraTextures.find(image->sprite.name);
      const GLuint sprite = drawn != cameraTextures.end() ? drawn->second : SpriteTexture(image->sprite.name);
      // The dark track shows what is still to fill; a full picture needs none behind it.
      if (!sprite || fill < 1) {
        Quad(box, kBarTrack);
        TurnLastQuad(Centre(box), image->rotationDeg);
        Flush(kFlat, 0);
      }
      Rect filled = box;
      filled.width *= fill;
      if (filled.width > 0) {
        Colour c = image->colour;
        if (!sprite) c = Times(c, Colour{0.98f, 0.76f, 0.18f, 1});  // a bar without a picture is amber
        if (item.held) c = Times(c, kPictureHeld);  // a pedal or a horn held down darkens as a pressed button
        Quad(filled, c, 0, 1, fill, 0);
        TurnLastQuad(Centre(box), image->rotationDeg);
        Flush(sprite ? kPicture : kFlat, sprite);
      }
    }
    if (ColourPickerWidget* picker = node.GetScript<ColourPickerWidget>(); picker && pickers)
      DrawColourPicker(*this, box, pickers->Shown(*picker), picker->color);
    if (label) {
      Colour c = label->colour;
      if (dimmed) c.a *= 0.5f;
      const auto ready = prepared_.find(&node);
      if (ready != prepared_.end() && ready->second.utf8 == label->text && SameRect(ready->second.box, box))
        DrawSet(ready->second.set, c);
      else
        Text(label->text, box, c, scale, label->style, label->wrap);
    }
  }
  // Over everything, so that no label or icon of the button hides it.
  for (const InterfaceItem& item : items) {
    if (!pointer.focused || item.node->Get<UiButton>() != pointer.focused) continue;
    const float ring = std::max(2.0f, std::round(kFocusRingUnits * scale));
    const Rect r = item.rect;
    Outline({r.x - ring / 2, r.y - ring / 2, r.width + ring, r.height + ring}, ring, kFocusRing);
    Flush(kFlat, 0);
  }
  End();
  prepared_.clear();
}

// With the depth test off, drawing order alone decides what lies on top. Flush depends on the
// program and vertex array bound here.
void InterfaceRenderer::Begin(int width, int height) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_);
  glUniform2f(glGetUniformLocation(program_, "u_windowSize"), static_cast<float>(width), static_cast<float>(height));
  glUniform1i(glGetUniformLocation(program_, "u_texture"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_);
}

// Undoes only the vertex array and blending. Depth testing and culling stay off and the program
// stays current, so later drawing must set what it needs.
void InterfaceRenderer::End() {
  glBindVertexArray(0);
  glDisable(GL_BLEND);
}

std::vector<ShownWidget> AdWidgets(int width, int height, const std::string& language) {
  const float scale = CanvasScale(width, height);
  const Rect panel = AdPanel(width, height);
  const float band = panel.height * 0.28f, line = panel.height * 0.16f;
  auto label = [&](std::string name, std::string text, Rect r, TextStyle style) {
    return ShownWidget{"advert/" + std::move(name), "label", r, false, true, "", std::move(text), scale, false, style};
  };
  const AdWords words = AdWordsFor(language);
  return {
      {"advert/Panel", "image", panel, false, true, "", "", 0, false},
      label("Title", words.heading, {panel.x, panel.y + line * 0.4f, panel.width, line}, TextStyle::Title),
      label("Line", words.line, {panel.x, panel.y + line * 1.8f, panel.width, line}, TextStyle::Body),
      label("Network", words.network, {panel.x, panel.y + panel.height - band, panel.width, band}, TextStyle::Small),
      {"advert/Close", "button label", AdCloseButton(width, height), true, true, "", "X", scale, false},
  };
}

void InterfaceRenderer::DrawAd(int width, int height, const PointerState& pointer, const std::string& language) {
  Begin(width, height);
  // Our own advert for the game itself: a dark screen, a panel with a truck's colours, a close box.
  Quad({0, 0, static_cast<float>(width), static_cast<float>(height)}, Colour{0.04f, 0.05f, 0.08f, 0.97f});
  const Rect panel = AdPanel(width, height);
  Quad(panel, Colour{0.93f, 0.55f, 0.13f, 1});
  const float band = panel.height * 0.28f;
  Quad({panel.x, panel.y + panel.height - band, panel.width, band}, Colour{0.12f, 0.30f, 0.16f, 1});
  const Rect close = AdCloseButton(width, height);
  const bool over = pointer.inside && Contains(close, pointer.pixel);
  Quad(close, over ? Colour{0.85f, 0.85f, 0.88f, 1} : Colour{0.60f, 0.62f, 0.66f, 1});
  Flush(kFlat, 0);
  // The dark text on the orange, the white on the green band, the close box's dark cross.
  const Colour dark{0.10f, 0.10f, 0.12f, 1}, cross{0.08f, 0.08f, 0.10f, 1};
  for (const ShownWidget& w : AdWidgets(width, height, language)) {
    if (w.text.empty()) continue;
    const Colour c = w.pressable ? cross : w.path == "advert/Network" ? Colour::White() : dark;
    Text(w.text, w.rect, c, w.textScale, w.style);
  }
  End();
}

}  // namespace muatan
