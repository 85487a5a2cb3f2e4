#pragma once
// Files the game reads from its asset folder, the gallery and the data directory (models and the
// files they name, pictures, sounds, text). Every one is opened the same careful way: without
// blocking, so a pipe or a device put where a file was expected never hangs a load; refused
// unless it is a regular file (a folder, a pipe, a device, a socket); refused above the caller's
// size budget before any memory is taken for it. Failures are values naming the file.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"

namespace muatan {

// Whether a link in the file's place is followed: the asset folder may be a tree of links a
// packager made; the player's data directory never holds one the game made.
enum class Links { Follow, Refuse };

class GameFile {
 public:
  // Opens `path` for reading; an error when it is not a regular file or holds more than
  // `maxBytes`. `what` names the file in errors ("picture \"x.png\"").
  static Result<GameFile> Open(const std::filesystem::path& path, uint64_t maxBytes, const std::string& what,
                               Links links = Links::Follow);
  GameFile(GameFile&& other) noexcept;
  GameFile& operator=(GameFile&& other) noexcept;
  GameFile(const GameFile&) = delete;
  GameFile& operator=(const GameFile&) = delete;
  ~GameFile();

  // The file's size when it was opened.
  uint64_t Size() const { return size_; }
  // Fills `out` from where the last read ended; an error when the file ends first.
  Status ReadExactly(std::span<uint8_t> out);
  // The rest of the file, up to the size it had when opened.
  Result<std::vector<uint8_t>> ReadRest();

 private:
  GameFile(int fd, uint64_t size, std::string what) : fd_(fd), size_(size), what_(std::move(what)) {}
  int fd_ = -1;
  uint64_t size_ = 0;
  uint64_t at_ = 0;
  std::string what_;
};

// The whole of a file the game reads, opened as GameFile::Open does.
Result<std::vector<uint8_t>> ReadGameFile(const std::filesystem::path& path, uint64_t maxBytes, const std::string& what,
                                          Links links = Links::Follow);

}  // namespace muatan
