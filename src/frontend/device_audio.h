#pragma once
// Sound on the real device: the game's voices mixed into SDL's audio stream. AudioMixer does the
// mixing (tested without a device); DeviceAudio feeds it to SDL's callback on SDL's audio thread.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>

#include "media/audio_output.h"

namespace muatan {

class Log;

// Mixes any number of voices, each a clip at its own volume and pitch, once or looping, into
// interleaved 16-bit stereo at `outputRate`: clips are resampled from their own rate times the
// voice's pitch (a voice at pitch 2 plays through in half the time), mono clips play on both
// sides, overlapping voices add up (clipped at the 16-bit limits), and the master volume scales
// the sum. A one-shot voice ends when its clip has played through. Safe to use from two threads.
class AudioMixer {
 public:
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
  };
  const int rate_;
  mutable std::mutex mutex_;
  std::map<VoiceId, Voice> voices_;
  VoiceId next_ = 0;
  float master_ = 1;
};

class DeviceAudio : public AudioOutput {
 public:
  // The default sound device, or none (with one line in the log saying why) when there is no
  // device to be had: the game then plays in silence.
  static std::shared_ptr<DeviceAudio> Open(Log& log);
  DeviceAudio(const DeviceAudio&) = delete;
  DeviceAudio& operator=(const DeviceAudio&) = delete;
  ~DeviceAudio() override;

  void BeginFrame(int64_t, double) override {}
  VoiceId Start(ClipPtr clip, const VoiceSettings& settings) override { return mixer_.Start(std::move(clip), settings); }
  void Stop(VoiceId voice) override { mixer_.Stop(voice); }
  void Adjust(VoiceId voice, float volume, float pitch) override { mixer_.Adjust(voice, volume, pitch); }
  bool IsPlaying(VoiceId voice) const override { return mixer_.IsPlaying(voice); }
  void SetMasterVolume(float volume) override { mixer_.SetMasterVolume(volume); }
  float MasterVolume() const override { return mixer_.MasterVolume(); }

 private:
  static constexpr int kRate = 44100;
  DeviceAudio() : mixer_(kRate) {}
  static void Fill(void* self, uint8_t* stream, int bytes);
  uint32_t device_ = 0;
  AudioMixer mixer_;
};

}  // namespace muatan
