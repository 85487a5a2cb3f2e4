#pragma once
// Sound clips: PCM16 samples decoded from WAV (our own RIFF reader: PCM 8 or 16 bits) or from
// Ogg Vorbis (libvorbisfile), and the clips of the asset folder by name.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace muatan {

class Log;

struct SoundClip {
  std::string name;
  int sampleRate = 0;
  int channels = 0;
  std::vector<int16_t> samples;  // interleaved by channel

  size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
  double Seconds() const { return sampleRate > 0 ? static_cast<double>(Frames()) / sampleRate : 0; }
};
using ClipPtr = std::shared_ptr<const SoundClip>;

// Clips longer than this are refused: a sound effect or a loop, not an album.
constexpr double kMaxClipSeconds = 600;

Result<SoundClip> DecodeWav(std::span<const uint8_t> bytes, std::string_view name);
Result<SoundClip> DecodeOgg(std::span<const uint8_t> bytes, std::string_view name);
// WAV or Ogg Vorbis, told apart by their first bytes.
Result<SoundClip> DecodeClip(std::span<const uint8_t> bytes, std::string_view name);

// The clips of assets/sounds/: "horn" is sounds/horn.wav or, when there is none, sounds/horn.ogg.
// Each is decoded once; a clip that is missing or does not decode is logged once, naming it, and
// reads as none from then on (the game plays silence for it).
class ClipLibrary {
 public:
  ClipLibrary(std::filesystem::path assetRoot, Log& log);
  ClipPtr Clip(std::string_view name);
  // A clip made in code (tests, generated sounds), under its own name.
  void Add(SoundClip clip);

 private:
  std::filesystem::path root_;
  Log& log_;
  std::map<std::string, ClipPtr, std::less<>> clips_;  // none: known not to decode
};

}  // namespace muatan
