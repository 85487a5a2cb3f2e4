#pragma once
// Plays a sound clip on its node. The headless game keeps only whether it plays and how often it
// was started. Volume and pitch may change while it plays: the voice takes them at the end of
// each frame (a script setting the pitch of an engine loop as the engine revs).

#include <string>
#include <string_view>

#include "scene/component.h"
#include "scene/render_assets.h"

namespace muatan {

struct AudioSource : Component {
  static constexpr std::string_view kComponentName = "AudioSource";
  ClipRef clip;
  float volume = 1.0f;
  float pitch = 1.0f;  // playback rate, 1 as recorded; kept within kMinPitch..kMaxPitch when played
  bool loop = false;
  // Which of the player's volumes it follows: "engine" (the truck's own engine, tyres and
  // knocks), anything else the effects (the horn, the interface).
  std::string channel;
  bool playOnCreate = false;
  bool playing = false;
  int timesStarted = 0;
  // Kept in step by the engine's AudioSystem; scripts play through engine.Audio().
  void Play() { playing = true, ++timesStarted; }
  void Stop() { playing = false; }
  static void Register(ComponentBuilder<AudioSource>& c);
};

}  // namespace muatan
