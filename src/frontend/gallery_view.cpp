#include "frontend/gallery_view.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "frontend/interface_renderer.h"

namespace muatan {

namespace {

constexpr int kColumns = 4, kRows = 2;
// In reference-canvas units, like the offsets in LayOutGallery; CanvasScale turns them into
// pixels.
constexpr float kPanelWidth = 1500, kPanelHeight = 940;

constexpr Colour kBackdrop{0.03f, 0.04f, 0.06f, 0.92f};
constexpr Colour kPanel{0.14f, 0.16f, 0.20f, 1};
constexpr Colour kTileWaiting{0.24f, 0.26f, 0.30f, 1};
constexpr Colour kTileBroken{0.42f, 0.12f, 0.10f, 1};
constexpr Colour kSelected{0.98f, 0.76f, 0.18f, 1};
constexpr Colour kText{0.92f, 0.93f, 0.95f, 1};

// Fits `w` x `h` into `box`, centred, keeping its shape.
Rect Fit(const Rect& box, int w, int h) {
  // An empty picture has no shape to keep, and dividing by its size would fail. Otherwise the
  // tighter side decides: 256 x 128 in a 300 x 230 box scales by 300/256 to 300 x 150, with 40
  // left above and below.
  if (w <= 0 || h <= 0) return box;
  const float scale = std::min(box.width / static_cast<float>(w), box.height / static_cast<float>(h));
  const float fw = static_cast<float>(w) * scale, fh = static_cast<float>(h) * scale;
  return {box.x + (box.width - fw) / 2, box.y + (box.height - fh) / 2, fw, fh};
}

// Needs a current GL context and four bytes per pixel in `picture.rgba`, rows tightly packed. The
// caller owns the returned texture; Close deletes those kept in tiles.
GLuint UploadThumbnail(const ImageTexture& picture) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Only level 0 is uploaded. GL's default minifying filter expects mipmaps, and without them the
  // texture would be incomplete and could not be sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Alignment is global GL state, so it is set here and not assumed: a left-over 8 would misread
  // rows of odd width, such as 3 pixels in 12 bytes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               picture.rgba.data());
  return texture;
}

}  // namespace

Rect CaptionOf(const Rect& tile, float scale) {
  return {tile.x, tile.y + tile.height - 60 * scale, tile.width, 60 * scale};
}

GalleryLayout LayOutGallery(int width, int height) {
  GalleryLayout l;
  l.panel = PlaceOnScreen({0.5f, 0.5f}, {0, 0}, {kPanelWidth, kPanelHeight}, width, height);
  const float s = CanvasScale(width, height);
  // Parts by their place in the panel, in reference-canvas units.
  auto in = [&](float x, float y, float w, float h) { return Rect{l.panel.x + x * s, l.panel.y + y * s, w * s, h * s}; };
  l.title = in(60, 20, kPanelWidth - 120, 90);
  // The grid fills the panel between its margins: the last column starts at 60 + 3 * 360 = 1140
  // and ends at 1440, 60 short of the right edge; the second row ends at 130 + 320 + 290 = 740,
  // above the progress bar at 770. A change to the sizes or to the row and column counts has to
  // keep these sums within the panel.
  constexpr float kTileWidth = 300, kTileHeight = 290, kGap = 60, kRowGap = 30;
  for (int row = 0; row < kRows; ++row)
    for (int col = 0; col < kColumns; ++col)
      l.tiles.push_back(in(60 + static_cast<float>(col) * (kTileWidth + kGap), 130 + static_cast<float>(row) * (kTileHeight + kRowGap),
                           kTileWidth, kTileHeight));
  l.progress = in(60, 770, kPanelWidth - 120, 24);
  l.previous = in(60, 820, 120, 100);
  l.next = in(200, 820, 120, 100);
  l.cancel = in(kPanelWidth - 700, 820, 300, 100);
  l.choose = in(kPanelWidth - 360, 820, 300, 100);
  return l;
}

GalleryView::~GalleryView() {
  // Cancelling calls the request's callback and deletes textures, so both the callback's targets
  // and the GL context must still be alive here.
  if (IsOpen()) Cancel();
}

int GalleryView::Pages() const {
  const int perPage = kColumns * kRows;
  // Rounds up, and an empty folder still has one page: 0 files give 1, 8 give 1, 9 give 2.
  return std::max(1, (static_cast<int>(tiles_.size()) + perPage - 1) / perPage);
}

void GalleryView::Open(GalleryRequest request) {
  if (IsOpen()) Cancel();
  tiles_.clear();
  for (const std::string& file : request.files) tiles_.push_back({file});
  // The worker gets its own copies of the folder and the file list, taken before `request` is
  // moved from below. It touches neither `tiles_` nor `request_`, which therefore need no lock.
  worker_ = std::jthread([this, folder = request.folder, files = request.files](std::stop_token stop) {
    Work(stop, folder, files);
  });
  request_ = std::move(request);
}

void GalleryView::Work(std::stop_token stop, std::filesystem::path folder, std::vector<std::string> files) {
  GalleryLoadSettings thumbnail;
  thumbnail.maxSize = kThumbnailPixels;
  thumbnail.mipmaps = false;
  for (size_t start = 0; start < files.size() && !stop.stop_requested(); start += kBatch) {
    std::vector<Decoded> batch;
    for (size_t i = start; i < std::min(files.size(), start + kBatch) && !stop.stop_requested(); ++i) {
      // The stop reaches into the decode: a cancel or a quit never waits for a large photo.
      Decoded d;
      d.tile = static_cast<int>(i);
      // Nothing a picture does may leave the worker: it would end the game.
      try {
        Result<ImageTexture> picture = LoadGalleryPicture(folder / files[i], thumbnail, stop);
        if (picture) d.thumbnail = std::move(*picture);
        else d.error = picture.Error();
      } catch (const std::exception& e) {
        d.error = std::string("it does not load: ") + e.what();
      }
      batch.push_back(std::move(d));
    }
    std::unique_lock lock(mutex_);
    // The next batch waits until the last one was taken.
    if (!handedOver_.wait(lock, stop, [this] { return inbox_.empty(); })) return;
    inbox_ = std::move(batch);
  }
}

int GalleryView::Poll() {
  if (!IsOpen()) return 0;
  std::vector<Decoded> batch;
  {
    std::lock_guard lock(mutex_);
    // Only the swap happens under the lock; uploading and logging come after it, so the worker is
    // not held up by them.
    batch.swap(inbox_);
  }
  handedOver_.notify_all();
  for (Decoded& d : batch) {
    GalleryTile& tile = tiles_[static_cast<size_t>(d.tile)];
    if (d.thumbnail) {
      tile.state = GalleryTile::State::Shown;
      tile.width = d.thumbnail->width;
      tile.height = d.thumbnail->height;
      tile.texture = UploadThumbnail(*d.thumbnail);
    } else {
      tile.state = GalleryTile::State::Broken;
      log_.Warning("the gallery picture " + tile.file + " cannot be shown: " + d.error);
    }
  }
  // Broken pictures count as settled too, otherwise Loading would stay true after the last batch.
  settled_ += static_cast<int>(batch.size());
  return static_cast<int>(batch.size());
}

bool GalleryView::Select(int tile) {
  if (tile < 0 || tile >= static_cast<int>(tiles_.size())) return false;
  // Refuses waiting and broken tiles, so a selection has a decoded picture behind it and Choose
  // needs no check of its own.
  if (tiles_[static_cast<size_t>(tile)].state != GalleryTile::State::Shown) return false;
  selected_ = tile;
  return true;
}

bool GalleryView::Choose() {
  if (!IsOpen() || !selected_) return false;
  // The path is built before Answer runs, because Answer clears `tiles_` and the selection.
  Answer(request_->folder / tiles_[static_cast<size_t>(*selected_)].file);
  return true;
}

void GalleryView::Cancel() {
  if (IsOpen()) Answer(std::nullopt);
}

void GalleryView::Answer(std::optional<std::filesystem::path> file) {
  // The request is moved out first, since Close resets it. By the time the callback runs the view
  // is closed and empty, so the callback may open a new pick.
  GalleryRequest request = std::move(*request_);
  Close();
  if (request.answer) request.answer(std::move(file));
}

void GalleryView::Close() {
  // This must come first: once the worker is joined, the inbox can be cleared without the lock and
  // nothing can refill it with tiles of the old request.
  worker_ = {};  // stops and joins the worker
  inbox_.clear();
  for (GalleryTile& tile : tiles_)
    if (tile.texture) glDeleteTextures(1, &tile.texture);
  tiles_.clear();
  request_.reset();
  settled_ = 0;
  selected_.reset();
  page_ = 0;
  pressed_ = {};
  // Enough to forget the last click: no tile has index -1, so the old time cannot make a double
  // click in the next pick.
  lastClickTile_ = -1;
}

bool GalleryView::TakeBackKey(Input& input) {
  if (!IsOpen() || !input.GetKeyDown("Escape")) return false;
  input.Consume("Escape");
  Cancel();
  return true;
}

void GalleryView::TurnPage(int by) { page_ = std::clamp(page_ + by, 0, Pages() - 1); }

GalleryView::Hit GalleryView::HitAt(Vec2 pixel, int width, int height) const {
  const GalleryLayout l = LayOutGallery(width, height);
  if (Contains(l.cancel, pixel)) return {Target::Cancel};
  if (Contains(l.choose, pixel)) return {Target::Choose};
  if (Pages() > 1 && Contains(l.previous, pixel)) return {Target::Previous};
  if (Pages() > 1 && Contains(l.next, pixel)) return {Target::Next};
  for (size_t k = 0; k < l.tiles.size(); ++k) {
    // Places count within the page, tiles across the whole list: place 2 on the second page is
    // tile 8 + 2 = 10. Places past the last file hit nothing.
    const int tile = page_ * static_cast<int>(l.tiles.size()) + static_cast<int>(k);
    if (tile < static_cast<int>(tiles_.size()) && Contains(l.tiles[k], pixel)) return {Target::Tile, tile};
  }
  return {};
}

void GalleryView::PointerDown(Vec2 pixel, int width, int height) { pressed_ = HitAt(pixel, width, height); }

void GalleryView::PointerUp(Vec2 pixel, int width, int height, double seconds) {
  const Hit hit = HitAt(pixel, width, height);
  // Taking the press also clears it, so one press serves one release. The tile is compared as well
  // as the target: pressing one thumbnail and releasing on another does nothing.
  const Hit pressed = std::exchange(pressed_, {});
  if (hit.target != pressed.target || hit.tile != pressed.tile) return;
  switch (hit.target) {
    case Target::Cancel: Cancel(); break;
    case Target::Choose: Choose(); break;
    case Target::Previous: TurnPage(-1); break;
    case Target::Next: TurnPage(1); break;
    case Target::Tile: {
      // Worked out before the last click is overwritten. Clicks on one tile at 10.0 and 10.3
      // seconds choose it; at 10.0 and 10.5 they do not, but the second can begin a new pair.
      const bool again = hit.tile == lastClickTile_ && seconds - lastClickSeconds_ <= kDoubleClickSeconds;
      lastClickTile_ = hit.tile;
      lastClickSeconds_ = seconds;
      if (Select(hit.tile) && again) Choose();
      break;
    }
    case Target::None: break;
  }
}

std::vector<ShownWidget> GalleryView::Widgets(int width, int height) const {
  std::vector<ShownWidget> shown;
  if (!IsOpen()) return shown;
  const GalleryLayout l = LayOutGallery(width, height);
  const float scale = CanvasScale(width, height);
  auto add = [&](std::string name, const char* kinds, Rect r, bool pressable, std::string text, float textScale) {
    shown.push_back({"gallery/" + std::move(name), kinds, r, pressable, true, "", std::move(text), textScale, false});
  };
  add("Title", "label", l.title, false, request_->title, scale);
  const int perPage = static_cast<int>(l.tiles.size());
  for (int k = 0; k < perPage && page_ * perPage + k < static_cast<int>(tiles_.size()); ++k) {
    const Rect& place = l.tiles[static_cast<size_t>(k)];
    add("Tile" + std::to_string(k), "image", place, false, "", 0);
    add("Tile" + std::to_string(k) + "/Name", "label", CaptionOf(place, scale), false,
        tiles_[static_cast<size_t>(page_ * perPage + k)].file, scale * kCaptionScale);
  }
  add("Cancel", "button label", l.cancel, true, "Cancel", scale);
  add("Choose", "button label", l.choose, true, "Choose", scale);
  if (Pages() > 1) {
    add("Previous", "button label", l.previous, true, "<", scale);
    add("Next", "button label", l.next, true, ">", scale);
  }
  return shown;
}

void GalleryView::Draw(InterfaceRenderer& draw, int width, int height, const PointerState& pointer) {
  if (!IsOpen()) return;
  const GalleryLayout l = LayOutGallery(width, height);
  const float scale = CanvasScale(width, height);
  const float line = std::max(1.0f, std::round(4 * scale));
  draw.Begin(width, height);
  draw.Quad({0, 0, static_cast<float>(width), static_cast<float>(height)}, kBackdrop);
  draw.Quad(l.panel, kPanel);
  const int perPage = static_cast<int>(l.tiles.size());
  for (int k = 0; k < perPage; ++k) {
    const int index = page_ * perPage + k;
    if (index >= static_cast<int>(tiles_.size())) break;
    const GalleryTile& tile = tiles_[static_cast<size_t>(index)];
    const Rect& place = l.tiles[static_cast<size_t>(k)];
    const Rect picture{place.x, place.y, place.width, place.height - 60 * scale};
    draw.Quad(picture, tile.state == GalleryTile::State::Broken ? kTileBroken : kTileWaiting);
    if (selected_ == index) draw.Outline({picture.x - line * 2, picture.y - line * 2, picture.width + line * 4, picture.height + line * 4}, line * 2, kSelected);
    draw.Flush(InterfaceRenderer::kFlat);
    if (tile.texture) {
      draw.Quad(Fit(picture, tile.width, tile.height), Colour::White());
      draw.Flush(InterfaceRenderer::kPicture, tile.texture);
    } else if (tile.state == GalleryTile::State::Broken) {
      draw.Text("X", picture, kText, scale * 2);
    }
    draw.Text(tile.file, CaptionOf(place, scale), kText, scale * kCaptionScale);
  }
  if (tiles_.empty())
    draw.Text("No pictures in " + request_->folder.string(), {l.panel.x, l.tiles[0].y, l.panel.width, l.tiles[0].height},
              kText, scale * 0.8f);
  // The progress bar while the thumbnails come in.
  if (Loading()) {
    draw.Quad(l.progress, Colour{0, 0, 0, 0.45f});
    Rect done = l.progress;
    done.width *= static_cast<float>(settled_) / static_cast<float>(tiles_.size());
    draw.Quad(done, kSelected);
    draw.Flush(InterfaceRenderer::kFlat);
    draw.Text("Loading " + std::to_string(settled_) + " of " + std::to_string(tiles_.size()),
              {l.progress.x, l.progress.y - 50 * scale, l.progress.width, 50 * scale}, kText, scale * 0.6f);
  }
  auto button = [&](const Rect& r, const std::string& text, bool enabled) {
    const bool over = pointer.inside && Contains(r, pointer.pixel);
    draw.Quad(r, !enabled ? kButtonOff : over ? kButtonHover : kButton);
    draw.Flush(InterfaceRenderer::kFlat);
    draw.Text(text, r, kText, scale);
  };
  button(l.cancel, "Cancel", true);
  button(l.choose, "Choose", selected_.has_value());
  if (Pages() > 1) {
    button(l.previous, "<", page_ > 0);
    button(l.next, ">", page_ + 1 < Pages());
  }
  draw.Flush(InterfaceRenderer::kFlat);
  draw.Text(request_->title, l.title, kText, scale);
  draw.End();
}

}  // namespace muatan
