// Sound: clips decoded from our WAV and Ogg fixtures, broken clips refused, and the engine's
// audio players on the recording output: overlapping one-shots, play-on-create, voices that end.

#include "media/sound_clip.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "console/console.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/engine_config.h"
#include "media/data_directory.h"
#include "media_fixture.h"
#include "support/test_world.h"

namespace muatan {
namespace {

using testing::Fixture;
using testing::ReadBytes;

// What tools/make_sounds wrote: 0.5 * sin(2 pi f (1 + channel) t), truncated to the sample size.
int ExpectedSample(double rate, double freq, int channel, int frame, bool eightBit) {
  const double s = 0.5 * std::sin(2 * M_PI * freq * (1 + channel) * frame / rate);
  return eightBit ? (static_cast<int>(s * 127 + 128) - 128) * 256 : static_cast<int>(s * 32767);
}

TEST(ClipDecodeTest, WavFixturesDecodeSampleForSample) {
  struct Case {
    const char* file;
    int rate, channels;
    size_t frames;
    double freq;
    bool eightBit;
  } cases[] = {
      {"tone_mono16.wav", 8000, 1, 2000, 440.0, false},
      {"tone_stereo8.wav", 11025, 2, 1102, 330.0, true},
  };
  for (const Case& c : cases) {
    Result<SoundClip> clip = DecodeClip(ReadBytes(Fixture(c.file)), c.file);
    ASSERT_TRUE(clip) << clip.Error();
    EXPECT_EQ(clip->sampleRate, c.rate) << c.file;
    EXPECT_EQ(clip->channels, c.channels) << c.file;
    EXPECT_EQ(clip->Frames(), c.frames) << c.file;
    for (int frame : {0, 3, 17, 500})
      for (int ch = 0; ch < c.channels; ++ch)
        EXPECT_EQ(clip->samples[static_cast<size_t>(frame * c.channels + ch)],
                  ExpectedSample(c.rate, c.freq, ch, frame, c.eightBit))
            << c.file << " frame " << frame << " channel " << ch;
  }
}

TEST(ClipDecodeTest, OggFixtureDecodesToTheSameTone) {
  Result<SoundClip> clip = DecodeClip(ReadBytes(Fixture("tone_mono16.ogg")), "tone");
  ASSERT_TRUE(clip) << clip.Error();
  EXPECT_EQ(clip->sampleRate, 8000);
  EXPECT_EQ(clip->channels, 1);
  EXPECT_EQ(clip->Frames(), 2000u);
  // Lossy, so compare the loudness: a sine of amplitude 0.5 has an RMS of 0.5 / sqrt 2.
  double sum = 0;
  for (int16_t s : clip->samples) sum += double(s) * s;
  const double rms = std::sqrt(sum / double(clip->samples.size())) / 32767;
  EXPECT_NEAR(rms, 0.5 / std::sqrt(2.0), 0.05);
}

std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t at, std::initializer_list<uint8_t> with) {
  std::copy(with.begin(), with.end(), bytes.begin() + static_cast<long>(at));
  return bytes;
}

// The Ogg file with the sample rate of its identification header set to `rate`, its first page's
// checksum made good again, so that only the rate is wrong.
std::vector<uint8_t> OggWithRate(std::vector<uint8_t> ogg, uint32_t rate) {
  const size_t segments = ogg[26];
  size_t pageBytes = 27 + segments;
  for (size_t i = 0; i < segments; ++i) pageBytes += ogg[27 + i];
  const size_t packet = 27 + segments;  // 1 type byte, "vorbis", a 4-byte version, the channels
  for (int i = 0; i < 4; ++i) ogg[packet + 12 + i] = static_cast<uint8_t>(rate >> (8 * i));
  for (int i = 0; i < 4; ++i) ogg[22 + i] = 0;
  uint32_t crc = 0;
  for (size_t i = 0; i < pageBytes; ++i) {
    crc ^= uint32_t{ogg[i]} << 24;
    for (int k = 0; k < 8; ++k) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  for (int i = 0; i < 4; ++i) ogg[22 + i] = static_cast<uint8_t>(crc >> (8 * i));
  return ogg;
}

TEST(ClipDecodeTest, BrokenClipsAreRefusedWithTheirName) {
  const std::vector<uint8_t> wav = ReadBytes(Fixture("tone_mono16.wav"));
  const std::vector<uint8_t> ogg = ReadBytes(Fixture("tone_mono16.ogg"));
  ASSERT_EQ(wav.size(), 44u + 4000u) << "the fixture is a plain 44-byte header and its samples";
  std::vector<uint8_t> oggDamaged = ogg;
  for (size_t i = ogg.size() / 2; i < ogg.size() / 2 + 64; ++i) oggDamaged[i] ^= 0xA5;
  struct Case {
    std::vector<uint8_t> bytes;
    const char* why;
  } cases[] = {
      {std::vector<uint8_t>(wav.begin(), wav.end() - 1001), "WAV cut inside its samples"},
      {std::vector<uint8_t>(wav.begin(), wav.begin() + 30), "WAV cut inside its format"},
      {Patched(wav, 20, {3, 0}), "WAV of float samples"},
      {Patched(wav, 34, {24, 0}), "WAV of 24-bit samples"},
      {Patched(wav, 22, {0, 0}), "WAV of no channels"},
      {std::vector<uint8_t>(ogg.begin(), ogg.begin() + 60), "Ogg cut inside its headers"},
      {oggDamaged, "Ogg with damaged pages"},
      {OggWithRate(ogg, 0x80000000u), "Ogg whose header claims 2^31 samples a second"},
      {OggWithRate(ogg, 0xFFFFFFFFu), "Ogg whose header claims the largest rate there is"},
      {OggWithRate(ogg, 384001), "Ogg just above the fastest rate a clip may have"},
      {std::vector<uint8_t>(100, 'z'), "neither format"},
      {{}, "empty"},
  };
  for (const Case& c : cases) {
    Result<SoundClip> clip = DecodeClip(c.bytes, "klakson");
    EXPECT_FALSE(clip) << c.why;
    EXPECT_NE(clip.Error().find("klakson"), std::string::npos) << c.why << ": " << clip.Error();
  }
}

TEST(ClipLibraryTest, ASoundThatIsNotARegularFileIsSilenceWithALogLine) {
  testing::TempFolder assets;
  std::filesystem::create_directories(assets / "sounds");
  ASSERT_EQ(::mkfifo((assets / "sounds/pipe.wav").c_str(), 0600), 0);
  std::filesystem::create_directories(assets / "sounds/folder.ogg");
  std::ofstream(assets / "sounds/huge.wav").put('R');
  std::filesystem::resize_file(assets / "sounds/huge.wav", uint64_t{30} << 30);  // sparse
  Log log;
  ClipLibrary clips(assets.Root(), log);
  for (const char* name : {"pipe", "folder", "huge"}) {
    EXPECT_EQ(clips.Clip(name), nullptr) << name;
    EXPECT_TRUE(log.Contains(std::string("sound clip \"") + name + "\"")) << name;
  }
}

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

TEST(HeadlessAudio, AVoiceSlowedOrSpedUpMidwayEndsWhenWhatIsLeftHasPlayed) {
  auto clip = std::make_shared<SoundClip>();
  clip->name = "second";
  clip->sampleRate = 1000;
  clip->channels = 1;
  clip->samples.assign(1000, 0);  // one second
  struct Case {
    const char* why;
    float pitch;      // from half a second on
    double playingAt, endedAt;
  } cases[] = {
      {"twice as fast: the second half takes a quarter second", 2, 0.74, 0.76},
      {"half as fast: it takes a whole second", 0.5f, 1.49, 1.51},
      {"unchanged", 1, 0.99, 1.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    HeadlessAudio out;
    out.BeginFrame(0, 0);
    const VoiceId v = out.Start(clip, {});
    out.BeginFrame(1, 0.5);
    out.Adjust(v, 1, c.pitch);
    out.BeginFrame(2, c.playingAt);
    EXPECT_TRUE(out.IsPlaying(v));
    out.BeginFrame(3, c.endedAt);
    EXPECT_FALSE(out.IsPlaying(v));
    out.Adjust(v, 1, 3);  // an ended voice: nothing to change
    EXPECT_FALSE(out.Playing(v));
  }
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

TEST_F(AudioTest, TheConsoleCountsPlaysByClipOrClipFieldAndSeesDataFiles) {
  world.engine.reset();
  testing::TestAssets dataRoot;
  EngineConfig config;
  config.assetDir = world.assets.Root();
  config.dataDir = dataRoot.Root();
  world.engine = std::make_unique<Engine>(world.log, world.prefs, world.registry, config);
  ASSERT_TRUE(world.engine->LoadSceneNow("S"));
  ASSERT_TRUE(world.engine->DataFiles().Write("SkinImg/TrukAPF.png", std::string("x")));
  std::ostringstream out;
  Console console(*world.engine, out);
  struct Case {
    const char* line;
    ConsoleResult::Kind kind;
    const char* why;
  } cases[] = {
      {"expect played beep 1", ConsoleResult::Kind::Ok, "the rain loop"},
      {"call /Truck Horn.Honk", ConsoleResult::Kind::Ok, ""},
      {"call /Truck Horn.Honk", ConsoleResult::Kind::Ok, ""},
      {"expect played beep 3", ConsoleResult::Kind::Ok, "in all, whichever player"},
      {"expect played @Horn.klakson 3", ConsoleResult::Kind::Ok, "through the clip field"},
      {"expect played beep 2", ConsoleResult::Kind::Failed, "a wrong count"},
      {"expect played broken 0", ConsoleResult::Kind::Ok, "never started"},
      {"expect played @Horn.volume 0", ConsoleResult::Kind::Failed, "not a clip field"},
      {"expect played beep many", ConsoleResult::Kind::Error, "not a number"},
      {"expect file SkinImg/TrukAPF.png exists", ConsoleResult::Kind::Ok, ""},
      {"expect file SkinImg/TrukGraga.png absent", ConsoleResult::Kind::Ok, ""},
      {"expect file SkinImg/TrukGraga.png exists", ConsoleResult::Kind::Failed, ""},
      {"expect file ../etc/passwd absent", ConsoleResult::Kind::Error, "an escape is refused, never answered"},
      {"expect file /etc/passwd exists", ConsoleResult::Kind::Error, "absolute"},
      {"expect file SkinImg maybe", ConsoleResult::Kind::Error, "usage"},
      {"expect pitch /Rain 1", ConsoleResult::Kind::Ok, "as recorded"},
      {"set prop /Rain AudioSource.pitch 1.5", ConsoleResult::Kind::Ok, ""},
      {"expect pitch /Rain 1", ConsoleResult::Kind::Ok, "the voice takes it at the end of the frame"},
      {"frames 1", ConsoleResult::Kind::Ok, ""},
      {"expect pitch /Rain 1.5", ConsoleResult::Kind::Ok, "the playing loop follows its player"},
      {"expect pitch /Rain 1.45", ConsoleResult::Kind::Failed, "outside the tolerance"},
      {"expect pitch /Rain 1.4 0.2", ConsoleResult::Kind::Ok, "within a tolerance given"},
      {"expect pitch /Rain > 1.4", ConsoleResult::Kind::Ok, ""},
      {"expect pitch /Rain >= 1.5", ConsoleResult::Kind::Ok, ""},
      {"expect pitch /Rain > 1.5", ConsoleResult::Kind::Failed, ""},
      {"expect pitch /Rain != 1.5", ConsoleResult::Kind::Failed, ""},
      {"expect pitch /Truck 1", ConsoleResult::Kind::Failed, "its own clip is broken: only one-shots played on it"},
      {"expect pitch /Nowhere 1", ConsoleResult::Kind::Failed, "no such node"},
      {"expect pitch /Rain fast", ConsoleResult::Kind::Error, "not a number"},
      {"expect pitch /Rain 1 0.1 0.2", ConsoleResult::Kind::Error, "usage"},
  };
  for (const Case& c : cases) {
    ConsoleResult r = console.Execute(c.line);
    EXPECT_EQ(r.kind, c.kind) << c.line << " (" << c.why << "): " << r.message;
  }
  ASSERT_EQ(console.Execute("print plays").kind, ConsoleResult::Kind::Ok);
  EXPECT_NE(out.str().find("frame 0 beep volume 0.6 pitch 1 loop\n"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace muatan
