#pragma once
// Plays a sound clip on its node. The headless game keeps only whether it plays and how often it
// was started.

#include <string_view>

#include "engine/component.h"
#include "engine/render_assets.h"

namespace muatan {

struct AudioSource : Component {
  static constexpr std::string_view kComponentName = "AudioSource";
  ClipRef clip;
  float volume = 1.0f;
  bool loop = false;
  bool playOnCreate = false;
  bool playing = false;
  int timesStarted = 0;
  // Kept in step by the engine's AudioSystem; scripts play through engine.Audio().
  void Play() { playing = true, ++timesStarted; }
  void Stop() { playing = false; }
  static void Register(ComponentBuilder<AudioSource>& c);
};

}  // namespace muatan
