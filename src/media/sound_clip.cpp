#include "media/sound_clip.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

#include "base/log.h"
#include "media/data_directory.h"
#include "media/game_file.h"

namespace muatan {

namespace {

std::string Named(std::string_view name) { return "sound clip \"" + std::string(name) + "\""; }

// Assembled byte by byte, least significant first, so neither the alignment of p nor the byte
// order of the host matters. 44 AC 00 00 gives 0xAC44, which is 44100.
uint32_t U32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Sample rates a clip may have; outside them a header is damaged or hostile, not a sound.
constexpr long kMinSampleRate = 1000, kMaxSampleRate = 384000;
// Ten minutes of 16-bit stereo at 48 kHz, with room: a sound file above this is not read.
constexpr uint64_t kMaxClipFileBytes = uint64_t{128} << 20;

Status CheckLength(uint64_t frames, int sampleRate, std::string_view name) {
  if (frames > static_cast<uint64_t>(kMaxClipSeconds * sampleRate))
    return Status::Fail(Named(name) + " is longer than " + std::to_string(static_cast<int>(kMaxClipSeconds)) + " seconds");
  return Status::Success();
}

// Vorbis reads from memory through these.
struct MemoryStream {
  std::span<const uint8_t> bytes;
  size_t at = 0;
};

// Follows fread: copies whole items only and returns how many, 0 at the end. Here and in
// SeekMemory `at` is held within the size of `bytes`, so the subtraction cannot wrap; size 0
// returns first because it would divide by zero.
size_t ReadMemory(void* out, size_t size, size_t count, void* source) {
  auto& m = *static_cast<MemoryStream*>(source);
  if (size == 0) return 0;
  const size_t items = std::min(count, (m.bytes.size() - m.at) / size);
  std::memcpy(out, m.bytes.data() + m.at, items * size);
  m.at += items * size;
  return items;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence) {
  auto& m = *static_cast<MemoryStream*>(source);
  // Any whence but SEEK_SET and SEEK_CUR counts from the end. The sum is signed so that a target
  // before the start shows as negative and is refused with `at` unchanged; the exact end is
  // allowed.
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(m.at) : static_cast<int64_t>(m.bytes.size());
  const int64_t to = base + offset;
  if (to < 0 || to > static_cast<int64_t>(m.bytes.size())) return -1;
  m.at = static_cast<size_t>(to);
  return 0;
}

long TellMemory(void* source) { return static_cast<long>(static_cast<MemoryStream*>(source)->at); }

}  // namespace

Result<SoundClip> DecodeWav(std::span<const uint8_t> b, std::string_view name) {
  using R = Result<SoundClip>;
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return R::Fail(Named(name) + " is not a WAV file");
  bool haveFormat = false;
  int channels = 0, bits = 0;
  uint32_t rate = 0;
  size_t at = 12;
  while (at + 8 <= b.size()) {
    const uint8_t* chunk = b.data() + at;
    const uint64_t size = U32(chunk + 4);
    const size_t body = at + 8;
    if (size > b.size() - body) return R::Fail(Named(name) + " is cut short: a chunk runs past the end of the file");
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) return R::Fail(Named(name) + " has a short format chunk");
      uint16_t format = U16(b.data() + body);
      channels = U16(b.data() + body + 2);
      rate = U32(b.data() + body + 4);
      bits = U16(b.data() + body + 14);
      // The extensible format names its sample format in the first two bytes of a GUID.
      if (format == 0xFFFE && size >= 26) format = U16(b.data() + body + 24);
      if (format != 1) return R::Fail(Named(name) + " is not PCM (format " + std::to_string(format) + ")");
      if (channels < 1 || channels > 8) return R::Fail(Named(name) + " has " + std::to_string(channels) + " channels");
      if (rate < kMinSampleRate || rate > kMaxSampleRate) return R::Fail(Named(name) + " has a sample rate of " + std::to_string(rate));
      if (bits != 8 && bits != 16) return R::Fail(Named(name) + " has " + std::to_string(bits) + "-bit samples, not 8 or 16");
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return R::Fail(Named(name) + " has its samples before its format");
      const size_t frameBytes = static_cast<size_t>(channels) * static_cast<size_t>(bits / 8);
      if (size % frameBytes != 0) return R::Fail(Named(name) + " is cut short: a partial sample frame");
      if (Status ok = CheckLength(size / frameBytes, static_cast<int>(rate), name); !ok) return R::Fail(ok.Error());
      SoundClip clip;
      clip.name = std::string(name);
      clip.sampleRate = static_cast<int>(rate);
      clip.channels = channels;
      const size_t count = static_cast<size_t>(size) / static_cast<size_t>(bits / 8);
      clip.samples.resize(count);
      const uint8_t* p = b.data() + body;
      for (size_t i = 0; i < count; ++i)
        clip.samples[i] = bits == 16 ? static_cast<int16_t>(U16(p + 2 * i)) : static_cast<int16_t>((p[i] - 128) * 256);
      return clip;
    }
    at = body + static_cast<size_t>(size) + (size & 1);  // chunks are padded to an even size
  }
  return R::Fail(Named(name) + (haveFormat ? " has no samples" : " has no format chunk"));
}

Result<SoundClip> DecodeOgg(std::span<const uint8_t> bytes, std::string_view name) {
  using R = Result<SoundClip>;
  MemoryStream stream{bytes};
  OggVorbis_File file;
  const ov_callbacks callbacks{ReadMemory, SeekMemory, nullptr, TellMemory};
  if (int err = ov_open_callbacks(&stream, &file, nullptr, 0, callbacks); err != 0)
    return R::Fail(Named(name) + " is not an Ogg Vorbis file (error " + std::to_string(err) + ")");
  struct Closer {
    OggVorbis_File* f;
    ~Closer() { ov_clear(f); }
  } closer{&file};
  const vorbis_info* info = ov_info(&file, -1);
  if (!info || info->channels < 1 || info->channels > 8) return R::Fail(Named(name) + " has no usable stream");
  if (info->rate < kMinSampleRate || info->rate > kMaxSampleRate)
    return R::Fail(Named(name) + " has a sample rate of " + std::to_string(info->rate) + ", refused");
  const ogg_int64_t total = ov_pcm_total(&file, -1);
  if (total < 0) return R::Fail(Named(name) + " has no known length");
  if (Status ok = CheckLength(static_cast<uint64_t>(total), static_cast<int>(info->rate), name); !ok)
    return R::Fail(ok.Error());

  SoundClip clip;
  clip.name = std::string(name);
  clip.sampleRate = static_cast<int>(info->rate);
  clip.channels = info->channels;
  clip.samples.reserve(static_cast<size_t>(total) * static_cast<size_t>(info->channels));
  char buffer[8192];
  int section = 0;
  for (;;) {
    const long n = ov_read(&file, buffer, sizeof buffer, 0 /* little-endian */, 2, 1 /* signed */, &section);
    if (n == 0) break;
    if (n < 0) return R::Fail(Named(name) + " does not decode: the stream is damaged (error " + std::to_string(n) + ")");
    // One stream only: a chained file whose later part differs is not a clip we can play.
    const vorbis_info* now = ov_info(&file, section);
    if (!now || now->channels != clip.channels || now->rate != clip.sampleRate)
      return R::Fail(Named(name) + " changes its format midway");
    const size_t count = static_cast<size_t>(n) / 2;
    const size_t old = clip.samples.size();
    if (old + count > static_cast<size_t>(kMaxClipSeconds * clip.sampleRate) * static_cast<size_t>(clip.channels))
      return R::Fail(Named(name) + " is longer than its header says");
    clip.samples.resize(old + count);
    std::memcpy(clip.samples.data() + old, buffer, count * 2);
  }
  if (clip.samples.empty()) return R::Fail(Named(name) + " has no samples");
  return clip;
}

Result<SoundClip> DecodeClip(std::span<const uint8_t> bytes, std::string_view name) {
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0) return DecodeWav(bytes, name);
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) return DecodeOgg(bytes, name);
  return Result<SoundClip>::Fail(Named(name) + " is neither WAV nor Ogg Vorbis");
}

ClipLibrary::ClipLibrary(std::filesystem::path assetRoot, Log& log) : root_(std::move(assetRoot)), log_(log) {}

// Replaces whatever is stored under the name, a null included; holders of the old ClipPtr keep
// theirs. The name is copied first because building the new clip moves `clip` away.
void ClipLibrary::Add(SoundClip clip) {
  std::string name = clip.name;
  clips_[name] = std::make_shared<const SoundClip>(std::move(clip));
}

ClipPtr ClipLibrary::Clip(std::string_view name) {
  if (auto it = clips_.find(name); it != clips_.end()) return it->second;
  ClipPtr clip;
  std::string error;
  for (const char* extension : {".wav", ".ogg"}) {
    Result<std::filesystem::path> path = PathInside(root_, "sounds/" + std::string(name) + extension, "asset folder");
    if (!path) {
      error = path.Error();
      break;
    }
    std::error_code ec;
    if (!std::filesystem::exists(*path, ec)) continue;
    Result<std::vector<uint8_t>> bytes = ReadGameFile(*path, kMaxClipFileBytes, Named(name));
    if (!bytes) {
      error = bytes.Error();
      break;
    }
    Result<SoundClip> decoded = DecodeClip(*bytes, name);
    if (decoded) clip = std::make_shared<const SoundClip>(std::move(*decoded));
    else error = decoded.Error() + " (" + path->string() + ")";
    break;
  }
  if (!clip) {
    if (error.empty()) error = Named(name) + ": no sounds/" + std::string(name) + ".wav or .ogg in the asset folder";
    log_.Error(error + "; it plays as silence");
  }
  clips_.emplace(std::string(name), clip);
  return clip;
}

}  // namespace muatan
