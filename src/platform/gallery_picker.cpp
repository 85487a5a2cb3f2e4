/*
 * Turns a request for a picture into a file path, and a path into a texture. ChooseNext and
 * CancelNext leave an answer that the next PickImage uses up; without one, the chooser is asked,
 * or the pick comes back empty. Answers pass through Answer, which checks the type and posts the
 * callback to the main-thread queue. Loading is a separate step that uses no picker state.
 */
#include "platform/gallery_picker.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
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

bool LocalGalleryPicker::ChooseNext(const std::string& file, std::string& error) {
  const std::filesystem::path given(file);
  const std::filesystem::path path = given.is_absolute() ? given : folder_ / given;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = "the gallery " + folder_.string() + " has no picture " + file;
    return false;
  }
  if (!MatchesMimeType(path, "image/png")) {
    error = file + " is not a PNG picture";
    return false;
  }
  // Reached only after both checks, so a refused file leaves an earlier waiting answer unchanged.
  next_ = path;
  answerWaiting_ = true;
  return true;
}

void LocalGalleryPicker::CancelNext() {
  // An empty next_ with the flag raised means a cancel; with the flag down it means no answer is
  // waiting.
  next_.reset();
  answerWaiting_ = true;
}

void LocalGalleryPicker::PickImage(PickCallback onPicked, std::string_view title, std::string_view mimeType,
                                   int maxSize) {
  ++picksAsked_;
  lastTitle_ = title;
  lastMime_ = mimeType;
  // Both exchanges clear what they read, so a prepared answer serves one pick only.
  std::optional<std::filesystem::path> answer = std::exchange(next_, std::nullopt);
  const bool answered = std::exchange(answerWaiting_, false);
  // Tests the flag rather than the path, so a prepared cancel also bypasses the chooser.
  if (!answered && chooser_) {
    GalleryRequest request;
    request.folder = folder_;
    request.files = Offered(mimeType);
    request.title = title;
    request.mimeType = mimeType;
    request.maxSize = maxSize;
    // The type is copied into a string because the chooser may answer after the caller's view has
    // expired.
    request.answer = [this, onPicked = std::move(onPicked), mime = std::string(mimeType)](
                         std::optional<std::filesystem::path> chosen) {
      Answer(onPicked, chosen, mime);
    };
    chooser_(std::move(request));
    return;
  }
  Answer(std::move(onPicked), std::move(answer), mimeType);
}

void LocalGalleryPicker::Answer(PickCallback onPicked, std::optional<std::filesystem::path> answer,
                                std::string_view mimeType) {
  if (answer && answer->is_relative()) answer = folder_ / *answer;
  // A file of another type than asked for is not on offer: the pick comes back empty.
  if (answer && !MatchesMimeType(*answer, mimeType)) answer.reset();
  queue_.Post([onPicked = std::move(onPicked), answer = std::move(answer)] { onPicked(answer); });
}

Result<ImageTexture> LocalGalleryPicker::LoadImageAtPath(const std::filesystem::path& path,
                                                         const GalleryLoadSettings& settings) const {
  return LoadGalleryPicture(path, settings);
}

ImageLimits GalleryImageLimits() {
  // A photo may be far larger than the livery it becomes; its pixels are read whole and scaled.
  ImageLimits limits;
  limits.maxWidth = 16384;
  limits.maxHeight = 16384;
  // 16384 x 16384 pixels at four bytes each come to exactly this 1 GiB.
  limits.maxDecodedBytes = uint64_t{1} << 30;
  return limits;
}

Result<ImageTexture> LoadGalleryPicture(const std::filesystem::path& path, const GalleryLoadSettings& settings) {
  TextureSettings texture;
  texture.mipmaps = settings.mipmaps;
  texture.readable = settings.readable;
  texture.colourSpace = settings.linear ? ColourSpace::Linear : ColourSpace::Srgb;
  Result<ImageTexture> picture = LoadPngFile(path, GalleryImageLimits(), texture);
  if (!picture) return picture;
  // With maxSize 2048, a 4096 x 1024 picture is scaled and a 2048 x 1000 one is returned
  // unchanged; zero or less turns scaling off.
  if (settings.maxSize > 0 && (picture->width > settings.maxSize || picture->height > settings.maxSize))
    return ScaleDownToFit(*picture, settings.maxSize, settings.maxSize);
  return picture;
}

}  // namespace muatan
