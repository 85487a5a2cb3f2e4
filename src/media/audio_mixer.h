#pragma once
// The mix of the game's voices: any number of them, each a clip at its own volume and pitch, once
// or looping, into interleaved 16-bit stereo at `outputRate`. Clips are resampled from their own
// rate times the voice's pitch (a voice at pitch 2 plays through in half the time), mono clips
// play on both sides, overlapping voices add up and the master volume scales the sum. A limiter
// keeps the sum within kLimitCeiling of full scale: loud overlaps are turned down at once and
// come back up over kLimitReleaseS, never clipped into a buzz. A one-shot voice ends when its
// clip has played through; a voice stopped fades out over kStopFadeS. Safe to use from two threads (the device's mixes on its own).

#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <vector>

#include "media/audio_output.h"

namespace muatan {

class AudioMixer {
 public:
  // The loudest the mix plays, as a share of full scale, and how fast the limiter lets go.
  static constexpr float kLimitCeiling = 0.9f;
  static constexpr float kLimitReleaseS = 0.25f;
  // A voice stopped fades out over this long rather than clicking.
  static constexpr float kStopFadeS = 0.005f;

  explicit AudioMixer(int outputRate) : rate_(outputRate) {}
  VoiceId Start(ClipPtr clip, const VoiceSettings& settings);
  void Stop(VoiceId voice);
  void Adjust(VoiceId voice, float volume, float pitch);
  bool IsPlaying(VoiceId voice) const;
  void SetMasterVolume(float volume);
  float MasterVolume() const;
  size_t PlayingCount() const;
  // Fills `stereo` (left, right, left, ...) with the next frames of the mix.
  void Mix(std::span<int16_t> stereo);
  int Rate() const { return rate_; }

 private:
  struct Voice {
    ClipPtr clip;
    double position = 0;  // in the clip's frames
    float volume = 1;
    bool loop = false;
    float pitch = 1;
    int fadeFrames = 0, fadeLeft = 0;  // of the fade after a stop; 0 frames while it plays on
  };
  const int rate_;
  mutable std::mutex mutex_;
  std::map<VoiceId, Voice> voices_;
  std::vector<Voice> fading_;  // stopped, fading out
  VoiceId next_ = 0;
  float master_ = 1;
  float gain_ = 1;  // the limiter's, 1 when the mix is quiet enough
};

}  // namespace muatan
