// The sound device's mix: voices add up and overlap, volumes and the master volume scale them,
// clips of another rate or one channel play at the right speed on both sides, a one-shot ends
// when it has played through and a loop wraps; without a device the game plays in silence.

#include "frontend/device_audio.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/log.h"

namespace muatan {
namespace {

// A clip whose samples are `values` on every channel, frame after frame.
ClipPtr Clip(std::vector<int16_t> values, int rate = 100, int channels = 1) {
  auto c = std::make_shared<SoundClip>();
  c->name = "test";
  c->sampleRate = rate;
  c->channels = channels;
  for (int16_t v : values)
    for (int ch = 0; ch < channels; ++ch) c->samples.push_back(v);
  return c;
}

// The next `frames` frames of the mix, left channel only (the right is checked equal).
std::vector<int> Left(AudioMixer& m, size_t frames) {
  std::vector<int16_t> stereo(frames * 2);
  m.Mix(stereo);
  std::vector<int> left;
  for (size_t i = 0; i < frames; ++i) {
    EXPECT_EQ(stereo[i * 2], stereo[i * 2 + 1]) << "frame " << i << ": both sides alike";
    left.push_back(stereo[i * 2]);
  }
  return left;
}

TEST(AudioMixer, VoicesMixScaledAddedAndClipped) {
  struct Case {
    const char* why;
    std::vector<std::pair<ClipPtr, VoiceSettings>> voices;
    float master;
    std::vector<int> want;
  } cases[] = {
      {"one clip plays through, then silence", {{Clip({100, 200, 300}), {}}}, 1, {100, 200, 300, 0, 0}},
      {"its volume scales it", {{Clip({100, 200, 300}), {0.5f, false}}}, 1, {50, 100, 150, 0, 0}},
      {"the master volume scales the mix", {{Clip({100, 200}), {}}, {Clip({1000}), {}}}, 0.5f, {550, 100, 0, 0, 0}},
      {"overlapping plays add up", {{Clip({100, 200}), {}}, {Clip({100, 200}), {}}}, 1, {200, 400, 0, 0, 0}},
      {"the limiter holds a sum beyond full scale at its ceiling",
       {{Clip({30000, -30000}), {}}, {Clip({30000, -30000}), {}}},
       1,
       {29490, -29490, 0, 0, 0}},
      {"a loop wraps", {{Clip({1, 2}), {1, true}}}, 1, {1, 2, 1, 2, 1}},
      {"a clip at half the rate plays each sample twice as long, between them in between",
       {{Clip({100, 300}, 50), {}}},
       1,
       {100, 200, 300, 300, 0}},
      {"a volume above one is one", {{Clip({100}), {4, false}}}, 1, {100, 0, 0, 0, 0}},
      {"a master volume of nothing is silence", {{Clip({100}), {}}}, 0, {0, 0, 0, 0, 0}},
      {"at pitch 2 a clip plays through in half the frames, every other sample",
       {{Clip({100, 200, 300, 400}), {1, false, 2}}},
       1,
       {100, 300, 0, 0, 0}},
      {"at pitch 0.5 it takes twice the frames, between samples in between",
       {{Clip({100, 300}), {1, false, 0.5f}}},
       1,
       {100, 200, 300, 300, 0}},
      {"pitch and the clip's own rate multiply", {{Clip({100, 200, 300, 400}, 50), {1, false, 4}}}, 1, {100, 300, 0, 0, 0}},
      {"a pitch beyond the range is its end", {{Clip({1, 2, 3, 4, 5, 6, 7, 8, 9}), {1, false, 100}}}, 1, {1, 5, 9, 0, 0}},
      {"a looping voice at pitch 2 wraps twice as often", {{Clip({1, 2, 3, 4}), {1, true, 2}}}, 1, {1, 3, 1, 3, 1}},
  };
  for (const Case& c : cases) {
    AudioMixer m(100);
    m.SetMasterVolume(c.master);
    for (const auto& [clip, settings] : c.voices) EXPECT_NE(m.Start(clip, settings), 0u) << c.why;
    EXPECT_EQ(Left(m, c.want.size()), c.want) << c.why;
  }
}

TEST(AudioMixer, OneShotsEndLoopsPlayOnUntilStopped) {
  AudioMixer m(100);
  const VoiceId once = m.Start(Clip({1, 2, 3}), {});
  const VoiceId loop = m.Start(Clip({5}), {1, true});
  Left(m, 2);
  EXPECT_TRUE(m.IsPlaying(once)) << "a frame of it is still to come";
  Left(m, 1);
  EXPECT_FALSE(m.IsPlaying(once)) << "played through";
  Left(m, 100);
  EXPECT_TRUE(m.IsPlaying(loop));
  m.Stop(loop);
  EXPECT_FALSE(m.IsPlaying(loop));
  EXPECT_EQ(Left(m, 3), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(m.PlayingCount(), 0u);

  // Stereo clips keep their sides.
  auto stereo = std::make_shared<SoundClip>();
  stereo->sampleRate = 100;
  stereo->channels = 2;
  stereo->samples = {10, -10, 20, -20};
  m.Start(stereo, {});
  std::vector<int16_t> out(4);
  m.Mix(out);
  EXPECT_EQ(out, (std::vector<int16_t>{10, -10, 20, -20}));

  // Clips that hold nothing play as no voice.
  EXPECT_EQ(m.Start(Clip({}), {}), 0u);
  EXPECT_EQ(m.Start(nullptr, {}), 0u);
  m.SetMasterVolume(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(m.MasterVolume(), 0) << "a master volume that is not a number is silence";
}

TEST(AudioMixer, TheLimiterHoldsALoudMixAtItsCeilingAndLetsGoOverItsReleaseTime) {
  const int rate = 1000;
  AudioMixer m(rate);
  const int ceiling = static_cast<int>(std::lround(AudioMixer::kLimitCeiling * 32767));
  const VoiceId a = m.Start(Clip({30000}, rate), {1, true});
  const VoiceId b = m.Start(Clip({30000}, rate), {1, true});
  for (int s : Left(m, 50)) EXPECT_EQ(s, ceiling) << "two loud voices sum to the ceiling, not beyond";
  m.Stop(a);
  m.Stop(b);
  Left(m, 10);  // their fades
  m.Start(Clip({10000}, rate), {1, true});
  const std::vector<int> after = Left(m, rate);
  EXPECT_LT(after.front(), 10000 * AudioMixer::kLimitCeiling) << "right after the loud mix, still turned down";
  EXPECT_GT(after.back(), 9900) << "a release time later, back to its own loudness";
  EXPECT_TRUE(std::is_sorted(after.begin(), after.end())) << "coming back up smoothly";
}

TEST(AudioMixer, AStoppedVoiceFadesOutInsteadOfClicking) {
  const int rate = 1000;  // the fade is five frames long here
  AudioMixer m(rate);
  const VoiceId loop = m.Start(Clip({10000}, rate), {1, true});
  Left(m, 3);
  m.Stop(loop);
  EXPECT_FALSE(m.IsPlaying(loop)) << "stopped at once for whoever asks";
  EXPECT_EQ(Left(m, 7), (std::vector<int>{10000, 8000, 6000, 4000, 2000, 0, 0}));
}

TEST(AudioMixer, APlayingVoiceTakesANewPitchAndVolumeWhereItIs) {
  AudioMixer m(100);
  const VoiceId loop = m.Start(Clip({0, 100, 200, 300}), {1, true});
  EXPECT_EQ(Left(m, 2), (std::vector<int>{0, 100}));
  m.Adjust(loop, 0.5f, 2);
  EXPECT_EQ(Left(m, 4), (std::vector<int>{100, 0, 100, 0})) << "from the third sample on, every other one, at half volume";
  m.Adjust(loop, 1, 0.5f);
  EXPECT_EQ(Left(m, 3), (std::vector<int>{200, 250, 300}));

  // A one-shot of eight frames, sped up after two of them, ends three frames later.
  const VoiceId once = m.Start(Clip({0, 0, 0, 0, 0, 0, 0, 0}), {});
  m.Stop(loop);
  Left(m, 2);
  m.Adjust(once, 1, 2);
  Left(m, 2);
  EXPECT_TRUE(m.IsPlaying(once));
  Left(m, 1);
  EXPECT_FALSE(m.IsPlaying(once));
  m.Adjust(once, 1, 1);  // ended: nothing to change
  EXPECT_EQ(m.PlayingCount(), 0u);
}

TEST(DeviceAudio, NoDeviceIsSilenceAndOneLineInTheLog) {
  const char* before = getenv("SDL_AUDIODRIVER");
  const std::string saved = before ? before : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  Log log;
  EXPECT_EQ(DeviceAudio::Open(log), nullptr);
  EXPECT_EQ(log.CountContaining("no sound device"), 1u);
  EXPECT_EQ(log.Lines().size(), 1u);
  if (before) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else unsetenv("SDL_AUDIODRIVER");
}

TEST(DeviceAudio, TheDummyDeviceTakesVoices) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Log log;
  auto audio = DeviceAudio::Open(log);
  unsetenv("SDL_AUDIODRIVER");
  if (!audio) GTEST_SKIP() << "SDL has no dummy sound driver here";
  const VoiceId v = audio->Start(Clip(std::vector<int16_t>(44100, 1000), 44100), {1, true});
  EXPECT_TRUE(audio->IsPlaying(v));
  audio->SetMasterVolume(0.25f);
  EXPECT_FLOAT_EQ(audio->MasterVolume(), 0.25f);
  audio->Stop(v);
  EXPECT_FALSE(audio->IsPlaying(v));
}

}  // namespace
}  // namespace muatan
