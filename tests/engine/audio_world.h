#pragma once
// The engine's audio players on the recording output, on a scene of three players: a truck with
// a horn script, a rain loop that plays on creation and an engine loop on the engine channel.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "media/media_fixture.h"
#include "support/test_world.h"

namespace muatan::testing {

// Sounds a one-shot of its clip field on its node's audio player, as a horn does.
class Horn : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "Horn";
  static void Register(ClassBuilder<Horn>& c) {
    c.Field("klakson", &Horn::klakson).Field("volume", &Horn::volume).Method("Honk", &Horn::Honk);
  }
  ClipRef klakson;
  float volume = 1.0f;
  void Honk() { GetEngine().Audio().PlayOneShot(*Node().Get<AudioSource>(), klakson, volume); }
};

class AudioTest : public ::testing::Test {
 protected:
  AudioTest() {
    world.registry.Add<Horn>();
    const std::vector<uint8_t> beep = ReadBytes(Fixture("tone_mono16.wav"));
    world.assets.Write("sounds/beep.wav", std::string(beep.begin(), beep.end()));
    world.assets.Write("sounds/broken.wav", "RIFF....WAVEnot really");
    world.assets.Scene("S", R"({"nodes": [
      {"path": "/Truck", "components": {"AudioSource": {"clip": "broken", "volume": 0.5}},
       "scripts": [{"class": "Horn", "fields": {"klakson": "beep", "volume": 0.8}}]},
      {"path": "/Rain", "components": {"AudioSource": {"clip": "beep", "volume": 0.6, "loop": true, "playOnCreate": true}}},
      {"path": "/Engine", "components": {"AudioSource": {"clip": "beep", "volume": 0.5, "loop": true, "channel": "engine"}}}]})");
  }
  Engine& Start() {
    Engine& e = world.Start();
    EXPECT_TRUE(e.LoadSceneNow("S"));
    return e;
  }
  HeadlessAudio& Recorded() { return *world.engine->Audio().Headless(); }
  AudioSource& Player(const char* path) { return *world.Node("S", path).Get<AudioSource>(); }
  testing::TestWorld world;
};

}  // namespace muatan::testing
