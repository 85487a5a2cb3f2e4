/*
 * Simulates playback by bookkeeping: each voice keeps the seconds of its clip played up to a
 * moment of game time. BeginFrame moves the clock and drops one-shots that have played through,
 * while Start also logs each voice in a list that outlives it. A voice counts as playing while it
 * is in the map, so a natural end shows only at a frame's start.
 */
#include "media/audio_output.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace muatan {

// std::clamp would hand a NaN straight back, hence the test first; an infinite pitch also gives 1,
// not kMaxPitch.
float ClampPitch(float pitch) { return std::isfinite(pitch) ? std::clamp(pitch, kMinPitch, kMaxPitch) : 1.0f; }

float ClampVolume(float volume) { return std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f; }

bool HeadlessAudio::CatchUp(Voice& v) const {
  // Half a second at pitch 2 adds one second of clip.
  v.playedSeconds += (now_ - v.at) * v.settings.pitch;
  v.at = now_;
  return !v.settings.loop && v.playedSeconds >= v.clipSeconds;
}

void HeadlessAudio::BeginFrame(int64_t frame, double seconds) {
  frame_ = frame;
  now_ = seconds;
  for (auto it = voices_.begin(); it != voices_.end();) it = CatchUp(it->second) ? voices_.erase(it) : std::next(it);
}

VoiceId HeadlessAudio::Start(ClipPtr clip, const VoiceSettings& settings) {
  if (!clip) return 0;
  const VoiceSettings s{ClampVolume(settings.volume), settings.loop, ClampPitch(settings.pitch)};
  plays_.push_back({clip->name, s.volume, s.loop, s.pitch, frame_});
  // Incrementing first makes the first id 1, keeping 0 for no voice.
  voices_[++next_] = {s, clip->Seconds(), 0, now_};
  return next_;
}

void HeadlessAudio::Stop(VoiceId voice) { voices_.erase(voice); }

void HeadlessAudio::Adjust(VoiceId voice, float volume, float pitch) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  Voice& v = it->second;
  CatchUp(v);  // what played so far played at the old pitch
  v.settings.volume = ClampVolume(volume);
  v.settings.pitch = ClampPitch(pitch);
}

bool HeadlessAudio::IsPlaying(VoiceId voice) const { return voices_.contains(voice); }

std::optional<VoiceSettings> HeadlessAudio::Playing(VoiceId voice) const {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return std::nullopt;
  return it->second.settings;
}

void HeadlessAudio::SetMasterVolume(float volume) { master_ = ClampVolume(volume); }

int HeadlessAudio::StartCount(std::string_view clip) const {
  return static_cast<int>(std::count_if(plays_.begin(), plays_.end(), [&](const PlayRecord& p) { return p.clip == clip; }));
}

}  // namespace muatan
