// The start-up order, the normal and the Esc shut-downs, and the credits.
#include "control/lifecycle.h"

#include <cstdlib>

#include "control/credits.h"
#include "control/show.h"
#include "control/songclock.h"
#include "control/soundfatal.h"
#include "control/timeline.h"
#include "engine/shapes.h"
#include "engine/tables.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/soundkit.h"
#include "video/present.h"
#include "video/videomode.h"

namespace {

// What the lifecycle owns for the whole run. Kept at module level: the Esc
// shut-down and the fatal exits leave without freeing it.
struct Lifecycle {
  Show show;
  int32_t refreshRate = 0;  // milli-hertz
  SoundModule* songModule = nullptr;
};
Lifecycle lifecycle;

constexpr int32_t fallbackRefreshRate = 70000;

struct PictureFile {
  const char* path;
  int32_t byteCount;
  uint8_t bgrOrder;
  Picture ShowPictures::*picture;
};

// In the order they are loaded.
const PictureFile pictureFiles[] = {
    {"612x200", 367200, 0, &ShowPictures::panorama},
    {"120x600", 216000, 0, &ShowPictures::strip},
    {"envmap1.raw", 196608, 1, &ShowPictures::envMap},
    {"texture.raw", 196608, 1, &ShowPictures::texture},
    {"lens.raw", 196608, 1, &ShowPictures::lensPicture},
    {"brun.raw", 196608, 1, &ShowPictures::brun},
    {"firetwir.raw", 196608, 1, &ShowPictures::fireTwirl},
    {"streg.raw", 196608, 1, &ShowPictures::strokes},
    {"v.raw", 196608, 1, &ShowPictures::title1},
    {"ve.raw", 196608, 1, &ShowPictures::title2},
    {"vex.raw", 196608, 1, &ShowPictures::title3},
    {"vexo.raw", 196608, 1, &ShowPictures::title4},
    {"vexor.raw", 196608, 1, &ShowPictures::title5},
    {"rumo.raw", 192000, 0, &ShowPictures::musician},
    {"tolbek.raw", 192000, 0, &ShowPictures::codeAuthor},
};

// Without a measured refresh the user decides: Esc (or the input ending)
// leaves at once, any other key runs the show on 70 ticks a second.
void settleRefreshRate() {
  lifecycle.refreshRate = soundRefreshRate();
  if (lifecycle.refreshRate != 0) return;
  consolePrintf("Warning! Unable to synchronize to display refresh!\nPress Esc to quit or any other key to continue\n");
  const int key = keyboardReadKey();
  if (key == 27 || key == keyEndOfInput) std::exit(0);
  lifecycle.refreshRate = fallbackRefreshRate;
}

void startSound() {
  soundStartup();
  if (!soundConfigure()) soundFatal();
  settleRefreshRate();
  consolePrintf("Initializing MIDAS Digital Audio System\n");
  if (!soundInit()) soundFatal();
  consolePrintf("Loading music\n");
  lifecycle.songModule = soundLoadModule("vexortrk.xm");
  if (lifecycle.songModule == nullptr) soundFatal();
  if (!soundSetTimerCallbacks(lifecycle.refreshRate, true, onRefreshTick, nullptr, nullptr)) soundFatal();
}

void createScenes(Show& show) {
  sceneCreate(show.singleScene, 1, 2000);
  meshCreate(show.singleScene.meshes[0], 1024, 1024);
  show.singleScene.meshCount = 1;
  sceneCreate(show.pairScene, 2, 4000);
  meshCreate(show.pairScene.meshes[0], 1024, 1024);
  meshCreate(show.pairScene.meshes[1], 1024, 1024);
  show.pairScene.meshCount = 2;
}

void loadPictures(ShowPictures& pictures) {
  for (const PictureFile& file : pictureFiles) {
    pictures.*file.picture = loadPicture(file.path, file.byteCount, file.bgrOrder);
  }
}

void initMaterials(Show& show) {
  materialInit(show.lineMaterial);
  show.lineMaterial.kind = MAT_LINES;
  show.lineMaterial.edgeMask = 1;
  show.lineMaterial.envMap = show.pictures.lensPicture.data();
  show.lineMaterial.cullLimit = 0.0f;
  materialInit(show.mappedMaterial);
  show.mappedMaterial.kind = MAT_TEXTURE_ENVMAP;
  show.mappedMaterial.blendTable = blendAdd;
  show.mappedMaterial.texture = show.pictures.texture.data();
  show.mappedMaterial.envMap = show.pictures.envMap.data();
  show.mappedMaterial.cullLimit = 0.0f;
}

void buildObjects(Show& show) {
  Mesh& single = show.singleScene.meshes[0];
  Mesh& pairMapped = show.pairScene.meshes[0];
  Mesh& pairLines = show.pairScene.meshes[1];
  makeSphere(single, 180, 16, 8, 32, 16);
  makeSphere(pairMapped, 180, 16, 16, 32, 16);
  makeSphere(pairLines, 200, 16, 8, 32, 16);
  meshSetMaterial(pairMapped, &show.mappedMaterial);
  meshSetMaterial(pairLines, &show.lineMaterial);
  meshSetMaterial(single, &show.mappedMaterial);
  for (Mesh* mesh : {&pairMapped, &pairLines, &single}) meshSetPosition(*mesh, 0, 0, 500.0f);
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

}  // namespace

int runShow() {
  Show& show = lifecycle.show;
  show.workBuffer = std::make_unique<FrameBuffer>();
  show.sceneTime = 0;
  videoSetup();
  engineInit();
  startSound();
  createScenes(show);
  lensCreate(show.lens);
  loadPictures(show.pictures);
  initMaterials(show);
  buildObjects(show);
  videoStart();
  songPlayHandle = soundPlayModule(lifecycle.songModule, true);
  if (songPlayHandle == 0) soundFatal();
  videoBuffer->fill(0);
  presentFrame(*videoBuffer);
  if (runTimeline(show) == TimelineOutcome::escaped) {
    stopVideoAndSound();
    return 0;
  }
  normalShutdown(show);
  return 0;
}
