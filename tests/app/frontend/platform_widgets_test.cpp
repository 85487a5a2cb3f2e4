// The platform's widgets in the window: the paint panel's colour picker follows a drag on its
// square and its bar (mouse and finger) and the truck shows the colour live; the gallery chooser
// shows the gallery folder's pictures as thumbnails decoded off the main thread, a broken tile for
// a picture that does not decode, a progress bar while a gallery larger than one batch comes in,
// and answers the livery panel's pick with the chosen file or with nothing.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <functional>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/game.h"
#include "frontend/colour_picker_view.h"
#include "frontend/frontend.h"
#include "frontend/gallery_view.h"
#include "media/image.h"
#include "frontend/window_events.h"
#include "offscreen_menu.h"
#include "reference_picture.h"

namespace muatan {
namespace {

constexpr int kWidth = 960, kHeight = 540;

Vec2 At(const Rect& r, float u, float v) { return {r.x + u * r.width, r.y + v * r.height}; }

std::array<int, 4> PixelOf(const ImageTexture& p, Vec2 at) {
  const size_t i = (static_cast<size_t>(at.y) * static_cast<size_t>(p.width) + static_cast<size_t>(at.x)) * 4;
  return {p.rgba[i], p.rgba[i + 1], p.rgba[i + 2], p.rgba[i + 3]};
}

// A game drawn off screen, with a data directory and a gallery folder of its own.
class WidgetsTest : public ::testing::Test {
 protected:
  static std::filesystem::path FreshFolder(const std::string& what) {
    static int made = 0;
    auto dir = std::filesystem::temp_directory_path() /
               ("muatan-widgets-" + what + "-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
  }
  void SetUp() override {
    GameOptions o = QuietGame();
    o.dataDir = data;
    o.galleryDir = gallery;
    game = std::make_unique<Game>(o);
    console = std::make_unique<Console>(game->GetEngine(), out, game->ConsoleCommands());
    ASSERT_TRUE(OpenOnMainMenu(game->GetEngine(), kWidth, kHeight, surface, renderer));
  }
  void TearDown() override {
    renderer.reset();
    console.reset();
    game.reset();
    std::filesystem::remove_all(data);
    std::filesystem::remove_all(gallery);
  }
  void Play(const std::string& script) {
    std::istringstream in(script);
    std::ostringstream err;
    ASSERT_EQ(console->RunScript(in, err), 0) << err.str();
  }
  Rect RectOf(const std::string& path) {
    for (const InterfaceItem& i : LayoutInterface(game->GetEngine(), kWidth, kHeight))
      if (i.node->Path() == path) return i.rect;
    ADD_FAILURE() << "no widget at " << path;
    return {};
  }
  void WritePng(const std::string& name, int w, int h, uint32_t rgba) {
    const Status written = WritePngFile(gallery / name, ImageTexture::Filled(w, h, rgba));
    ASSERT_TRUE(written) << written.Error();
  }
  void WriteText(const std::string& name, const std::string& text) { std::ofstream(gallery / name) << text; }

  std::filesystem::path data = FreshFolder("data"), gallery = FreshFolder("gallery");
  std::unique_ptr<Game> game;
  std::ostringstream out;
  std::unique_ptr<Console> console;
  std::unique_ptr<GlSurface> surface;
  std::unique_ptr<FrameRenderer> renderer;
};

// ---- the colour picker

class ColourPickerTest : public WidgetsTest {
 protected:
  static constexpr const char* kPicker = "/Canvas/Garasi/PanelPaint/ColourPicker";
  void OpenPaintPanel() {
    Play(
        "frames 1\n"
        "press /Canvas/PanelMenuAwal/TombolModifikasi\n"
        "press /Canvas/Garasi/PanelModifikasi/TombolPaint\n"
        "expect active /Canvas/Garasi/PanelPaint true\n");
  }
  ColourPickerWidget& Picker() { return *console->GetEngine().FindNode(*game->GetEngine().FindScene("MenuAwal"), kPicker)->GetScript<ColourPickerWidget>(); }
  // A press on the part at (u, v) of it, a drag to (tu, tv) (which may lie past its edges) and the release.
  void Drag(const Rect& part, Vec2 from, Vec2 to) {
    ColourPickerView& view = renderer->Pickers();
    auto items = [&] { return LayoutInterface(game->GetEngine(), kWidth, kHeight); };
    ASSERT_TRUE(view.PointerDown(items(), At(part, from.x, from.y)));
    view.PointerMove(items(), At(part, to.x, to.y));
    view.PointerUp();
  }
};

void ExpectColour(Colour got, Colour want, const std::string& why) {
  EXPECT_NEAR(got.r, want.r, 0.01f) << why;
  EXPECT_NEAR(got.g, want.g, 0.01f) << why;
  EXPECT_NEAR(got.b, want.b, 0.01f) << why;
  EXPECT_NEAR(got.a, want.a, 0.01f) << why;
}

TEST_F(ColourPickerTest, ColourFollowsADragOnTheSquareAndTheBar) {
  OpenPaintPanel();
  const ColourPickerParts parts = PickerParts(RectOf(kPicker));
  enum Part { kSquare, kBar };
  struct Step {
    Part part;
    Vec2 from, to;  // shares of the part
    Colour want;
    const char* why;
  } steps[] = {
      {kSquare, {0.5f, 0.5f}, {1.2f, -0.3f}, {1, 0, 0, 1}, "past the square's top right: the full hue, red from white"},
      {kBar, {0.5f, 0.1f}, {0.5f, 1.0f / 3}, {0, 1, 0, 1}, "a third down the bar: green, saturation and value kept"},
      {kSquare, {0.1f, 0.1f}, {0, 0}, {1, 1, 1, 1}, "the square's top left: white"},
      {kSquare, {0.5f, 0.9f}, {0.5f, 1}, {0, 0, 0, 1}, "the square's bottom: black"},
      {kSquare, {0.9f, 0.5f}, {1, 0}, {0, 1, 0, 1}, "back to the top right: the hue outlived black and white"},
      {kBar, {0.5f, 0.5f}, {0.5f, 2.0f / 3}, {0, 0, 1, 1}, "two thirds down the bar: blue"},
      {kBar, {0.5f, 0.9f}, {0.5f, 1.5f}, {1, 0, 0, 1}, "past the bar's bottom: back round to red"},
      {kSquare, {0.2f, 0.2f}, {0.5f, 0.5f}, {0.5f, 0.25f, 0.25f, 1}, "the middle: half saturated, half bright"},
  };
  for (const Step& s : steps) {
    Drag(s.part == kSquare ? parts.square : parts.hueBar, s.from, s.to);
    ExpectColour(Picker().color, s.want, s.why);
  }

  // A colour the console sets is taken up with its hue and its alpha, which a drag keeps; the
  // truck shows it in the next frame.
  Play("colour 00FF0080\n");
  Drag(parts.square, {0.5f, 0.5f}, {1, 0});
  ExpectColour(Picker().color, {0, 1, 0, 0.5f}, "the console's hue and alpha");
  Play("frames 1\nexpect material GantiWarnaMobil.material[0] colour 00FF0080\n");

  // A press on the swatch is the picker's but changes nothing; one beside the picker is not its.
  const Colour before = Picker().color;
  auto items = LayoutInterface(game->GetEngine(), kWidth, kHeight);
  EXPECT_TRUE(renderer->Pickers().PointerDown(items, Centre(parts.swatch)));
  renderer->Pickers().PointerMove(items, At(parts.square, 0, 1));
  renderer->Pickers().PointerUp();
  EXPECT_EQ(Picker().color, before) << "a drag from the swatch";
  EXPECT_FALSE(renderer->Pickers().PointerDown(items, {2, 2}));
}

TEST_F(ColourPickerTest, FingerAndMouseDragThroughTheWindowsEvents) {
  OpenPaintPanel();
  const ColourPickerParts parts = PickerParts(RectOf(kPicker));
  WindowEvents events;
  events.UseWidgets(&renderer->Pickers(), &renderer->Gallery());
  WindowRequests requests;
  const Drawable drawable{kWidth, kHeight, 1};
  auto send = [&](Uint32 type, Vec2 at) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP) {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = static_cast<int>(at.x);
      e.button.y = static_cast<int>(at.y);
    } else if (type == SDL_MOUSEMOTION) {
      e.motion.x = static_cast<int>(at.x);
      e.motion.y = static_cast<int>(at.y);
    } else {
      e.tfinger.fingerId = 3;
      e.tfinger.x = at.x / kWidth;
      e.tfinger.y = at.y / kHeight;
    }
    events.Handle(e, game->GetEngine(), drawable, requests);
  };
  // A finger down the bar to green, then the mouse to the square's top right.
  send(SDL_FINGERDOWN, At(parts.hueBar, 0.5f, 0.05f));
  ExpectColour(Picker().color, FromHsv({0.05f, 0, 1}), "touching the bar of a white picker leaves it white");
  send(SDL_FINGERMOTION, At(parts.hueBar, 0.5f, 1.0f / 3));
  send(SDL_FINGERUP, At(parts.hueBar, 0.5f, 1.0f / 3));
  send(SDL_MOUSEBUTTONDOWN, At(parts.square, 0.5f, 0.5f));
  ExpectColour(Picker().color, FromHsv({1.0f / 3, 0.5f, 0.5f}), "the press itself picks");
  send(SDL_MOUSEMOTION, At(parts.square, 1.5f, -1));
  ExpectColour(Picker().color, {0, 1, 0, 1}, "the drag goes on past the square's edge");
  send(SDL_MOUSEBUTTONUP, At(parts.square, 1.5f, -1));
  send(SDL_MOUSEMOTION, At(parts.square, 0, 1));
  ExpectColour(Picker().color, {0, 1, 0, 1}, "after the release the pointer moves freely");
  EXPECT_FALSE(game->GetEngine().FindNode(*game->GetEngine().FindScene("MenuAwal"), "/Canvas/Garasi/PanelModifikasi")->ActiveSelf())
      << "no button under the picker was pressed";
}

TEST_F(ColourPickerTest, PaintPanelWithThePickerLooksLikeItsReference) {
  OpenPaintPanel();
  const ColourPickerParts parts = PickerParts(RectOf(kPicker));
  Drag(parts.hueBar, {0.5f, 0.5f}, {0.5f, 0.07f});
  Drag(parts.square, {0.5f, 0.5f}, {0.8f, 0.15f});
  Play("frames 1\n");
  const ImageTexture picture = renderer->Capture();
  EXPECT_TRUE(LooksLike(picture, "paint_panel_picker"));
  // The swatch shows the picked colour.
  const Colour c = Picker().color;
  const auto swatch = PixelOf(picture, At(parts.swatch, 0.75f, 0.5f));
  EXPECT_NEAR(swatch[0], c.r * 255, 3);
  EXPECT_NEAR(swatch[1], c.g * 255, 3);
  EXPECT_NEAR(swatch[2], c.b * 255, 3);
}

// ---- the gallery chooser

class GalleryChooserTest : public WidgetsTest {
 protected:
  static constexpr const char* kPick = "press /Canvas/Garasi/PanelLivery/TombolPilihGambar\n";
  void OpenLiveryPanel() {
    Play(
        "frames 1\n"
        "press /Canvas/PanelMenuAwal/TombolModifikasi\n"
        "press /Canvas/Garasi/PanelModifikasi/TombolLivery\n"
        "expect active /Canvas/Garasi/PanelLivery true\n");
  }
  GalleryView& Chooser() { return renderer->Gallery(); }
  // Draws frames until every tile shows its picture or is broken.
  void DrawUntilSettled() {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Chooser().Settled() < static_cast<int>(Chooser().Tiles().size()) && std::chrono::steady_clock::now() < giveUp) {
      renderer->Draw();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(Chooser().Settled(), static_cast<int>(Chooser().Tiles().size())) << "the worker did not finish";
  }
  int TileOf(const std::string& file) {
    for (size_t i = 0; i < Chooser().Tiles().size(); ++i)
      if (Chooser().Tiles()[i].file == file) return static_cast<int>(i);
    ADD_FAILURE() << "no tile for " << file;
    return -1;
  }
  // A click (press and release) at the middle of a part of the chooser.
  void Click(const Rect& r, double seconds = 0) {
    Chooser().PointerDown(Centre(r), kWidth, kHeight);
    Chooser().PointerUp(Centre(r), kWidth, kHeight, seconds);
  }
  Rect TileRect(int tile) { return LayOutGallery(kWidth, kHeight).tiles[static_cast<size_t>(tile)]; }
};

TEST_F(GalleryChooserTest, ShowsTheFoldersPicturesAndBrokenTiles) {
  WritePng("a_merah.png", 64, 64, 0xE53935FF);
  WritePng("b_hijau.png", 40, 80, 0x43A047FF);
  WritePng("c_lebar.png", 1000, 500, 0x1E88E5FF);
  WriteText("d_rusak.png", "not a picture");
  WritePng("e_raksasa.png", 16385, 1, 0x000000FF);
  WriteText("catatan.txt", "not offered");
  OpenLiveryPanel();
  Play(kPick);
  ASSERT_TRUE(Chooser().IsOpen());
  DrawUntilSettled();
  using S = GalleryTile::State;
  struct Row {
    const char* file;
    S state;
    int width, height;
    const char* why;
  } rows[] = {
      {"a_merah.png", S::Shown, 64, 64, "a small picture as it is"},
      {"b_hijau.png", S::Shown, 40, 80, "its shape kept"},
      {"c_lebar.png", S::Shown, GalleryView::kThumbnailPixels, GalleryView::kThumbnailPixels / 2, "scaled down to thumbnail size"},
      {"d_rusak.png", S::Broken, 0, 0, "does not decode"},
      {"e_raksasa.png", S::Broken, 0, 0, "wider than the gallery decodes"},
  };
  ASSERT_EQ(Chooser().Tiles().size(), std::size(rows)) << "the text file is not offered";
  for (size_t i = 0; i < std::size(rows); ++i) {
    const GalleryTile& t = Chooser().Tiles()[i];
    EXPECT_EQ(t.file, rows[i].file);
    EXPECT_EQ(t.state, rows[i].state) << rows[i].why;
    EXPECT_EQ(t.width, rows[i].width) << rows[i].why;
    EXPECT_EQ(t.height, rows[i].height) << rows[i].why;
    EXPECT_EQ(t.state == S::Shown, Chooser().Select(static_cast<int>(i))) << "only a shown picture can be selected";
    if (t.state == S::Broken) {
      EXPECT_TRUE(game->GetLog().Contains(std::string("the gallery picture ") + rows[i].file)) << rows[i].why;
    }
  }
  EXPECT_FALSE(Chooser().Loading());
  Click(TileRect(TileOf("b_hijau.png")));
  Click(TileRect(TileOf("d_rusak.png")));
  EXPECT_EQ(Chooser().Selected(), TileOf("b_hijau.png")) << "a click on a broken tile leaves the selection";
  const ImageTexture picture = renderer->Capture();
  EXPECT_TRUE(LooksLike(picture, "gallery_chooser"));
  // The red picture's thumbnail fills the middle of its tile.
  const Rect redTile = TileRect(TileOf("a_merah.png"));
  const auto red = PixelOf(picture, At(redTile, 0.5f, 0.4f));
  EXPECT_GT(red[0], 200);
  EXPECT_LT(red[1], 90);
}

TEST_F(GalleryChooserTest, CancelAndChooseAnswerTheLiveryPanel) {
  WritePng("biru.png", 32, 32, 0x1E88E5FF);
  WritePng("merah.png", 32, 32, 0xE53935FF);
  OpenLiveryPanel();
  const GalleryLayout l = LayOutGallery(kWidth, kHeight);
  struct Case {
    std::function<void()> answer;
    bool picked;
    const char* why;
  } cases[] = {
      // Those that pick come last: a picture once picked waits to be paid for.
      {[&] { Click(l.cancel); }, false, "Cancel"},
      {[&] { Click(l.choose); Click(l.cancel); }, false, "Choose with nothing selected does nothing"},
      {[&] { Click(TileRect(1), 1.0); Click(TileRect(1), 2.0); Click(l.cancel); }, false,
       "two clicks far apart only select"},
      {[&] { Click(TileRect(1)); Click(l.choose); }, true, "a thumbnail, then Choose"},
      {[&] { Click(TileRect(1), 5.0); Click(TileRect(1), 5.2); }, true, "a double click"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(data / "SkinImg");
    Play(kPick);
    ASSERT_TRUE(Chooser().IsOpen()) << c.why;
    DrawUntilSettled();
    c.answer();
    EXPECT_FALSE(Chooser().IsOpen()) << c.why;
    Play("frames 2\n");
    EXPECT_EQ(std::filesystem::exists(data / "SkinImg/TrukAPF.png"), c.picked) << c.why;
    std::ostringstream expect;
    expect << "expect field SkinLiveryManager.is_livery_ready " << (c.picked ? "true" : "false") << "\n"
           << "expect material SkinLiveryManager.mat_pickup[0] texture " << (c.picked ? "TrukAPF.png" : "none") << "\n";
    Play(expect.str());
    if (!c.picked) continue;
    Result<ImageTexture> kept = LoadPngFile(data / "SkinImg/TrukAPF.png");
    ASSERT_TRUE(kept) << kept.Error();
    EXPECT_EQ(kept->Pixel(0, 0), 0xE53935FFu) << c.why << ": the chosen file, merah.png";
  }

  // The back key cancels, and the game does not see it.
  Play(kPick);
  ASSERT_TRUE(Chooser().IsOpen());
  WindowEvents events;
  events.UseWidgets(&renderer->Pickers(), &Chooser());
  WindowRequests requests;
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_ESCAPE;
  events.Handle(e, game->GetEngine(), {kWidth, kHeight, 1}, requests);
  EXPECT_FALSE(Chooser().IsOpen());
  EXPECT_FALSE(game->GetEngine().GetInput().GetKey("Escape"));

  // An answer the console gave beforehand still comes first: no chooser opens.
  Play("gallery pick biru.png\n" + std::string(kPick) + "frames 2\nexpect field SkinLiveryManager.is_livery_ready true\n");
  EXPECT_FALSE(Chooser().IsOpen());
}

TEST_F(GalleryChooserTest, TheFocusNeitherMovesNorShowsUnderIt) {
  OpenLiveryPanel();
  WindowEvents events;
  events.UseWidgets(&renderer->Pickers(), &Chooser());
  WindowRequests requests;
  auto key = [&](SDL_Keycode k) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    events.Handle(e, game->GetEngine(), {kWidth, kHeight, 1}, requests);
  };
  key(SDLK_TAB);
  const PointerState ringed = events.Pointer();
  ASSERT_TRUE(ringed.focused);
  Play(kPick);
  ASSERT_TRUE(Chooser().IsOpen());
  key(SDLK_TAB);
  key(SDLK_RETURN);
  EXPECT_EQ(events.Pointer().focused, ringed.focused) << "Tab does not move it";
  EXPECT_TRUE(Chooser().IsOpen()) << "Enter presses nothing below";
  EXPECT_EQ(renderer->Capture(ringed).rgba, renderer->Capture().rgba) << "no ring over the chooser";
  Chooser().Cancel();
  EXPECT_NE(renderer->Capture(ringed).rgba, renderer->Capture().rgba) << "the ring shows again";
}

// A picture swapped for a pipe after the folder was listed is a broken tile: the worker never
// waits on it, and the chooser closes at once.
TEST_F(GalleryChooserTest, APipeSwappedInAfterTheListingIsABrokenTile) {
  WritePng("a_merah.png", 32, 32, 0xE53935FF);
  ASSERT_EQ(::mkfifo((gallery / "b_pipa.png").c_str(), 0600), 0);
  GalleryRequest request;
  request.folder = gallery;
  request.files = {"a_merah.png", "b_pipa.png"};  // as listed before the swap
  request.title = "Select a PNG image";
  request.mimeType = "image/png";
  std::optional<std::optional<std::filesystem::path>> answer;
  request.answer = [&](std::optional<std::filesystem::path> file) { answer = file; };
  Chooser().Open(std::move(request));
  DrawUntilSettled();
  EXPECT_EQ(Chooser().Tiles()[0].state, GalleryTile::State::Shown);
  EXPECT_EQ(Chooser().Tiles()[1].state, GalleryTile::State::Broken);
  EXPECT_TRUE(game->GetLog().Contains("a pipe"));
  Chooser().Cancel();
  EXPECT_FALSE(Chooser().IsOpen());
  ASSERT_TRUE(answer);
  EXPECT_FALSE(*answer);
}

TEST_F(GalleryChooserTest, ProgressShowsWhileAGalleryLargerThanABatchComesIn) {
  const int count = GalleryView::kBatch * 2 + 1;
  for (int i = 0; i < count; ++i) WritePng("foto" + std::to_string(10 + i) + ".png", 48, 48, 0x808080FF);
  OpenLiveryPanel();
  Play(kPick);
  ASSERT_TRUE(Chooser().IsOpen());
  const GalleryLayout l = LayOutGallery(kWidth, kHeight);
  const Vec2 barStart = At(l.progress, 0.02f, 0.5f), barEnd = At(l.progress, 0.98f, 0.5f);

  // The worker hands over one batch at a time, and the next only once the last was taken.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int taken = 0;
  while (taken == 0 && std::chrono::steady_clock::now() < giveUp) {
    taken = Chooser().Poll();
    if (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(taken, GalleryView::kBatch);
  EXPECT_EQ(Chooser().Settled(), GalleryView::kBatch);
  const ImageTexture frame = renderer->Capture();  // may take the second batch, never the third
  EXPECT_LE(Chooser().Settled(), 2 * GalleryView::kBatch);
  EXPECT_TRUE(Chooser().Loading());
  const auto filled = PixelOf(frame, barStart);
  EXPECT_GT(filled[0], 200) << "the bar's done part is amber";
  EXPECT_LT(PixelOf(frame, barEnd)[0], 40) << "the rest, still to come, is dark";
  EXPECT_GT(Chooser().Pages(), 1);

  DrawUntilSettled();
  EXPECT_FALSE(Chooser().Loading());
  EXPECT_LT(PixelOf(renderer->Capture(), barStart)[0], 100) << "the bar goes once every picture is in";
  // The last picture is on the second page.
  Click(l.next);
  EXPECT_EQ(Chooser().Page(), 1);
  Click(l.tiles[static_cast<size_t>(count - 1 - static_cast<int>(l.tiles.size()))]);
  EXPECT_EQ(Chooser().Selected(), count - 1);
  Click(l.cancel);
}

}  // namespace
}  // namespace muatan
