#include "engine/audio.h"

#include <algorithm>
#include <cstddef>

#include "scene/node.h"

namespace muatan {

AudioSystem::AudioSystem(std::filesystem::path assetRoot, Log& log)
    : clips_(std::move(assetRoot), log), output_(std::make_shared<HeadlessAudio>()) {}

void AudioSystem::UseOutput(std::shared_ptr<AudioOutput> output) {
  for (const Voice& v : voices_) output_->Stop(v.id);
  voices_.clear();
  const bool paused = output_->Paused();
  output_ = output ? std::move(output) : std::make_shared<HeadlessAudio>();
  output_->SetPaused(paused);
  output_->SetMasterVolume(masterVolume_);
}

void AudioSystem::SetMasterVolume(float volume) {
  masterVolume_ = ClampVolume(volume);
  output_->SetMasterVolume(masterVolume_);
}

void AudioSystem::SetChannelVolume(Channel channel, float volume) {
  channelVolume_[channel == Channel::Engine ? 0 : 1] = ClampVolume(volume);
  for (Voice& v : voices_)
    if (const AudioSource* source = v.source.Get()) output_->Adjust(v.id, v.volume * GainOf(*source), v.pitch);
}

float AudioSystem::GainOf(const AudioSource& source) const {
  return ChannelVolume(source.channel == "engine" ? Channel::Engine : Channel::Effects);
}

VoiceId AudioSystem::Start(AudioSource& source, const ClipRef& clip, float volume, bool loop, bool main) {
  ClipPtr data = clips_.Clip(clip.name);
  if (!data) return 0;
  const float pitch = ClampPitch(source.pitch);
  const VoiceId id = output_->Start(data, {volume * GainOf(source), loop, pitch});
  if (id == 0) return 0;
  ++starts_[clip.name];
  Ref<AudioSource> ref = source.node ? source.node->GetRef<AudioSource>() : Ref<AudioSource>();
  voices_.push_back({ref, &source, id, main, clip.name, volume, pitch});
  return id;
}

// Removes only the main voice; one-shots on the same player go on.
void AudioSystem::Play(AudioSource& source) {
  std::erase_if(voices_, [&](const Voice& v) {
    if (v.owner != &source || !v.main) return false;
    output_->Stop(v.id);
    return true;
  });
  source.Play();
  Start(source, source.clip, source.volume, source.loop, true);
}

void AudioSystem::Stop(AudioSource& source) {
  std::erase_if(voices_, [&](const Voice& v) {
    if (v.owner != &source) return false;
    output_->Stop(v.id);
    return true;
  });
  source.Stop();
}

bool AudioSystem::IsPlaying(const AudioSource& source) const {
  return std::any_of(voices_.begin(), voices_.end(),
                     [&](const Voice& v) { return v.owner == &source && output_->IsPlaying(v.id); });
}

VoiceId AudioSystem::MainVoice(const AudioSource& source) const {
  for (const Voice& v : voices_)
    if (v.owner == &source && v.main && output_->IsPlaying(v.id)) return v.id;
  return 0;
}

void AudioSystem::PlayOneShot(AudioSource& source, const ClipRef& clip, float volume) {
  const VoiceId id = Start(source, clip, volume * source.volume, false, false);
  if (id == 0) return;
  // The copies of this clip on this player, oldest first (the one just started is the last).
  std::vector<size_t> copies;
  for (size_t i = 0; i < voices_.size(); ++i) {
    const Voice& v = voices_[i];
    if (v.owner == &source && !v.main && v.clip == clip.name && output_->IsPlaying(v.id)) copies.push_back(i);
  }
  if (copies.size() <= static_cast<size_t>(kCopiesPerClip)) return;
  const size_t oldest = copies.front();
  output_->Stop(voices_[oldest].id);
  voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(oldest));
}

int AudioSystem::TimesStarted(std::string_view clip) const {
  auto it = starts_.find(clip);
  return it == starts_.end() ? 0 : it->second;
}

// The raw owner pointer may dangle once a node is gone, so the player is reached through its
// reference.
void AudioSystem::BeginFrame(int64_t frame, double seconds) {
  output_->BeginFrame(frame, seconds);
  std::erase_if(voices_, [&](const Voice& v) {
    AudioSource* source = v.source.Get();
    if (!source) {
      output_->Stop(v.id);  // its node is gone
      return true;
    }
    if (output_->IsPlaying(v.id)) return false;
    if (v.main) source->playing = false;  // played through
    return true;
  });
}

void AudioSystem::EndFrame() {
  for (Voice& v : voices_) {
    const AudioSource* source = v.main ? v.source.Get() : nullptr;
    if (!source) continue;
    const float pitch = ClampPitch(source->pitch);
    if (source->volume == v.volume && pitch == v.pitch) continue;
    v.volume = source->volume;
    v.pitch = pitch;
    output_->Adjust(v.id, v.volume * GainOf(*source), v.pitch);
  }
}

}  // namespace muatan
