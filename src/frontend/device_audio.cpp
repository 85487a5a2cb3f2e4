/*
 * Mixes playing clips into 16-bit stereo and feeds the result to an SDL playback device. The
 * game's side starts, adjusts and stops voices in a map keyed by id, while SDL's audio thread
 * calls Fill, which passes its buffer on to Mix. One mutex guards the map, the id counter and the
 * master volume between the two. A voice leaves the map when it is stopped or when Mix finds it
 * played out, so presence in the map is what counts as playing.
 */
#include "frontend/device_audio.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/log.h"

namespace muatan {

// Gives back 0 for a clip with nothing to play; real ids count up from 1. Mix relies on this
// check, since wrapping a position by a length of 0 yields NaN.
VoiceId AudioMixer::Start(ClipPtr clip, const VoiceSettings& settings) {
  if (!clip || clip->Frames() == 0 || clip->sampleRate <= 0 || clip->channels <= 0) return 0;
  std::lock_guard lock(mutex_);
  const VoiceId id = ++next_;
  voices_[id] = Voice{std::move(clip), 0, ClampVolume(settings.volume), settings.loop, ClampPitch(settings.pitch)};
  return id;
}

void AudioMixer::Adjust(VoiceId voice, float volume, float pitch) {
  std::lock_guard lock(mutex_);
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  it->second.volume = ClampVolume(volume);
  it->second.pitch = ClampPitch(pitch);
}

void AudioMixer::Stop(VoiceId voice) {
  std::lock_guard lock(mutex_);
  voices_.erase(voice);
}

bool AudioMixer::IsPlaying(VoiceId voice) const {
  std::lock_guard lock(mutex_);
  return voices_.contains(voice);
}

void AudioMixer::SetMasterVolume(float volume) {
  std::lock_guard lock(mutex_);
  master_ = ClampVolume(volume);
}

float AudioMixer::MasterVolume() const {
  std::lock_guard lock(mutex_);
  return master_;
}

size_t AudioMixer::PlayingCount() const {
  std::lock_guard lock(mutex_);
  return voices_.size();
}

void AudioMixer::Mix(std::span<int16_t> stereo) {
  const size_t frames = stereo.size() / 2;
  std::vector<float> sum(frames * 2, 0.0f);
  std::lock_guard lock(mutex_);
  for (auto it = voices_.begin(); it != voices_.end();) {
    Voice& v = it->second;
    const SoundClip& c = *v.clip;
    const size_t length = c.Frames();
    // Clip frames per output frame: a 22050 Hz clip at pitch 2 with output at 44100 Hz moves on by
    // 1 frame.
    const double step = static_cast<double>(c.sampleRate) * v.pitch / rate_;
    const int channels = c.channels;
    // A sample of the clip at frame `f` and channel `ch` (mono plays on both sides; extra
    // channels beyond two are left out).
    auto sample = [&](size_t f, int ch) {
      const int from = channels == 1 ? 0 : std::min(ch, channels - 1);
      return static_cast<float>(c.samples[f * static_cast<size_t>(channels) + static_cast<size_t>(from)]);
    };
    bool ended = false;
    for (size_t i = 0; i < frames; ++i) {
      if (v.position >= static_cast<double>(length)) {
        if (!v.loop) {
          ended = true;
          break;
        }
        // A step may be longer than a short clip, so the remainder is taken: position 25.5 in a
        // clip of 10 frames becomes 5.5.
        v.position = std::fmod(v.position, static_cast<double>(length));
      }
      const size_t f = static_cast<size_t>(v.position);
      const float t = static_cast<float>(v.position - static_cast<double>(f));
      // The frame to blend towards: after the last one a loop takes frame 0, which smooths the
      // seam, and a one-shot holds its last frame.
      const size_t next = f + 1 < length ? f + 1 : (v.loop ? 0 : f);
      for (int ch = 0; ch < 2; ++ch)
        sum[i * 2 + static_cast<size_t>(ch)] += (sample(f, ch) * (1 - t) + sample(next, ch) * t) * v.volume;
      v.position += step;
    }
    if (ended || (!v.loop && v.position >= static_cast<double>(length))) it = voices_.erase(it);
    else ++it;
  }
  // Clipping waits until the master volume is applied: 30000 and 10000 at master 0.5 give an
  // unclipped 20000.
  for (size_t i = 0; i < frames * 2; ++i)
    stereo[i] = static_cast<int16_t>(std::clamp(std::lround(sum[i] * master_), -32768L, 32767L));
  if (stereo.size() % 2) stereo.back() = 0;
}

std::shared_ptr<DeviceAudio> DeviceAudio::Open(Log& log) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log.Warning(std::string("no sound device (") + SDL_GetError() + "); the game plays in silence");
    return nullptr;
  }
  std::shared_ptr<DeviceAudio> audio(new DeviceAudio());
  SDL_AudioSpec want{}, have{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &DeviceAudio::Fill;
  want.userdata = audio.get();
  // No changes allowed: SDL converts to whatever the device plays. It opens paused.
  audio->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (audio->device_ == 0) {
    log.Warning(std::string("no sound device (") + SDL_GetError() + "); the game plays in silence");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  SDL_PauseAudioDevice(audio->device_, 0);
  const char* driver = SDL_GetCurrentAudioDriver();
  log.Info(std::string("sound on ") + (driver ? driver : "?") + " at " + std::to_string(kRate) + " Hz");
  return audio;
}

DeviceAudio::~DeviceAudio() {
  // Closing waits for a running callback to finish, and mixer_ is destroyed after this body, so
  // Fill still has its mixer to the end.
  if (device_) SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void DeviceAudio::Fill(void* self, uint8_t* stream, int bytes) {
  auto* samples = reinterpret_cast<int16_t*>(stream);
  static_cast<DeviceAudio*>(self)->mixer_.Mix({samples, static_cast<size_t>(bytes) / sizeof(int16_t)});
}

}  // namespace muatan
