// The sound kit's operations: call order, handles and the last error, over
// the song player, the output and the tick timer.
#include "platform/soundkit.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

#include "platform/machine.h"
#include "platform/soundkit_offline.h"
#include "platform/soundkit_output.h"
#include "platform/soundkit_setup.h"
#include "platform/soundkit_song.h"
#include "platform/soundkit_timer.h"
#include "platform/videobios.h"

struct SoundModule {
  Song* song;
};

namespace {

struct Kit {
  SoundSetup setup = soundDefaultSetup();
  int lastError = soundOk;
  std::string lastReason;  // what lastError's text leaves out, if anything
  bool initialized = false;             // between soundInit and soundClose
  std::vector<SoundModule*> modules;    // loaded and not yet freed
  SoundModule* playing = nullptr;
  uint32_t playHandle = 0;              // of `playing`; 0 when nothing plays
  uint32_t lastPlayHandle = 0;
};

Kit kit;

constexpr std::array<const char*, soundErrorCount> errorTexts{
    "OK",
    "Sound system not initialized",
    "No audio output device available",
    "Module file not found",
    "Unable to read module file",
    "File is not a module",
    "Module file is truncated",
    "Not enough memory",
    "Invalid module or play handle",
    "A module is already playing",
    "Invalid timer rate",
    "Timer callbacks already installed",
    "Unable to start a sound thread",
};

bool fail(SoundError error, const std::string& reason = "") {
  kit.lastError = error;
  kit.lastReason = reason;
  return false;
}

uint32_t failPlay(SoundError error) {
  fail(error);
  return 0;
}

bool knownModule(SoundModule* module) {
  return module != nullptr && std::find(kit.modules.begin(), kit.modules.end(), module) != kit.modules.end();
}

// The machine's configuration may name the user's own song in place of the
// program's.
const char* modulePath(const char* fileName) {
  const std::string& song = machineConfig().song;
  return song.empty() ? fileName : song.c_str();
}

bool playingHandle(uint32_t playHandle) { return playHandle != 0 && playHandle == kit.playHandle; }

// On the virtual clock the song is rendered as the clock moves, with no
// output device.
bool onVirtualClock() { return machineConfig().clock == MachineClock::virtualTime; }

void stopPlaying() {
  if (onVirtualClock()) {
    offlineStop();
  } else {
    outputStop();
  }
  kit.playing = nullptr;
  kit.playHandle = 0;
}

// An early exit anywhere in the program (a fatal error of the video output or
// the engine, a missing picture) closes the kit first, so the song stops and
// the output device is released.
void closeOnExit() { soundClose(); }

}  // namespace

SoundSetup soundDefaultSetup() { return SoundSetup{false, "", 44100, true, true}; }

void soundUseSetup(const SoundSetup& setup) { kit.setup = setup; }

SoundSetup soundCurrentSetup() { return kit.setup; }

bool soundStartup() {
  kit.setup = soundDefaultSetup();
  kit.lastError = soundOk;
  kit.lastReason.clear();
  return true;
}

bool soundConfigure() {
  fail(soundOk);
  if (machineConfig().soundAnswered) {
    kit.setup = machineConfig().sound;
    return true;
  }
  SetupScreen screen = setupScreenCreate(outputDeviceNames(), kit.setup);
  const bool accepted = setupScreenRun(screen) == SetupOutcome::accepted;
  if (accepted) kit.setup = setupScreenChoice(screen);
  return accepted;
}

// The retrace rate of the video card's current mode, as the kit measures it.
int32_t soundRefreshRate() { return videoBiosRefreshMilliHertz(); }

bool soundInit() {
  if (kit.initialized) return true;
  SoundError error = soundOk;
  if (!onVirtualClock() && !outputOpen(kit.setup, error)) return fail(error);
  kit.initialized = true;
  machineAddExitHook(closeOnExit);
  return true;
}

SoundModule* soundLoadModule(const char* fileName) {
  SoundError error = soundOk;
  std::string reason;
  Song* song = songLoad(modulePath(fileName), error, reason);
  if (song == nullptr) {
    fail(error, reason);
    return nullptr;
  }
  SoundModule* module = new (std::nothrow) SoundModule{song};
  if (module == nullptr) {
    songClose(song);
    fail(soundErrorOutOfMemory);
    return nullptr;
  }
  kit.modules.push_back(module);
  return module;
}

bool soundSetTimerCallbacks(int32_t rateMilliHertz, bool, void (*beforeRetrace)(), void (*atRetrace)(),
                            void (*inRetrace)()) {
  SoundError error = soundOk;
  if (!timerStart(rateMilliHertz, beforeRetrace, atRetrace, inRetrace, error)) return fail(error);
  return true;
}

uint32_t soundPlayModule(SoundModule* module, bool loop) {
  if (!kit.initialized) return failPlay(soundErrorNotStarted);
  if (!knownModule(module)) return failPlay(soundErrorBadHandle);
  if (kit.playing != nullptr) return failPlay(soundErrorAlreadyPlaying);
  if (onVirtualClock()) {
    offlinePlay(module->song, loop);
  } else {
    outputPlay(module->song, loop);
  }
  kit.playing = module;
  kit.lastPlayHandle = kit.lastPlayHandle == UINT32_MAX ? 1 : kit.lastPlayHandle + 1;
  kit.playHandle = kit.lastPlayHandle;
  return kit.playHandle;
}

bool soundGetPlayStatus(uint32_t playHandle, SoundPlayStatus* status) {
  if (!playingHandle(playHandle) || status == nullptr) return fail(soundErrorBadHandle);
  const SongPlace place = onVirtualClock() ? offlineHeardPlace() : outputHeardPlace();
  *status = SoundPlayStatus{place.position, place.pattern, place.row, -1, place.loopCount};
  return true;
}

bool soundStopModule(uint32_t playHandle) {
  if (!playingHandle(playHandle)) return fail(soundErrorBadHandle);
  stopPlaying();
  return true;
}

bool soundFreeModule(SoundModule* module) {
  if (!knownModule(module)) return fail(soundErrorBadHandle);
  if (kit.playing == module) stopPlaying();
  std::erase(kit.modules, module);
  songClose(module->song);
  delete module;
  return true;
}

bool soundRemoveTimerCallbacks() {
  timerStop();
  return true;
}

bool soundClose() {
  machineRemoveExitHook(closeOnExit);
  timerStop();
  if (kit.playing != nullptr) stopPlaying();
  outputClose();
  kit.initialized = false;
  for (SoundModule* module : kit.modules) {
    songClose(module->song);
    delete module;
  }
  kit.modules.clear();
  return true;
}

double soundSongSecondsTo(const char* fileName, uint32_t position) {
  SoundError error = soundOk;
  std::string reason;
  Song* song = songLoad(modulePath(fileName), error, reason);
  if (song == nullptr) return 0;
  const double seconds = songSecondsTo(*song, position);
  songClose(song);
  return seconds;
}

int soundLastError() { return kit.lastError; }

const std::string& soundLastErrorReason() { return kit.lastReason; }

const char* soundErrorText(int code) {
  return code >= 0 && code < soundErrorCount ? errorTexts[static_cast<size_t>(code)] : "Unknown error";
}
