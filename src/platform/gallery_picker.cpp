#include "platform/gallery_picker.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <utility>

namespace muatan {

namespace {

std::string Lower(std::string s) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values other than
  // EOF.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

bool MatchesMimeType(const std::filesystem::path& file, std::string_view mimeType) {
  const std::string ext = Lower(file.extension().string());
  if (mimeType == "image/png") return ext == ".png";
  return false;
}

std::filesystem::path LocalGalleryPicker::DefaultFolder() {
  if (const char* xdg = std::getenv("XDG_PICTURES_DIR"); xdg && *xdg) return xdg;
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / "Pictures";
  return std::filesystem::current_path();
}

std::vector<std::string> LocalGalleryPicker::Offered(std::string_view mimeType) const {
  std::vector<std::string> names;
  std::error_code ec;
  // The error code keeps the iterator from throwing: a folder that cannot be opened offers
  // nothing, and a failed step ends the list with the names found so far.
  for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) || !MatchesMimeType(it->path(), mimeType)) continue;
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

Status LocalGalleryPicker::ChooseNext(const std::string& file) {
  const std::filesystem::path given(file);
  const std::filesystem::path path = given.is_absolute() ? given : folder_ / given;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    return Status::Fail("the gallery " + folder_.string() + " has no picture " + file);
  if (!MatchesMimeType(path, "image/png")) return Status::Fail(file + " is not a PNG picture");
  next_ = path;
  answerWaiting_ = true;
  return Status::Success();
}

void LocalGalleryPicker::CancelNext() {
  // An empty next_ with the flag raised means a cancel; with the flag down it means no answer is
  // waiting.
  next_.reset();
  answerWaiting_ = true;
}

LocalGalleryPicker::LocalGalleryPicker(std::filesystem::path folder, MainThreadQueue& queue)
    : folder_(std::move(folder)), queue_(queue) {
  // Made absolute once, so that a file of the folder is named the same wherever it is joined.
  std::error_code ec;
  if (folder_.is_relative())
    if (std::filesystem::path absolute = std::filesystem::absolute(folder_, ec); !ec) folder_ = absolute.lexically_normal();
}

LocalGalleryPicker::~LocalGalleryPicker() = default;  // the loader stops and joins

void LocalGalleryPicker::Ask(std::string_view title, std::string_view mimeType, int maxSize, Deliver deliver) {
  ++picksAsked_;
  lastTitle_ = title;
  lastMime_ = mimeType;
  std::optional<std::filesystem::path> answer = std::exchange(next_, std::nullopt);
  const bool answered = std::exchange(answerWaiting_, false);
  if (!answered && chooser_) {
    GalleryRequest request;
    request.folder = folder_;
    request.files = Offered(mimeType);
    request.title = title;
    request.mimeType = mimeType;
    request.maxSize = maxSize;
    request.answer = std::move(deliver);
    chooser_(std::move(request));
    return;
  }
  deliver(std::move(answer));
}

std::optional<std::filesystem::path> LocalGalleryPicker::Normalised(std::optional<std::filesystem::path> answer,
                                                                    std::string_view mimeType) const {
  if (answer && answer->is_relative()) answer = folder_ / *answer;
  // A file of another type than asked for is not on offer: the pick comes back empty.
  if (answer && !MatchesMimeType(*answer, mimeType)) answer.reset();
  return answer;
}

void LocalGalleryPicker::PickImage(PickCallback onPicked, std::string_view title, std::string_view mimeType,
                                   int maxSize) {
  Ask(title, mimeType, maxSize, [this, onPicked = std::move(onPicked), mime = std::string(mimeType)](
                                    std::optional<std::filesystem::path> chosen) {
    queue_.Post([onPicked, answer = Normalised(std::move(chosen), mime)] { onPicked(answer); });
  });
}

void LocalGalleryPicker::PickAndLoadImage(LoadedCallback onLoaded, std::string_view title, std::string_view mimeType,
                                          const GalleryLoadSettings& settings) {
  Ask(title, mimeType, settings.maxSize, [this, onLoaded = std::move(onLoaded), settings, mime = std::string(mimeType)](
                                             std::optional<std::filesystem::path> chosen) {
    std::optional<std::filesystem::path> path = Normalised(std::move(chosen), mime);
    if (!path) {
      queue_.Post([onLoaded] { onLoaded(std::nullopt, Result<ImageTexture>::Fail("nothing was picked")); });
      return;
    }
    // The answer is promised before the worker starts, so that no frame can slip in between.
    queue_.Promise();
    auto answer = [this, onLoaded, path = *path](Result<ImageTexture> picture) {
      queue_.Fulfil([onLoaded, path, picture = std::move(picture)]() mutable { onLoaded(path, std::move(picture)); });
    };
    try {
      loader_ = std::jthread([answer, settings, path = *path](std::stop_token stop) {
        try {
          answer(LoadGalleryPicture(path, settings, stop));
        } catch (const std::exception& e) {
          // Nothing may leave the worker (it would end the game): running out of memory is an error.
          answer(Result<ImageTexture>::Fail("picture \"" + path.string() + "\" does not load: " + e.what()));
        }
      });
    } catch (const std::system_error& e) {
      answer(Result<ImageTexture>::Fail("picture \"" + path->string() + "\" is not decoded: no thread for it (" + e.what() + ")"));
    }
  });
}

Result<ImageTexture> LocalGalleryPicker::LoadImageAtPath(const std::filesystem::path& path,
                                                         const GalleryLoadSettings& settings) const {
  return LoadGalleryPicture(path, settings);
}

ImageLimits GalleryImageLimits() {
  // A photo may be far larger than the livery it becomes; its pixels are read whole and scaled.
  ImageLimits limits;
  // Its side may be long (a panorama), but its pixels are bounded: 64 million of them decode to
  // 256 MB and in about a second; a header claiming more is refused at once.
  limits.maxWidth = 16384;
  limits.maxHeight = 16384;
  limits.maxDecodedBytes = uint64_t{256} << 20;
  return limits;
}

Result<ImageTexture> LoadGalleryPicture(const std::filesystem::path& path, const GalleryLoadSettings& settings,
                                        std::stop_token stop) {
  TextureSettings texture;
  texture.mipmaps = settings.mipmaps;
  texture.readable = settings.readable;
  texture.colourSpace = settings.linear ? ColourSpace::Linear : ColourSpace::Srgb;
  Result<ImageTexture> picture = LoadPngFile(path, GalleryImageLimits(), texture, stop);
  if (!picture) return picture;
  if (settings.maxSize > 0 && (picture->width > settings.maxSize || picture->height > settings.maxSize))
    return ScaleDownToFit(*picture, settings.maxSize, settings.maxSize);
  return picture;
}

}  // namespace muatan
