#include "media/audio_output.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <span>

#include "media/audio_mixer.h"

namespace muatan {

// std::clamp would hand a NaN straight back, hence the test first; an infinite pitch also gives 1,
// not kMaxPitch.
float ClampPitch(float pitch) { return std::isfinite(pitch) ? std::clamp(pitch, kMinPitch, kMaxPitch) : 1.0f; }

float ClampVolume(float volume) { return std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f; }

HeadlessAudio::HeadlessAudio() = default;
HeadlessAudio::~HeadlessAudio() = default;

void HeadlessAudio::RecordMix(int rate) {
  mixer_ = std::make_unique<AudioMixer>(std::max(rate, 1));
  mixer_->SetMasterVolume(master_);
  mixed_.clear();
  recorded_.clear();
  mixedFrames_ = static_cast<int64_t>(std::llround(now_ * mixer_->Rate()));
}

bool HeadlessAudio::CatchUp(Voice& v) const {
  // Half a second at pitch 2 adds one second of clip.
  v.playedSeconds += (now_ - v.at) * v.settings.pitch;
  v.at = now_;
  return !v.settings.loop && v.playedSeconds >= v.clipSeconds;
}

void HeadlessAudio::BeginFrame(int64_t frame, double seconds) {
  frame_ = frame;
  now_ = seconds;
  if (mixer_) {
    const int64_t upTo = static_cast<int64_t>(std::llround(seconds * mixer_->Rate()));
    if (upTo > mixedFrames_) {
      const size_t at = recorded_.size();
      recorded_.resize(at + static_cast<size_t>(upTo - mixedFrames_) * 2);
      mixer_->Mix(std::span<int16_t>(recorded_).subspan(at));
      mixedFrames_ = upTo;
    }
    std::erase_if(mixed_, [&](const auto& entry) { return !mixer_->IsPlaying(entry.second); });
  }
  for (auto it = voices_.begin(); it != voices_.end();) it = CatchUp(it->second) ? voices_.erase(it) : std::next(it);
}

VoiceId HeadlessAudio::Start(ClipPtr clip, const VoiceSettings& settings) {
  if (!clip) return 0;
  const VoiceSettings s{ClampVolume(settings.volume), settings.loop, ClampPitch(settings.pitch)};
  plays_.push_back({clip->name, s.volume, s.loop, s.pitch, frame_});
  voices_[++next_] = {s, clip->Seconds(), 0, now_};
  if (mixer_)
    if (const VoiceId m = mixer_->Start(clip, s)) mixed_[next_] = m;
  return next_;
}

void HeadlessAudio::Stop(VoiceId voice) {
  voices_.erase(voice);
  if (auto it = mixed_.find(voice); it != mixed_.end()) {
    mixer_->Stop(it->second);
    mixed_.erase(it);
  }
}

void HeadlessAudio::Adjust(VoiceId voice, float volume, float pitch) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  Voice& v = it->second;
  CatchUp(v);  // what played so far played at the old pitch
  v.settings.volume = ClampVolume(volume);
  v.settings.pitch = ClampPitch(pitch);
  if (auto m = mixed_.find(voice); m != mixed_.end()) mixer_->Adjust(m->second, v.settings.volume, v.settings.pitch);
}

bool HeadlessAudio::IsPlaying(VoiceId voice) const { return voices_.contains(voice); }

std::optional<VoiceSettings> HeadlessAudio::Playing(VoiceId voice) const {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return std::nullopt;
  return it->second.settings;
}

void HeadlessAudio::SetMasterVolume(float volume) {
  master_ = ClampVolume(volume);
  if (mixer_) mixer_->SetMasterVolume(master_);
}

int HeadlessAudio::StartCount(std::string_view clip) const {
  return static_cast<int>(std::count_if(plays_.begin(), plays_.end(), [&](const PlayRecord& p) { return p.clip == clip; }));
}

}  // namespace muatan
