#include "scene/audio_source.h"

#include "scene/component_registry.h"

namespace muatan {

void AudioSource::Register(ComponentBuilder<AudioSource>& c) {
  c.Property("clip", &AudioSource::clip)
      .Property("volume", &AudioSource::volume)
      .Property("pitch", &AudioSource::pitch)
      .Property("loop", &AudioSource::loop)
      .Property("channel", &AudioSource::channel)
      .Property("playOnCreate", &AudioSource::playOnCreate)
      .State("playing", &AudioSource::playing)
      .State("timesStarted", &AudioSource::timesStarted);
}

}  // namespace muatan
