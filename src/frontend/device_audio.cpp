#include "frontend/device_audio.h"

#include <SDL2/SDL.h>

#include <string>

#include "base/log.h"

namespace muatan {

std::shared_ptr<DeviceAudio> DeviceAudio::Open(Log& log) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log.Warning(std::string("no sound device (") + SDL_GetError() + "); the game plays in silence");
    return nullptr;
  }
  std::shared_ptr<DeviceAudio> audio(new DeviceAudio());
  SDL_AudioSpec want{}, have{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &DeviceAudio::Fill;
  want.userdata = audio.get();
  // No changes allowed: SDL converts to whatever the device plays. It opens paused.
  audio->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (audio->device_ == 0) {
    log.Warning(std::string("no sound device (") + SDL_GetError() + "); the game plays in silence");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  SDL_PauseAudioDevice(audio->device_, 0);
  const char* driver = SDL_GetCurrentAudioDriver();
  log.Info(std::string("sound on ") + (driver ? driver : "?") + " at " + std::to_string(kRate) + " Hz");
  return audio;
}

DeviceAudio::~DeviceAudio() {
  // Closing waits for a running callback to finish, and mixer_ is destroyed after this body, so
  // Fill still has its mixer to the end.
  if (device_) SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void DeviceAudio::Fill(void* self, uint8_t* stream, int bytes) {
  auto* samples = reinterpret_cast<int16_t*>(stream);
  static_cast<DeviceAudio*>(self)->mixer_.Mix({samples, static_cast<size_t>(bytes) / sizeof(int16_t)});
}

void DeviceAudio::SetPaused(bool paused) {
  AudioOutput::SetPaused(paused);
  if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

}  // namespace muatan
