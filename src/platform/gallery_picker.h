#pragma once
// GalleryPicker: the phone's photo gallery as the game uses it, and LocalGalleryPicker, which
// picks from a folder of pictures on this machine.
//
// Ordering hazard for callers: PickImage returns at once; the answer (a path, or nothing when the
// player cancelled) comes in a later frame, from the main-thread queue, never inside the call.
// A caller whose script may end meanwhile checks in its callback that it still lives.

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/result.h"
#include "base/services.h"
#include "media/image.h"

namespace muatan {

struct GalleryLoadSettings {
  int maxSize = 2048;  // pixels; a larger picture is scaled down to fit maxSize x maxSize
  bool readable = true;
  bool mipmaps = true;
  bool linear = false;
};

class GalleryPicker {
 public:
  // The chosen file's path, or nothing when the player cancelled.
  using PickCallback = std::function<void(std::optional<std::filesystem::path> path)>;

  virtual ~GalleryPicker() = default;
  // Asks the player for one picture of `mimeType` ("image/png"); `maxSize` is what the caller
  // will load it at.
  virtual void PickImage(PickCallback onPicked, std::string_view title, std::string_view mimeType, int maxSize) = 0;
  // The picture at `path`, scaled down to fit, with the settings given; an error naming the file
  // when it cannot be read or does not decode.
  virtual Result<ImageTexture> LoadImageAtPath(const std::filesystem::path& path,
                                               const GalleryLoadSettings& settings) const = 0;

  // The chosen file and its picture, loaded as LoadImageAtPath does; nothing (and no picture) when
  // the player cancelled.
  using LoadedCallback = std::function<void(std::optional<std::filesystem::path> path, Result<ImageTexture> picture)>;
  // A pick whose picture is decoded off the main thread: the answer comes in a later frame, once
  // the picture is decoded, so no frame waits for a large photo.
  virtual void PickAndLoadImage(LoadedCallback onLoaded, std::string_view title, std::string_view mimeType,
                                const GalleryLoadSettings& settings) = 0;
};

// One pick handed to a chooser that asks the player: what is on offer, and how to answer.
struct GalleryRequest {
  std::filesystem::path folder;
  std::vector<std::string> files;  // the folder's offer for `mimeType`, by name, sorted
  std::string title, mimeType;
  int maxSize = 0;
  // Called once, on the main thread: a file of `files` (by name or path), or nothing to cancel.
  // The script hears the answer in a later frame, through the main-thread queue.
  std::function<void(std::optional<std::filesystem::path>)> answer;
};

// Picks from one folder. An answer the console gave beforehand (a file of the folder, or a
// cancel) answers the next pick; otherwise the chooser, when one is set (the desktop front end
// draws one over the folder), asks the player; with neither, the pick is cancelled.
//
// PickAndLoadImage decodes on a worker of the picker's own and promises its answer to the
// main-thread queue (see MainThreadQueue::Promise), so a headless frame waits for it and a
// displayed one does not. A new load stops the one before, which answers with an error; so does
// destroying the picker.
class LocalGalleryPicker : public GalleryPicker {
 public:
  using Chooser = std::function<void(GalleryRequest request)>;

  // A relative `folder` is taken from the working folder now, once.
  LocalGalleryPicker(std::filesystem::path folder, MainThreadQueue& queue);
  LocalGalleryPicker(const LocalGalleryPicker&) = delete;
  LocalGalleryPicker& operator=(const LocalGalleryPicker&) = delete;
  ~LocalGalleryPicker() override;

  // The user's pictures folder: $XDG_PICTURES_DIR, else ~/Pictures.
  static std::filesystem::path DefaultFolder();

  const std::filesystem::path& Folder() const { return folder_; }
  // The folder's files of `mimeType`, by name, sorted; none for a type the picker does not know.
  std::vector<std::string> Offered(std::string_view mimeType) const;

  // The next pick answers `file` (a name in the folder, or a path); fails when it is not a file of
  // the folder's offer for "image/png".
  Status ChooseNext(const std::string& file);
  void CancelNext();
  // Who asks the player when the console has no answer waiting; none (the default) cancels.
  void SetChooser(Chooser chooser) { chooser_ = std::move(chooser); }
  // Picks asked for so far, and the MIME type and title of the last one.
  int PicksAsked() const { return picksAsked_; }
  const std::string& LastMimeType() const { return lastMime_; }
  const std::string& LastTitle() const { return lastTitle_; }

  void PickImage(PickCallback onPicked, std::string_view title, std::string_view mimeType, int maxSize) override;
  Result<ImageTexture> LoadImageAtPath(const std::filesystem::path& path,
                                       const GalleryLoadSettings& settings) const override;
  void PickAndLoadImage(LoadedCallback onLoaded, std::string_view title, std::string_view mimeType,
                        const GalleryLoadSettings& settings) override;

 private:
  using Deliver = std::function<void(std::optional<std::filesystem::path>)>;
  // Asks for a pick: `deliver` hears the answer on the main thread, at once when the console gave
  // it or there is no chooser, or when the chooser answers.
  void Ask(std::string_view title, std::string_view mimeType, int maxSize, Deliver deliver);
  // The answer as a path of the folder, or nothing for a file of another type than asked for.
  std::optional<std::filesystem::path> Normalised(std::optional<std::filesystem::path> answer,
                                                  std::string_view mimeType) const;

  std::filesystem::path folder_;
  MainThreadQueue& queue_;
  std::optional<std::filesystem::path> next_;
  bool answerWaiting_ = false;  // the console said what the next pick answers (next_, or a cancel)
  Chooser chooser_;
  int picksAsked_ = 0;
  std::string lastMime_, lastTitle_;
  std::jthread loader_;  // the picture of the last PickAndLoadImage, being decoded
};

// The largest photo the gallery decodes; anything larger is refused from its header, before its
// pixels are read.
ImageLimits GalleryImageLimits();
// A gallery picture decoded within those limits and scaled down to fit `settings.maxSize`:
// what LoadImageAtPath gives, callable from any thread. A stop requested through `stop` ends the
// decode within a few rows.
Result<ImageTexture> LoadGalleryPicture(const std::filesystem::path& path, const GalleryLoadSettings& settings,
                                        std::stop_token stop = {});

// Whether a file name's extension belongs to `mimeType` (letter case ignored).
bool MatchesMimeType(const std::filesystem::path& file, std::string_view mimeType);

}  // namespace muatan
