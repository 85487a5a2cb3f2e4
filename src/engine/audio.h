#pragma once
// Sound in the engine: the audio players of the scene (AudioSource components) play clips of
// assets/sounds/ on an AudioOutput. Headless games and tests use HeadlessAudio, which records
// every voice started; a front end puts the real device in its place.
//
// A player has one main voice (Play: its own clip, volume, pitch and loop), which follows the
// player's volume and pitch as they change, and any number of one-shots layered over it
// (PlayOneShot), each at the player's pitch as it starts. A clip that is missing or does not
// decode is logged once and plays as silence. Voices of a player whose node is gone stop at the start of the next frame.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/refs.h"
#include "scene/asset_refs.h"
#include "scene/audio_source.h"
#include "media/audio_output.h"
#include "media/sound_clip.h"

namespace muatan {

class Log;

class AudioSystem {
 public:
  AudioSystem(std::filesystem::path assetRoot, Log& log);

  // The device sounds go to; HeadlessAudio until a front end gives its own.
  void UseOutput(std::shared_ptr<AudioOutput> output);
  AudioOutput& Output() { return *output_; }
  // The output when it is the recording one, else nullptr.
  HeadlessAudio* Headless() { return dynamic_cast<HeadlessAudio*>(output_.get()); }
  ClipLibrary& Clips() { return clips_; }

  // Starts the player's own clip at its volume, pitch and loop flag, replacing its main voice.
  void Play(AudioSource& source);
  // Stops the player's main voice and its one-shots.
  void Stop(AudioSource& source);
  bool IsPlaying(const AudioSource& source) const;
  // The player's main voice while it plays, else 0.
  VoiceId MainVoice(const AudioSource& source) const;
  // Plays `clip` once on `source` at `volume` (times the player's own volume), overlapping
  // whatever already plays on it. A player sounds at most kCopiesPerClip copies of one clip at
  // once: a copy more makes the oldest give way (a horn held down starts one every frame).
  void PlayOneShot(AudioSource& source, const ClipRef& clip, float volume = 1.0f);
  static constexpr int kCopiesPerClip = 4;

  // The player's master volume, kept across a change of output.
  void SetMasterVolume(float volume);
  float MasterVolume() const { return output_->MasterVolume(); }
  // The player's volume of the truck's engine sounds (players on the "engine" channel) and of
  // every other sound, 0 to 1, on top of each player's own volume.
  enum class Channel { Engine, Effects };
  void SetChannelVolume(Channel channel, float volume);
  float ChannelVolume(Channel channel) const { return channelVolume_[channel == Channel::Engine ? 0 : 1]; }
  // Holds every voice where it is (the game paused) or lets them go on.
  void SetPaused(bool paused) { output_->SetPaused(paused); }
  bool Paused() const { return output_->Paused(); }

  // How many voices of `clip` were started in all (silent plays of a broken clip not counted).
  int TimesStarted(std::string_view clip) const;

  // Called by the engine at the start of each frame.
  void BeginFrame(int64_t frame, double seconds);
  // Called by the engine once the frame's scripts have run: each main voice takes its player's
  // volume and pitch as they are now.
  void EndFrame();

 private:
  struct Voice {
    Ref<AudioSource> source;
    const AudioSource* owner;  // compared only, never followed
    VoiceId id;
    bool main;
    std::string clip;
    float volume;  // the player's, as last given to the output (times its channel's)
    float pitch;
  };
  VoiceId Start(AudioSource& source, const ClipRef& clip, float volume, bool loop, bool main);

  ClipLibrary clips_;
  std::shared_ptr<AudioOutput> output_;
  std::vector<Voice> voices_;
  std::map<std::string, int, std::less<>> starts_;
  float masterVolume_ = 1;
  float channelVolume_[2] = {1, 1};
  float GainOf(const AudioSource& source) const;
};

}  // namespace muatan
