#pragma once
// Text resources: UTF-8 text files packaged under the asset folder, read by name. A name is the
// file's path under the asset folder without its ".txt" extension: "Language/English" is
// assets/Language/English.txt. A byte-order mark at the start is dropped.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace muatan {

class Log;

class TextResources {
 public:
  TextResources(std::filesystem::path assetRoot, Log& log);

  // The resource's text; none when there is no such resource. A name that leaves the asset
  // folder, a file that is not UTF-8 and one that is not a regular file or is too large are
  // none too, with an error in the log naming them.
  std::optional<std::string> Read(std::string_view name) const;

  static constexpr std::string_view kExtension = ".txt";
  // A text resource is a few kilobytes; a file above this is refused, with an error.
  static constexpr uint64_t kMaxBytes = uint64_t{4} << 20;

 private:
  std::filesystem::path root_;
  Log& log_;
};

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsUtf8(std::string_view text);

}  // namespace muatan
