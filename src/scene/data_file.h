#pragma once
// The game's data files (scenes, prefabs, materials, ground meshes, vehicle settings) are JSON.
// This is the one reader and writer of that text: everything else, in the scene and above it,
// sees the values it makes. A file's number, text, list or object becomes a value of that shape
// (objects as records); vectors, colours, rotations and node references are written as files write
// them ([x, y, z], "RRGGBBAA", Euler degrees, the node's path).

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "scene/value.h"

namespace muatan {

// Deepest nesting of lists and objects a data file may hold.
inline constexpr size_t kMaxDataDepth = 64;

// A data file read whole. Fails naming the file, and where it can the node and the entry:
// unreadable, not JSON, nested too deep, a number out of range (1e400).
Result<Value> ReadDataFile(const std::filesystem::path& path);

// Text as one value, failing with the parser's own words alone (no file, no place); nesting
// deeper than kMaxDataDepth fails too.
Result<Value> ParseValueText(std::string_view text);

// The value as a file writes it: on one line, or indented by `indent` spaces a level.
std::string WriteDataText(const Value& value, int indent = -1);

}  // namespace muatan
