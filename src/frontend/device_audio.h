#pragma once
// Sound on the real device: the game's voices mixed into SDL's audio stream. AudioMixer
// (media/audio_mixer.h) does the mixing; DeviceAudio feeds it to SDL's callback on SDL's audio
// thread.

#include <cstdint>
#include <memory>

#include "media/audio_mixer.h"
#include "media/audio_output.h"

namespace muatan {

class Log;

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
  // The device stops asking for sound, so every voice keeps its place.
  void SetPaused(bool paused) override;

 private:
  static constexpr int kRate = 44100;
  DeviceAudio() : mixer_(kRate) {}
  static void Fill(void* self, uint8_t* stream, int bytes);
  uint32_t device_ = 0;
  AudioMixer mixer_;
};

}  // namespace muatan
