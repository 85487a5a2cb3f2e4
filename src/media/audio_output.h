#pragma once
// Where sound goes: an interface a front end implements on the real device, and a headless
// implementation that plays nothing but records every voice started (clip, volume, frame).
//
// The engine calls BeginFrame once at the start of every frame, then starts and stops voices
// during it. A voice of a one-shot clip ends by itself when the clip has played through.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "media/sound_clip.h"

namespace muatan {

using VoiceId = uint64_t;  // 0 is no voice

struct VoiceSettings {
  float volume = 1.0f;  // 0 to 1, before the master volume
  bool loop = false;
};

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // The frame about to run and the unscaled time since the game began, in seconds.
  virtual void BeginFrame(int64_t frame, double seconds) = 0;
  // Starts a voice of `clip` (never null); 0 when no voice could be had.
  virtual VoiceId Start(ClipPtr clip, const VoiceSettings& settings) = 0;
  virtual void Stop(VoiceId voice) = 0;
  virtual bool IsPlaying(VoiceId voice) const = 0;
  virtual void SetMasterVolume(float volume) = 0;
  virtual float MasterVolume() const = 0;
};

// One voice started on a headless output.
struct PlayRecord {
  std::string clip;
  float volume = 1.0f;
  bool loop = false;
  int64_t frame = 0;
};

class HeadlessAudio : public AudioOutput {
 public:
  void BeginFrame(int64_t frame, double seconds) override;
  VoiceId Start(ClipPtr clip, const VoiceSettings& settings) override;
  void Stop(VoiceId voice) override;
  bool IsPlaying(VoiceId voice) const override;
  void SetMasterVolume(float volume) override;
  float MasterVolume() const override { return master_; }

  // Every voice started, oldest first.
  const std::vector<PlayRecord>& Plays() const { return plays_; }
  // How many voices of `clip` were started in all.
  int StartCount(std::string_view clip) const;
  size_t PlayingCount() const { return voices_.size(); }

 private:
  struct Voice {
    double endsAt;  // infinity for a loop
  };
  int64_t frame_ = 0;
  double now_ = 0;
  float master_ = 1.0f;
  VoiceId next_ = 0;
  std::map<VoiceId, Voice> voices_;
  std::vector<PlayRecord> plays_;
};

}  // namespace muatan
