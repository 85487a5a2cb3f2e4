#pragma once
// Draws the interface over the world: every widget of LayoutInterface in its order, in the
// drawable's pixels. Buttons show hover and press and look dimmed when not interactable;
// bars fill; text comes from the glyph atlas.

#include <epoxy/gl.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frontend/interface_layout.h"
#include "frontend/gl_util.h"
#include "frontend/text.h"
#include "base/result.h"
#include "base/worker_pool.h"

namespace muatan {

class ColourPickerView;


// The look of a plain button, which the widgets' own buttons share.
inline constexpr Colour kButton{0.13f, 0.36f, 0.62f, 0.94f};
inline constexpr Colour kButtonHover{0.20f, 0.46f, 0.76f, 0.96f};
inline constexpr Colour kButtonHeld{0.09f, 0.25f, 0.45f, 0.96f};
inline constexpr Colour kButtonOff{0.34f, 0.36f, 0.40f, 0.70f};

// The ad's parts as the player sees them: its panel, its three lines and its close box.
// Its words are in `language`, the one the game told the network.
std::vector<ShownWidget> AdWidgets(int width, int height, const std::string& language);

class InterfaceRenderer {
 public:
  // `workers`: where StartPreparing's work runs; none: Prepare does it all.
  InterfaceRenderer(Log& log, std::filesystem::path assetRoot, WorkerPool* workers = nullptr);
  InterfaceRenderer(const InterfaceRenderer&) = delete;
  InterfaceRenderer& operator=(const InterfaceRenderer&) = delete;
  ~InterfaceRenderer();
  // Compiles the shader and opens the fonts with `openFonts` (which may hand over faces read on
  // another thread); false with `error` set.
  using FontOpener = std::function<std::unique_ptr<InterfaceFonts>(std::string& error)>;
  bool Init(std::string& error, const FontOpener& openFonts = InterfaceFonts::Open);
  // The interstitial ad over everything: its panel and its close button (lit under the pointer).
  void DrawAd(int width, int height, const PointerState& pointer, const std::string& language);
  // What Draw of the same items will need, made ready in two steps. StartPreparing, before the
  // world is drawn, reads the new pictures and sets the labels' text (every glyph it needs drawn
  // into the atlases) on another thread, from a copy of what the items show; nothing may use
  // the fonts until Prepare. Prepare, while the GPU still draws the world, takes that work (or
  // does it here when none was started) and uploads the pictures and the atlases, once, so that
  // no atlas changes under the frame's own draws (a software driver waits for those first).
  void StartPreparing(const std::vector<InterfaceItem>& items, int width, int height);
  void Prepare(const std::vector<InterfaceItem>& items, int width, int height,
               const std::map<std::string, GLuint>& cameraTextures = {});
  // `cameraTextures`: what cameras drew this frame, by name; an image whose sprite names one
  // shows it. `pickers`: the colour pickers' view (their hues); none draws no pickers.
  void Draw(const std::vector<InterfaceItem>& items, int width, int height, const PointerState& pointer,
            const std::map<std::string, GLuint>& cameraTextures = {}, ColourPickerView* pickers = nullptr);

  // What the widgets' views draw with. Between Begin and End, quads gather in a batch that Flush
  // draws in one of the shader's modes; Text draws at once.
  enum Mode { kFlat = 0, kGlyphs = 1, kPicture = 2, kPickerSquare = 3, kGreyPicture = 4 };
  void Begin(int width, int height);
  void End();
  void Quad(Rect r, Colour c, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1);
  // Turns the last quad queued about `centre`, anticlockwise on screen.
  void TurnLastQuad(Vec2 centre, float degrees);
  // A quad whose colour runs from `top` to `bottom`.
  void Gradient(Rect r, Colour top, Colour bottom);
  // The edges of `r`, `thickness` pixels wide, inside it.
  void Outline(Rect r, float thickness, Colour c);
  void Flush(int mode, GLuint texture = 0);
  // Set in `box` by SetInterfaceText (centred, smaller where it would overrun, broken into lines
  // when `wrap`); `scale`: drawable pixels per reference-canvas unit.
  void Text(const std::string& utf8, Rect box, Colour c, float scale, TextStyle style = TextStyle::Body, bool wrap = false);
  // The faces the text is set in, for measuring it as it is drawn.
  InterfaceFonts& Fonts() { return *fonts_; }

 private:
  struct Vertex {
    float x, y, u, v, r, g, b, a;
  };
  GLuint SpriteTexture(const std::string& name);
  // The atlas's texture, its newly drawn rows uploaded first.
  GLuint AtlasTexture(GlyphAtlas& atlas);
  void DrawSet(const SetText& set, Colour c);
  // Prepare's labels, for the Draw that follows it.
  struct PreparedText {
    std::string utf8;
    Rect box;
    SetText set;
  };
  // What the items show, copied for the other thread.
  struct LabelCopy {
    const SceneNode* node;
    std::string utf8;
    Rect box;
    TextStyle style;
    bool wrap;
  };
  struct Readied {
    std::map<const SceneNode*, PreparedText> texts;
    std::map<std::string, std::optional<Result<MipChain>>> pictures;
  };
  // The copies' text set in `fonts` and the named pictures read from `textures`.
  static Readied Ready(InterfaceFonts& fonts, float scale, const std::vector<LabelCopy>& labels,
                       const std::vector<std::string>& sprites, const std::filesystem::path& textures);
  std::vector<LabelCopy> CopyLabels(const std::vector<InterfaceItem>& items) const;
  // The shown pictures' names not yet known; `cameraTextures` (when given) are not files.
  std::vector<std::string> NewSprites(const std::vector<InterfaceItem>& items,
                                      const std::map<std::string, GLuint>* cameraTextures) const;

  Log& log_;
  std::filesystem::path assetRoot_;
  GLuint program_ = 0, vao_ = 0, vbo_ = 0;
  std::unique_ptr<InterfaceFonts> fonts_;
  std::map<const GlyphAtlas*, GLuint> atlasTextures_;
  std::map<std::string, GLuint> sprites_;  // 0: no picture of that name
  std::vector<Vertex> batch_;
  std::map<const SceneNode*, PreparedText> prepared_;
  // Pictures read ahead, by sprite name, for SpriteTexture: the pixels or why not; none when
  // there is no such file.
  std::map<std::string, std::optional<Result<MipChain>>> readPictures_;
  WorkerPool* workers_;
  // Prepare waiting for it runs it itself when no worker has begun it yet.
  WorkerPool::Job<std::shared_ptr<Readied>> readying_;
};

}  // namespace muatan
