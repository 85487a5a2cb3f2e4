#include "engine/audio_source.h"

#include "engine/component_registry.h"

namespace muatan {

void AudioSource::Register(ComponentBuilder<AudioSource>& c) {
  c.Property("clip", &AudioSource::clip)
      .Property("volume", &AudioSource::volume)
      .Property("pitch", &AudioSource::pitch)
      .Property("loop", &AudioSource::loop)
      .Property("playOnCreate", &AudioSource::playOnCreate)
      .State("playing", &AudioSource::playing)
      .State("timesStarted", &AudioSource::timesStarted);
}

}  // namespace muatan
