#pragma once
// The gallery chooser as the player sees it: over the whole window, a panel with the pick's
// title, the pictures of the gallery folder as thumbnails (a page at a time), a progress bar while
// they come in, and Cancel and Choose. A click or tap on a thumbnail selects it; Choose, or a
// second click on it soon after, answers the pick with its file; Cancel, or the back key, answers
// that nothing was picked. A picture that does not decode is a broken tile, named in the log, and
// cannot be chosen. While it is open the game below gets no pointer.
//
// Thumbnails are decoded on a worker thread, a batch at a time (every file opened without
// blocking, so a pipe swapped in for a picture is a broken tile, and the stop checked inside each
// decode, so closing the chooser never waits for a large photo): the worker hands a finished batch
// to a guarded inbox and starts the next only once the main thread took it (Poll), so at most two
// batches of thumbnails are in memory before they reach the GPU. Every picture is refused above
// the gallery's own size limit and scaled down to thumbnail size as soon as it is decoded. GL is
// touched on the main thread only.
//
// Ordering hazard: the answer reaches the script through the main-thread queue, in a later frame.

#include <epoxy/gl.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "base/log.h"
#include "base/services.h"
#include "frontend/interface_layout.h"
#include "media/image.h"
#include "platform/gallery_picker.h"

namespace muatan {

class InterfaceRenderer;

struct GalleryTile {
  enum class State { Waiting, Shown, Broken };
  std::string file;
  State state = State::Waiting;
  int width = 0, height = 0;  // the thumbnail's pixels, once shown
  GLuint texture = 0;
};

// Where the chooser's parts sit in a drawable of `width` x `height` pixels.
struct GalleryLayout {
  Rect panel, title, cancel, choose, previous, next, progress;
  std::vector<Rect> tiles;  // the places of one page, row by row
};
GalleryLayout LayOutGallery(int width, int height);
// Where a tile's file name is written, under its picture; the name is drawn this much smaller.
Rect CaptionOf(const Rect& tile, float scale);
inline constexpr float kCaptionScale = 0.6f;

class GalleryView {
 public:
  static constexpr int kBatch = 4;                // thumbnails the worker hands over at a time
  static constexpr int kThumbnailPixels = 256;    // a thumbnail fits this square
  static constexpr double kDoubleClickSeconds = 0.4;

  explicit GalleryView(Log& log) : log_(log) {}
  GalleryView(const GalleryView&) = delete;
  GalleryView& operator=(const GalleryView&) = delete;
  // Stops the worker; a pick still open is cancelled.
  ~GalleryView();

  // Shows the chooser for `request`; a pick already open is cancelled first.
  void Open(GalleryRequest request);
  bool IsOpen() const { return request_.has_value(); }

  // Main thread, once a frame: takes the batch the worker finished, if any (uploading its
  // thumbnails, logging its broken pictures). The number of tiles it settled.
  int Poll();
  const std::vector<GalleryTile>& Tiles() const { return tiles_; }
  int Settled() const { return settled_; }  // tiles shown or broken
  bool Loading() const { return IsOpen() && settled_ < static_cast<int>(tiles_.size()); }
  std::optional<int> Selected() const { return selected_; }
  int Page() const { return page_; }
  int Pages() const;

  // A tile may be selected once it shows its picture. False (and nothing changes) otherwise.
  bool Select(int tile);
  // Answers the pick with the selected tile's file; false when none is selected.
  bool Choose();
  void Cancel();
  // The back key as the engine's input holds it (the console's `key tap Escape`, off screen where
  // no window event comes): it cancels an open pick. True when it did.
  bool TakeBackKey(Input& input);
  void TurnPage(int by);

  // The pointer while the chooser is open, at drawable pixels of a `width` x `height` drawable;
  // `seconds`: when it happened, for the double click. A press and a release on the same thing
  // act on it.
  void PointerDown(Vec2 pixel, int width, int height);
  void PointerUp(Vec2 pixel, int width, int height, double seconds);

  void Draw(InterfaceRenderer& draw, int width, int height, const PointerState& pointer);
  // Its parts as the layout check reads them, while it is open.
  std::vector<ShownWidget> Widgets(int width, int height) const;

 private:
  struct Decoded {
    int tile = 0;
    std::optional<ImageTexture> thumbnail;
    std::string error;
  };
  enum class Target { None, Tile, Cancel, Choose, Previous, Next };
  struct Hit {
    Target target = Target::None;
    int tile = -1;
  };
  Hit HitAt(Vec2 pixel, int width, int height) const;
  void Answer(std::optional<std::filesystem::path> file);
  void Close();
  void Work(std::stop_token stop, std::filesystem::path folder, std::vector<std::string> files);

  Log& log_;
  std::optional<GalleryRequest> request_;
  std::vector<GalleryTile> tiles_;
  int settled_ = 0;
  std::optional<int> selected_;
  int page_ = 0;
  Hit pressed_;
  int lastClickTile_ = -1;
  double lastClickSeconds_ = -1;

  // Shared with the worker: the batch it finished, waiting for Poll.
  std::mutex mutex_;
  std::condition_variable_any handedOver_;
  std::vector<Decoded> inbox_;
  std::jthread worker_;  // last: it stops and joins before the inbox goes
};

}  // namespace muatan
