#include "media/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace muatan {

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
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  // Cut off mid-wave a voice clicks: it fades out over a few milliseconds instead.
  const int fade = static_cast<int>(kStopFadeS * static_cast<float>(rate_));
  if (fade > 0) {
    it->second.fadeFrames = it->second.fadeLeft = fade;
    fading_.push_back(std::move(it->second));
  }
  voices_.erase(it);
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
  // Adds the voice's next frames to the sum; true once it has ended.
  auto play = [&](Voice& v) {
    const SoundClip& c = *v.clip;
    const size_t length = c.Frames();
    const double step = static_cast<double>(c.sampleRate) * v.pitch / rate_;
    const int channels = c.channels;
    // A sample of the clip at frame `f` and channel `ch` (mono plays on both sides; extra
    // channels beyond two are left out).
    auto sample = [&](size_t f, int ch) {
      const int from = channels == 1 ? 0 : std::min(ch, channels - 1);
      return static_cast<float>(c.samples[f * static_cast<size_t>(channels) + static_cast<size_t>(from)]);
    };
    for (size_t i = 0; i < frames; ++i) {
      if (v.position >= static_cast<double>(length)) {
        if (!v.loop) return true;
        v.position = std::fmod(v.position, static_cast<double>(length));
      }
      float volume = v.volume;
      if (v.fadeFrames > 0) {
        if (v.fadeLeft <= 0) return true;
        volume *= static_cast<float>(v.fadeLeft--) / static_cast<float>(v.fadeFrames);
      }
      const size_t f = static_cast<size_t>(v.position);
      const float t = static_cast<float>(v.position - static_cast<double>(f));
      const size_t next = f + 1 < length ? f + 1 : (v.loop ? 0 : f);
      for (int ch = 0; ch < 2; ++ch)
        sum[i * 2 + static_cast<size_t>(ch)] += (sample(f, ch) * (1 - t) + sample(next, ch) * t) * volume;
      v.position += step;
    }
    return (!v.loop && v.position >= static_cast<double>(length)) || (v.fadeFrames > 0 && v.fadeLeft <= 0);
  };
  for (auto it = voices_.begin(); it != voices_.end();) it = play(it->second) ? voices_.erase(it) : std::next(it);
  for (auto it = fading_.begin(); it != fading_.end();) it = play(*it) ? fading_.erase(it) : std::next(it);
  // The limiter: a frame louder than the ceiling turns the gain down to it at once; below, the
  // gain comes back toward 1.
  const float ceiling = kLimitCeiling * 32767.0f;
  const float release = 1.0f - std::exp(-1.0f / (kLimitReleaseS * static_cast<float>(rate_)));
  for (size_t i = 0; i < frames; ++i) {
    const float l = sum[i * 2] * master_, r = sum[i * 2 + 1] * master_;
    const float peak = std::max(std::fabs(l), std::fabs(r));
    gain_ += (1.0f - gain_) * release;
    if (peak * gain_ > ceiling) gain_ = ceiling / peak;
    stereo[i * 2] = static_cast<int16_t>(std::clamp(std::lround(l * gain_), -32768L, 32767L));
    stereo[i * 2 + 1] = static_cast<int16_t>(std::clamp(std::lround(r * gain_), -32768L, 32767L));
  }
  if (stereo.size() % 2) stereo.back() = 0;
}

}  // namespace muatan
