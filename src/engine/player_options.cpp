#include "engine/player_options.h"

#include "base/log.h"
#include "engine/audio.h"

namespace muatan {

namespace {
// A settings file is a few kilobytes; anything much larger is not one.
constexpr uint64_t kMaxFileBytes = 1 << 20;
}  // namespace

OptionsStore::OptionsStore(std::filesystem::path configDir, Log& log) : log_(log), dir_(configDir) {
  if (!configDir.empty()) file_ = configDir / kFileName;
  dir_.UseLog(log);
}

void OptionsStore::Load() {
  if (!dir_.Available()) return;
  const Result<bool> there = dir_.Exists(kFileName);
  if (there && !*there) return;  // a first start: every option at its default
  const Result<std::vector<uint8_t>> bytes = there ? dir_.Read(kFileName, kMaxFileBytes)
                                                   : Result<std::vector<uint8_t>>::Fail(there.Error());
  if (!bytes) {
    log_.Warning("the settings file " + file_.string() + " cannot be read, so every option is at its default: " +
                 bytes.Error());
    return;
  }
  ReadOptions read = ParseOptions(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  options_ = std::move(read.options);
  ++revision_;
  if (read.ignored.empty()) return;
  std::string text = "the settings file " + file_.string() + " has lines the game cannot read; their options keep their defaults: ";
  for (size_t i = 0; i < read.ignored.size(); ++i) text += (i ? "; " : "") + read.ignored[i];
  log_.Warning(text);
}

void OptionsStore::Change(const std::function<void(PlayerOptions&)>& change) {
  change(options_);
  ++revision_;
  Save();
}

void OptionsStore::Bind(const std::string& name) {
  if (!capture_) return;
  const Capture c = *capture_;
  capture_.reset();
  Change([&](PlayerOptions& o) { c.pad ? o.BindPad(c.action, name) : o.BindKey(c.action, name); });
}

void OptionsStore::Save() {
  if (!dir_.Available()) return;
  if (Status written = dir_.Write(kFileName, FormatOptions(options_)); !written)
    log_.Warning("the options are not kept for the next start: " + written.Error());
}

void ApplySound(AudioSystem& audio, const PlayerOptions& options) {
  audio.SetMasterVolume(static_cast<float>(options.masterVolumePercent) / 100.0f);
  audio.SetChannelVolume(AudioSystem::Channel::Engine, static_cast<float>(options.engineVolumePercent) / 100.0f);
  audio.SetChannelVolume(AudioSystem::Channel::Effects, static_cast<float>(options.effectsVolumePercent) / 100.0f);
}

}  // namespace muatan
