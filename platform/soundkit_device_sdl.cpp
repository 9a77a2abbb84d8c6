// The desktop's sound device: an SDL audio device whose callback thread
// asks for the chunks.
#include <SDL2/SDL.h>

#include <cstring>

#include "platform/soundkit_device.h"
#include "platform/soundkit_timeline.h"

namespace {

struct Device {
  SDL_AudioDeviceID id = 0;
  DeviceMixer mix = nullptr;
  int bytesPerFrame = 4;
};
Device device;

void audioCallback(void*, Uint8* stream, int length) {
  device.mix(stream, static_cast<size_t>(length / device.bytesPerFrame), soundClockNow());
}

// About 25 ms of frames, a power of two as SDL prefers.
Uint16 deviceBufferFrames(int32_t rate) {
  Uint16 frames = 64;
  while (frames < 4096 && frames * 2 <= rate / 40) frames *= 2;
  return frames;
}

// SDL would otherwise take over SIGINT and SIGTERM, which the machine's
// keyboard turns into its quit request.
bool initAudio() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

// The file and null drivers take each chunk the moment it is mixed; a real
// device plays the chunk after the one it holds.
int64_t deviceLatency(const SDL_AudioSpec& obtained) {
  const char* driver = SDL_GetCurrentAudioDriver();
  const bool immediate = driver != nullptr && (std::strcmp(driver, "disk") == 0 || std::strcmp(driver, "dummy") == 0);
  return immediate ? 0 : obtained.samples;
}

}  // namespace

bool deviceOpen(const SoundSetup& setup, const DeviceFormat& format, DeviceMixer mix, int64_t& latencyFrames,
                SoundError& error) {
  if (!initAudio()) {
    error = soundErrorNoAudioDevice;
    return false;
  }
  device.mix = mix;
  device.bytesPerFrame = format.channels * (format.sixteenBits ? 2 : 1);
  SDL_AudioSpec wanted{};
  wanted.freq = format.rate;
  wanted.format = format.sixteenBits ? AUDIO_S16SYS : AUDIO_U8;
  wanted.channels = static_cast<Uint8>(format.channels);
  wanted.samples = deviceBufferFrames(format.rate);
  wanted.callback = audioCallback;
  SDL_AudioSpec obtained{};
  const char* name = setup.deviceName.empty() ? nullptr : setup.deviceName.c_str();
  device.id = SDL_OpenAudioDevice(name, 0, &wanted, &obtained, 0);
  if (device.id == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    error = soundErrorNoAudioDevice;
    return false;
  }
  latencyFrames = deviceLatency(obtained);
  SDL_PauseAudioDevice(device.id, 0);
  return true;
}

void deviceClose() {
  if (device.id == 0) return;
  SDL_CloseAudioDevice(device.id);  // returns once the callback has finished
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  device.id = 0;
}

std::vector<std::string> deviceNames() {
  std::vector<std::string> names;
  if (!initAudio()) return names;
  for (int i = 0; i < SDL_GetNumAudioDevices(0); ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 0);
    if (name != nullptr) names.emplace_back(name);
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return names;
}
