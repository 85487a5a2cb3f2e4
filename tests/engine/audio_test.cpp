// The engine's audio players on the recording output: overlapping one-shots, a few copies of a
// clip at once, voices that end, a paused game, volumes and pitch, play-on-create and removed
// nodes, and broken clips.

#include <gtest/gtest.h>

#include <memory>

#include "engine/audio_world.h"

namespace muatan {
namespace {

using testing::AudioTest;
using testing::Horn;

TEST_F(AudioTest, OneShotsOverlapWhatAlreadyPlaysAndAreRecordedWithTheirFrame) {
  Engine& e = Start();
  Horn& horn = *world.Node("S", "/Truck").GetScript<Horn>();
  e.RunFrame();
  horn.Honk();
  horn.Honk();
  e.RunFrame();
  horn.Honk();
  const std::vector<PlayRecord>& plays = Recorded().Plays();
  ASSERT_EQ(plays.size(), 4u);
  EXPECT_EQ(plays[0].clip, "beep");  // the rain loop, on creation
  EXPECT_TRUE(plays[0].loop);
  EXPECT_FLOAT_EQ(plays[0].volume, 0.6f);
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(plays[i].clip, "beep");
    EXPECT_FALSE(plays[i].loop);
    EXPECT_FLOAT_EQ(plays[i].volume, 0.4f) << "the one-shot's volume times the player's";
  }
  EXPECT_EQ(plays[1].frame, 1);
  EXPECT_EQ(plays[2].frame, 1);
  EXPECT_EQ(plays[3].frame, 2);
  EXPECT_EQ(Recorded().PlayingCount(), 4u) << "all of them at once";
  EXPECT_EQ(e.Audio().TimesStarted("beep"), 4);
  EXPECT_TRUE(e.Audio().IsPlaying(Player("/Truck")));
}

TEST_F(AudioTest, APlayerSoundsAFewCopiesOfOneClipAtOnceTheOldestGivingWayEveryStartCounted) {
  Engine& e = Start();
  Horn& horn = *world.Node("S", "/Truck").GetScript<Horn>();
  e.RunFrame();
  const size_t rain = Recorded().PlayingCount();
  for (int i = 0; i < 10; ++i) {
    horn.Honk();
    e.RunFrame();
  }
  EXPECT_EQ(e.Audio().TimesStarted("beep"), 1 + 10) << "the rain loop and every honk";
  EXPECT_EQ(Recorded().PlayingCount(), rain + AudioSystem::kCopiesPerClip) << "the newest copies sound";
  const std::vector<PlayRecord>& plays = Recorded().Plays();
  EXPECT_EQ(plays.back().frame, 10);
  // The cap is per clip and per player: another player's copies of the same clip play on.
  AudioSource& other = Player("/Rain");
  for (int i = 0; i < 2; ++i) e.Audio().PlayOneShot(other, ClipRef{"beep"});
  EXPECT_EQ(Recorded().PlayingCount(), rain + AudioSystem::kCopiesPerClip + 2);
  EXPECT_TRUE(e.Audio().IsPlaying(other));
}

TEST_F(AudioTest, AOneShotEndsWhenItHasPlayedThroughAndALoopDoesNot) {
  Engine& e = Start();
  world.Node("S", "/Truck").GetScript<Horn>()->Honk();
  e.RunFrames(14);  // the beep lasts 0.25 s: 15 frames
  EXPECT_TRUE(e.Audio().IsPlaying(Player("/Truck")));
  e.RunFrames(2);
  EXPECT_FALSE(e.Audio().IsPlaying(Player("/Truck")));
  e.RunFrames(600);
  EXPECT_TRUE(e.Audio().IsPlaying(Player("/Rain")));
  EXPECT_TRUE(Player("/Rain").playing);
  e.Audio().Stop(Player("/Rain"));
  EXPECT_FALSE(e.Audio().IsPlaying(Player("/Rain")));
  EXPECT_FALSE(Player("/Rain").playing);
}

TEST_F(AudioTest, APausedGameHoldsItsSoundsWhereTheyAre) {
  Engine& e = Start();
  world.Node("S", "/Truck").GetScript<Horn>()->Honk();
  e.RunFrames(10);  // of the beep's 15 frames
  e.SetPaused(true);
  EXPECT_TRUE(Recorded().Paused());
  e.RunFrames(600);
  EXPECT_TRUE(e.Audio().IsPlaying(Player("/Truck"))) << "the beep waits, part played";
  e.SetPaused(false);
  EXPECT_FALSE(Recorded().Paused());
  e.RunFrames(4);
  EXPECT_TRUE(e.Audio().IsPlaying(Player("/Truck")));
  e.RunFrames(2);
  EXPECT_FALSE(e.Audio().IsPlaying(Player("/Truck"))) << "and ends when the rest of it has played";
}

TEST_F(AudioTest, APlayingLoopTakesItsPlayersVolumeAndPitchKeptInRange) {
  Engine& e = Start();
  AudioSource& rain = Player("/Rain");
  const VoiceId voice = e.Audio().MainVoice(rain);
  ASSERT_NE(voice, 0u);
  struct Case {
    const char* why;
    float pitch, volume;
    float wantPitch, wantVolume;
  } cases[] = {
      {"higher and quieter", 1.7f, 0.3f, 1.7f, 0.3f},
      {"lower", 0.5f, 0.3f, 0.5f, 0.3f},
      {"too high a pitch is the highest", 50, 1, kMaxPitch, 1},
      {"nothing is the lowest", 0, 1, kMinPitch, 1},
      {"a negative pitch is the lowest", -2, 1, kMinPitch, 1},
      {"not a number plays as recorded", std::nanf(""), 1, 1, 1},
      {"a volume that is not a number is silence", 1, std::nanf(""), 1, 0},
      {"a volume above one is one", 1, 3, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    rain.pitch = c.pitch;
    rain.volume = c.volume;
    e.RunFrame();
    ASSERT_EQ(e.Audio().MainVoice(rain), voice) << "the same voice plays on";
    const std::optional<VoiceSettings> now = Recorded().Playing(voice);
    ASSERT_TRUE(now);
    EXPECT_FLOAT_EQ(now->pitch, c.wantPitch);
    EXPECT_FLOAT_EQ(now->volume, c.wantVolume);
  }
  EXPECT_EQ(e.Audio().TimesStarted("beep"), 1) << "changed, never started again";
}

TEST_F(AudioTest, ThePlayersVolumesScaleTheirChannelsVoicesAndTheMasterOutlivesAChangeOfOutput) {
  Engine& e = Start();
  AudioSource& rain = Player("/Rain");
  AudioSource& engineLoop = Player("/Engine");
  e.Audio().Play(engineLoop);
  const VoiceId rainVoice = e.Audio().MainVoice(rain), engineVoice = e.Audio().MainVoice(engineLoop);
  auto volumeOf = [&](VoiceId v) { return Recorded().Playing(v)->volume; };

  e.Audio().SetChannelVolume(AudioSystem::Channel::Engine, 0.5f);
  EXPECT_FLOAT_EQ(volumeOf(engineVoice), 0.25f) << "a playing voice follows at once";
  EXPECT_FLOAT_EQ(volumeOf(rainVoice), 0.6f) << "the effects keep theirs";
  e.Audio().SetChannelVolume(AudioSystem::Channel::Effects, 0);
  engineLoop.volume = 1;
  e.RunFrame();
  EXPECT_FLOAT_EQ(volumeOf(engineVoice), 0.5f) << "the player's own volume changing still counts its channel's";
  EXPECT_FLOAT_EQ(volumeOf(rainVoice), 0);
  e.Audio().PlayOneShot(*world.Node("S", "/Truck").Get<AudioSource>(), ClipRef{"beep"});
  EXPECT_FLOAT_EQ(Recorded().Plays().back().volume, 0) << "a one-shot starts at its channel's volume";

  e.Audio().SetMasterVolume(0.3f);
  e.Audio().UseOutput(std::make_shared<HeadlessAudio>());
  EXPECT_FLOAT_EQ(e.Audio().MasterVolume(), 0.3f) << "a new device plays at the player's master volume";
}

TEST_F(AudioTest, AOneShotAtTwiceThePitchEndsInHalfTheTime) {
  Engine& e = Start();
  Player("/Truck").pitch = 2;
  world.Node("S", "/Truck").GetScript<Horn>()->Honk();
  EXPECT_FLOAT_EQ(Recorded().Plays().back().pitch, 2) << "a one-shot starts at its player's pitch";
  e.RunFrames(7);  // the beep lasts 0.25 s: 7.5 frames at pitch 2
  EXPECT_TRUE(e.Audio().IsPlaying(Player("/Truck")));
  e.RunFrames(2);
  EXPECT_FALSE(e.Audio().IsPlaying(Player("/Truck")));
}

TEST_F(AudioTest, HidingANodeSilencesItAndShowingItPlaysOnCreationAgain) {
  Engine& e = Start();
  SceneNode& rain = world.Node("S", "/Rain");
  rain.SetActive(false);
  EXPECT_FALSE(e.Audio().IsPlaying(Player("/Rain")));
  e.RunFrame();
  rain.SetActive(true);
  EXPECT_TRUE(e.Audio().IsPlaying(Player("/Rain")));
  EXPECT_EQ(e.Audio().TimesStarted("beep"), 2);
  EXPECT_EQ(Recorded().PlayingCount(), 1u);
}

TEST_F(AudioTest, VoicesOfARemovedNodeStop) {
  Engine& e = Start();
  EXPECT_EQ(Recorded().PlayingCount(), 1u);
  world.Node("S", "/Rain").Destroy();
  e.RunFrames(2);
  EXPECT_EQ(Recorded().PlayingCount(), 0u);
}

TEST_F(AudioTest, ABrokenClipIsLoggedOnceByNameAndPlaysAsSilence) {
  Engine& e = Start();
  e.Audio().Play(Player("/Truck"));
  e.RunFrame();
  e.Audio().Play(Player("/Truck"));
  EXPECT_EQ(world.log.CountContaining("sound clip \"broken\""), 1u);
  EXPECT_EQ(e.Audio().TimesStarted("broken"), 0);
  EXPECT_FALSE(e.Audio().IsPlaying(Player("/Truck")));
  e.Audio().PlayOneShot(Player("/Truck"), ClipRef{"nowhere"});
  EXPECT_TRUE(world.log.Contains("sound clip \"nowhere\""));
  EXPECT_EQ(Recorded().Plays().size(), 1u) << "only the rain loop";
}

}  // namespace
}  // namespace muatan
