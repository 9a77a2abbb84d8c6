// The start-up order, the normal and the Esc shut-downs, and the credits.
#include "control/lifecycle.h"

#include "control/show.h"
#include "control/songclock.h"
#include "control/soundfatal.h"
#include "control/timeline.h"
#include "engine/tables.h"
#include "pack/assetlist.h"
#include "pack/credits.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/soundkit.h"
#include "video/present.h"
#include "video/videomode.h"

namespace {

// What the lifecycle owns for the whole run. Kept at module level: the Esc
// shut-down and the fatal exits leave without freeing it; the run's end
// does.
struct Lifecycle {
  Show show;
  int32_t refreshRate = 0;  // milli-hertz
  SoundModule* songModule = nullptr;
};
Lifecycle lifecycle;

constexpr int32_t fallbackRefreshRate = 70000;

// Without a measured refresh the user decides: Esc (or the input ending)
// leaves at once, any other key runs the show on 70 ticks a second.
void settleRefreshRate() {
  lifecycle.refreshRate = soundRefreshRate();
  if (lifecycle.refreshRate != 0) return;
  consolePrintf("Warning! Unable to synchronize to display refresh!\nPress Esc to quit or any other key to continue\n");
  const int key = keyboardReadKey();
  if (key == 27 || key == keyEndOfInput) machineExit(0);
  lifecycle.refreshRate = fallbackRefreshRate;
}

void startSound() {
  soundStartup();
  if (!soundConfigure()) soundFatal(0);  // the user left the set-up screen
  settleRefreshRate();
  consolePrintf("Initializing MIDAS Digital Audio System\n");
  if (!soundInit()) soundFatal();
  consolePrintf("Loading music\n");
  lifecycle.songModule = soundLoadModule(songFileName);
  if (lifecycle.songModule == nullptr) soundFatal();
  if (!soundSetTimerCallbacks(lifecycle.refreshRate, true, onRefreshTick, nullptr, nullptr)) soundFatal();
}

// The first shut-down steps, shared by both ends: text mode back, then the
// song and the sound kit, each failure fatal.
void stopVideoAndSound() {
  videoRestoreText();
  if (!soundStopModule(songPlayHandle)) soundFatal();
  if (!soundFreeModule(lifecycle.songModule)) soundFatal();
  if (!soundRemoveTimerCallbacks()) soundFatal();
  if (!soundClose()) soundFatal();
}

void normalShutdown(Show& show) {
  stopVideoAndSound();
  meshDestroy(show.singleScene.meshes[0]);
  sceneDestroy(show.singleScene);
  engineShutdown();
  videoShutdown();
  for (const char* line : creditsLines) consolePrintf("%s\n", line);
}

// The song from its start, and the screen black.
void startSong() {
  songPlayHandle = soundPlayModule(lifecycle.songModule, true);
  if (songPlayHandle == 0) soundFatal();
  videoBuffer->fill(0);
  presentFrame(*videoBuffer);
}

// What the shut-down that ran (or none, after a fatal exit) left: the
// objects, the engine's tables, the frame, the generator's state.
void release() {
  showDestroy(lifecycle.show);
  engineShutdown();
  videoReset();
  timelineReset();
  songClockReset();
  lifecycle = Lifecycle{};
}

// Frees what the run built as it leaves runShow, by return or by the
// machine's exit unwinding through it.
struct ReleaseAtEnd {
  ReleaseAtEnd() = default;
  ReleaseAtEnd(const ReleaseAtEnd&) = delete;
  ReleaseAtEnd& operator=(const ReleaseAtEnd&) = delete;
  ~ReleaseAtEnd() { release(); }
};

}  // namespace

void restartShow(Show& show) {
  if (!soundStopModule(songPlayHandle)) soundFatal();
  showRebuild(show);
  timelineReset();
  songClockReset();
  startSong();
}

TimelineOutcome playLooped(Show& show) {
  while (runTimeline(show) == TimelineOutcome::songEnded) restartShow(show);
  return TimelineOutcome::escaped;
}

int runShow(const std::function<TimelineOutcome(Show&)>& play) {
  release();
  const ReleaseAtEnd releaseAtEnd;
  Show& show = lifecycle.show;
  show.workBuffer = std::make_unique<FrameBuffer>();
  videoSetup();
  engineInit();
  startSound();
  showBuild(show);
  videoStart();
  startSong();
  if (play(show) == TimelineOutcome::escaped) {
    stopVideoAndSound();
    return 0;
  }
  normalShutdown(show);
  return 0;
}
