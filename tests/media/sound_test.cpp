// Sound clips: decoded from our WAV and Ogg fixtures, broken clips refused, files that are no
// sound file, and voices on the recording output that end when what is left has played (the
// engine's audio players are tested with the engine).

#include "media/sound_clip.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>

#include "base/log.h"
#include "media/audio_output.h"
#include "media_fixture.h"

namespace muatan {
namespace {

using testing::Fixture;
using testing::ReadBytes;

// What tools/make_sounds wrote: 0.5 * sin(2 pi f (1 + channel) t), truncated to the sample size.
int ExpectedSample(double rate, double freq, int channel, int frame, bool eightBit) {
  // The second channel has twice the frequency of the first, so swapped channels do not pass for
  // each other.
  const double s = 0.5 * std::sin(2 * M_PI * freq * (1 + channel) * frame / rate);
  // Eight-bit WAV samples are unsigned around 128, and truncation happens on that shifted byte, so
  // it must be repeated in the same order here. For s = 0.5, 191.5 is cut to 191 and gives 63 *
  // 256 = 16128; for s = -0.5, 64.5 is cut to 64 and gives -64 * 256 = -16384. Sixteen-bit samples
  // are cut toward 0 directly: 16383 and -16383.
  return eightBit ? (static_cast<int>(s * 127 + 128) - 128) * 256 : static_cast<int>(s * 32767);
}

// A frame holds one sample per channel, so the stereo file's 1102 frames are 2204 samples. They
// are interleaved: frame 17, channel 1 sits at 17 * 2 + 1 = 35. WAV loses nothing, which is why
// the samples are compared exactly.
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
  // The sum is kept in a double because 2000 squares of samples up to about 16384 go far beyond a
  // 32-bit integer.
  for (int16_t s : clip->samples) sum += double(s) * s;
  const double rms = std::sqrt(sum / double(clip->samples.size())) / 32767;
  // The expected value is about 0.354, and 0.05 leaves room for what the codec changes. Silence or
  // a clip decoded at half its loudness would still fall outside.
  EXPECT_NEAR(rms, 0.5 / std::sqrt(2.0), 0.05);
}

// Takes the bytes by value, so the caller's clip stays intact and can be patched again for the
// next case. It overwrites in place and never grows the vector, so the patch must fit inside it.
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

// Drives the output directly, without an engine, so the test can choose the times. BeginFrame
// takes the frame number and the time in seconds. What is left after half a second takes 0.5 /
// pitch: 0.25 s at pitch 2 ends at 0.75, and 1 s at pitch 0.5 ends at 1.5. The checks stand 0.01 s
// to either side.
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
    // The first frame is begun before Start so that the voice's start is recorded at time 0, from
    // which the other times are counted.
    out.BeginFrame(0, 0);
    const VoiceId v = out.Start(clip, {});
    out.BeginFrame(1, 0.5);
    // The pitch changes halfway through, so an output that worked out the end from the new pitch
    // alone would be wrong: at pitch 2 that gives 0.5 s, not 0.75 s.
    out.Adjust(v, 1, c.pitch);
    out.BeginFrame(2, c.playingAt);
    EXPECT_TRUE(out.IsPlaying(v));
    out.BeginFrame(3, c.endedAt);
    EXPECT_FALSE(out.IsPlaying(v));
    out.Adjust(v, 1, 3);  // an ended voice: nothing to change
    // Playing gives an empty optional for a voice that has ended, and the late Adjust must not
    // bring it back.
    EXPECT_FALSE(out.Playing(v));
  }
}

}  // namespace
}  // namespace muatan
