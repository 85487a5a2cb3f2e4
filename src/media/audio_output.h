#pragma once
// Where sound goes: an interface a front end implements on the real device, and a headless
// implementation that plays nothing but records every voice started (clip, volume, pitch, frame).
//
// The engine calls BeginFrame once at the start of every frame, then starts, adjusts and stops
// voices during it. A voice of a one-shot clip ends by itself when the clip has played through,
// sooner at a higher pitch.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media/sound_clip.h"

namespace muatan {

using VoiceId = uint64_t;  // 0 is no voice

class AudioMixer;

// The playback rate a voice may take: a factor on the clip's own rate, 1 as recorded. Beyond
// these a clip no longer sounds like itself, and a rate near zero would hold a voice for ever.
constexpr float kMinPitch = 0.25f;
constexpr float kMaxPitch = 4.0f;
// `pitch` within the range; a pitch that is not a number plays as recorded.
float ClampPitch(float pitch);
// `volume` from 0 to 1; a volume that is not a number is silence.
float ClampVolume(float volume);

struct VoiceSettings {
  float volume = 1.0f;  // 0 to 1, before the master volume
  bool loop = false;
  float pitch = 1.0f;   // playback rate, kMinPitch to kMaxPitch: 2 plays an octave up in half the time
};

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // The frame about to run and the unscaled time since the game began, in seconds.
  virtual void BeginFrame(int64_t frame, double seconds) = 0;
  // Starts a voice of `clip` (never null); 0 when no voice could be had.
  virtual VoiceId Start(ClipPtr clip, const VoiceSettings& settings) = 0;
  virtual void Stop(VoiceId voice) = 0;
  // Changes a playing voice's volume and pitch from its next sample on (nothing for a voice
  // that has ended); a loop keeps its place in the clip.
  virtual void Adjust(VoiceId voice, float volume, float pitch) = 0;
  virtual bool IsPlaying(VoiceId voice) const = 0;
  virtual void SetMasterVolume(float volume) = 0;
  virtual float MasterVolume() const = 0;
  // A paused output holds every voice where it is, silent, until it goes on.
  virtual void SetPaused(bool paused) { paused_ = paused; }
  bool Paused() const { return paused_; }

 private:
  bool paused_ = false;
};

// One voice started on a headless output, as it started.
struct PlayRecord {
  std::string clip;
  float volume = 1.0f;
  bool loop = false;
  float pitch = 1.0f;
  int64_t frame = 0;
};

class HeadlessAudio : public AudioOutput {
 public:
  HeadlessAudio();
  ~HeadlessAudio() override;
  void BeginFrame(int64_t frame, double seconds) override;
  VoiceId Start(ClipPtr clip, const VoiceSettings& settings) override;
  void Stop(VoiceId voice) override;
  void Adjust(VoiceId voice, float volume, float pitch) override;
  bool IsPlaying(VoiceId voice) const override;
  void SetMasterVolume(float volume) override;
  float MasterVolume() const override { return master_; }

  // A playing voice's volume, loop and pitch as they are now; nullopt once it has ended.
  std::optional<VoiceSettings> Playing(VoiceId voice) const;

  // Every voice started, oldest first.
  const std::vector<PlayRecord>& Plays() const { return plays_; }
  // How many voices of `clip` were started in all.
  int StartCount(std::string_view clip) const;
  size_t PlayingCount() const { return voices_.size(); }

  // From now on also mixes what plays, as the sound device would at `rate` frames a second, and
  // keeps the mix: at each frame's start, the sound of the time since the last one.
  void RecordMix(int rate);
  // The mix recorded so far, interleaved stereo (left, right, ...); empty unless recording.
  const std::vector<int16_t>& RecordedMix() const { return recorded_; }

 private:
  struct Voice {
    VoiceSettings settings;
    double clipSeconds;     // how long the clip plays at pitch 1
    double playedSeconds;   // of the clip, as of `at`
    double at;              // the game's time `playedSeconds` was counted to
  };
  // Counts what `v` has played up to now; true when a one-shot has played through.
  bool CatchUp(Voice& v) const;
  int64_t frame_ = 0;
  double now_ = 0;
  float master_ = 1.0f;
  VoiceId next_ = 0;
  std::map<VoiceId, Voice> voices_;
  std::vector<PlayRecord> plays_;
  std::unique_ptr<AudioMixer> mixer_;  // while recording the mix
  std::map<VoiceId, VoiceId> mixed_;   // a voice's own in the mixer
  std::vector<int16_t> recorded_;
  int64_t mixedFrames_ = 0;
};

}  // namespace muatan
