#pragma once
// The game's own files (the save store and its journals, the log, the data folder's lock and
// pictures) are plain files. A symbolic link or a special file (a FIFO, a device, a socket, a
// folder) where one of them belongs would send the game's writes outside its folder or block its
// reads for ever, so it is renamed aside, never followed, opened or deleted, and a fresh file can
// take its place. The player's things are never removed: a renamed link still points where it did.

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace muatan {

// An unused name beside `path` for setting it aside: "<path><tag><YYYYmmdd-HHMMSS>" (local time),
// with "-2", "-3" ... appended while that name, or that name with any of `companions` appended
// ("-wal"), is taken.
std::filesystem::path AsideName(const std::filesystem::path& path, std::string_view tag,
                                std::initializer_list<std::string_view> companions = {});

struct PlainFileCheck {
  enum class Outcome {
    kPlain,       // a regular file is there (or a folder left alone)
    kAbsent,      // nothing is there
    kMovedAside,  // something else was there and is renamed to `movedTo`; the name is free now
    kRefused,     // something else is there and cannot be moved (see `error`): do not use the name
  };
  Outcome outcome = Outcome::kAbsent;
  std::string found;  // what was there when it was not a plain file: "a symbolic link", "a FIFO"
  std::filesystem::path movedTo;
  std::string error;

  // The name can be opened as a file (or created) now.
  bool Usable() const { return outcome != Outcome::kRefused; }
  // One line for the log, naming `path`; empty for a plain file or nothing.
  std::string Message(const std::filesystem::path& path) const;
};

// Whether a folder where a file belongs is moved aside too. Where callers also name folders by the
// same path (the data directory's "SkinImg"), a folder is left alone and simply fails to open.
enum class FolderThere { kMoveAside, kLeave };

// Looks at `path` without following it: a regular file or nothing is left alone; anything else is
// renamed to AsideName(path, ".not-a-file-").
PlainFileCheck KeepPlainFile(const std::filesystem::path& path, FolderThere folder = FolderThere::kMoveAside);

}  // namespace muatan
