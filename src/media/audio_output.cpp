#include "media/audio_output.h"

#include <algorithm>
#include <limits>

namespace muatan {

void HeadlessAudio::BeginFrame(int64_t frame, double seconds) {
  frame_ = frame;
  now_ = seconds;
  std::erase_if(voices_, [&](const auto& v) { return v.second.endsAt <= now_; });
}

VoiceId HeadlessAudio::Start(ClipPtr clip, const VoiceSettings& settings) {
  if (!clip) return 0;
  const float volume = std::clamp(settings.volume, 0.0f, 1.0f);
  plays_.push_back({clip->name, volume, settings.loop, frame_});
  const double endsAt = settings.loop ? std::numeric_limits<double>::infinity() : now_ + clip->Seconds();
  voices_[++next_] = {endsAt};
  return next_;
}

void HeadlessAudio::Stop(VoiceId voice) { voices_.erase(voice); }

bool HeadlessAudio::IsPlaying(VoiceId voice) const { return voices_.contains(voice); }

void HeadlessAudio::SetMasterVolume(float volume) { master_ = std::clamp(volume, 0.0f, 1.0f); }

int HeadlessAudio::StartCount(std::string_view clip) const {
  return static_cast<int>(std::count_if(plays_.begin(), plays_.end(), [&](const PlayRecord& p) { return p.clip == clip; }));
}

}  // namespace muatan
