// The timeline: each scene's set-up and frame, in the order the show plays
// them. Every frame follows its scene's own order of polling the song,
// testing Esc, drawing, blurring, laying the lens, waiting for the tick and
// presenting; those orders are what the show looks like, so they are written
// out scene by scene rather than folded into one generic frame.
#include "control/timeline.h"

#include "control/songclock.h"
#include "effects/boxblur.h"
#include "effects/layers.h"
#include "engine/exactmath.h"
#include "engine/shapes.h"
#include "platform/keyboard.h"
#include "video/present.h"

namespace {

struct TimelineState {
  uint32_t randomState = 1;
};
TimelineState timeline;

// The scene time is a float; each step is added in double (the steps are
// double constants) and the sum rounded back.
void advanceSceneTime(Show& show, double step) { show.sceneTime = static_cast<float>(show.sceneTime + step); }

int blurRadius(uint32_t spread) { return 1 + static_cast<int>(nextRandom() % spread); }

void blurIntoVideo(Show& show, uint32_t spread) {
  boxBlur(show.workBuffer->data(), videoBuffer->data(), blurRadius(spread), framePixels);
}

// The lens's strength and centre are worked out in double and handed over as
// floats.
void layLens(Show& show, FrameBuffer& frame, double strength, double centreX, double centreY) {
  lensDraw(show.lens, frame, static_cast<float>(strength), static_cast<float>(centreX), static_cast<float>(centreY));
}

// Angles are t times an integer, in float, truncated.
int32_t angleOf(float t, int factor) { return static_cast<int32_t>(t * factor); }

Mesh& singleMesh(Show& show) { return show.singleScene.meshes[0]; }
Mesh& pairMesh(Show& show, int index) { return show.pairScene.meshes[index]; }

// A frame returns false when Esc was pressed in it: the show stops there, in
// the middle of the frame.

bool blackFrame(Show&) {
  pollSongPosition();
  return !escPressed();
}

bool strokesFrame(Show& show) {
  pollSongPosition();
  videoBuffer->fill(0);
  drawBand(*videoBuffer, show.pictures.strokes);
  presentFrame(*videoBuffer);
  return !escPressed();
}

void titleSetUp(Show& show, const Picture& title) { drawBand(*show.workBuffer, title); }
void title2SetUp(Show& show) { titleSetUp(show, show.pictures.title2); }
void title3SetUp(Show& show) { titleSetUp(show, show.pictures.title3); }
void title4SetUp(Show& show) { titleSetUp(show, show.pictures.title4); }
void title5SetUp(Show& show) { titleSetUp(show, show.pictures.title5); }

bool titleFrame(Show& show) {
  pollSongPosition();
  blurIntoVideo(show, 10);
  presentFrame(*videoBuffer);
  return !escPressed();
}

// Steps 1 to 5 of the blob over the fire twirl, shared by scenes 7 and 8.
bool drawBlobOverFire(Show& show, int32_t freqA, int32_t freqB, int32_t ampA) {
  if (escPressed()) return false;
  advanceSceneTime(show, 1.0);
  const float t = show.sceneTime;
  drawFramedTexture(*show.workBuffer, show.pictures.fireTwirl);
  makeBlob(singleMesh(show), 180.0f, 32, 16, t, freqA, freqB, ampA, 50);
  meshSetRotation(singleMesh(show), 0, angleOf(t, 3), angleOf(t, 2));
  sceneRender(show.singleScene, *show.workBuffer, 160, 120);
  return true;
}

bool blobFrame(Show& show) {
  if (!drawBlobOverFire(show, 3, 3, 80)) return false;
  blurIntoVideo(show, 10);
  pollSongPosition();
  waitTick();
  presentFrame(*videoBuffer);
  return true;
}

void brunSetUp(Show& show) { show.mappedMaterial.texture = show.pictures.brun.data(); }

bool brunBlobFrame(Show& show) {
  if (!drawBlobOverFire(show, 1, 100, 90)) return false;
  pollSongPosition();
  waitTick();
  blurIntoVideo(show, 20);
  presentFrame(*videoBuffer);
  return true;
}

bool stripLensFrame(Show& show) {
  if (escPressed()) return false;
  pollSongPosition();
  show.workBuffer->fill(0);
  drawStrip(*show.workBuffer, show.pictures.strip, 200, frameTicks);
  advanceSceneTime(show, 0.05);
  layLens(show, *show.workBuffer, 0.5 + 0.25 * exactSin(double{show.sceneTime}), 260.0, 120.0);
  blurIntoVideo(show, 20);
  waitTick();
  presentFrame(*videoBuffer);
  return true;
}

bool creditsFrame(Show& show) {
  pollSongPosition();
  const bool early = songPosition < 18;
  drawLetterbox(*show.workBuffer, early ? show.pictures.codeAuthor : show.pictures.musician, false);
  drawStrip(*show.workBuffer, show.pictures.strip, early ? 200 : 0, frameTicks);
  blurIntoVideo(show, 10);
  advanceSceneTime(show, 0.05);
  const double strength = 0.5 + 0.25 * exactSin(double{show.sceneTime});
  if (early) {
    layLens(show, *videoBuffer, strength, 66.0, 86.0);
  } else {
    layLens(show, *videoBuffer, strength, 260.0, 160.0);
  }
  waitTick();
  presentFrame(*videoBuffer);
  return true;
}

void textureSetUp(Show& show) { show.mappedMaterial.texture = show.pictures.texture.data(); }

bool pairOverStripFrame(Show& show) {
  if (escPressed()) return false;
  advanceSceneTime(show, 1.0);
  const float t = show.sceneTime;
  videoBuffer->fill(0);
  makeBlob(pairMesh(show, 0), 180.0f, 32, 16, t, 1, 100, 80, 50);
  makeBlob(pairMesh(show, 1), 200.0f, 32, 16, t, 1, 100, 80, 50);
  for (int index : {0, 1}) meshSetRotation(pairMesh(show, index), 0, angleOf(t, 3), angleOf(t, 2));
  drawStrip(*videoBuffer, show.pictures.strip, 0, frameTicks);
  sceneRender(show.pairScene, *videoBuffer, 160, 120);
  pollSongPosition();
  waitTick();
  presentFrame(*videoBuffer);
  return true;
}

void panoramaSetUp(Show& show) { show.workBuffer->fill(0); }

bool panoramaFrame(Show& show) {
  advanceSceneTime(show, 0.025);
  const float s = static_cast<float>(exactSin(double{show.sceneTime}));
  if (escPressed()) return false;
  const int column = static_cast<int>(s * 140 + 146);
  drawPanorama(*show.workBuffer, show.pictures.panorama, column);
  blurIntoVideo(show, 10);
  waitTick();
  presentFrame(*videoBuffer);
  pollSongPosition();
  return true;
}

void lensPairSetUp(Show& show) {
  show.lineMaterial.edgeMask = 6;
  makeSphere(pairMesh(show, 0), 180, 16, 8, 32, 16);
  makeSphere(pairMesh(show, 1), 200, 16, 8, 32, 16);
}

bool lensPairFrame(Show& show) {
  if (escPressed()) return false;
  advanceSceneTime(show, 1.0);
  const float t = show.sceneTime;
  drawStrip(*show.workBuffer, show.pictures.strip, 0, frameTicks);
  makeBlob(pairMesh(show, 0), 180.0f, 32, 16, t, 30, 3, 30, 80);
  makeBlob(pairMesh(show, 1), 200.0f, 32, 16, t, 30, 3, 30, 80);
  for (int index : {0, 1}) {
    meshSetRotation(pairMesh(show, index), angleOf(t, 4), angleOf(t, 10), angleOf(t, 2));
  }
  sceneRender(show.pairScene, *show.workBuffer, 160, 120);
  const double a = t * 0.25;
  layLens(show, *show.workBuffer, 0.1 + 0.08 * exactSin(t * 0.5), 160 + 80 * exactSin(a), 120 + 60 * exactCos(a));
  blurIntoVideo(show, 10);
  pollSongPosition();
  waitTick();
  presentFrame(*videoBuffer);
  show.workBuffer->fill(0);
  return true;
}

bool creditsTogetherFrame(Show& show) {
  pollSongPosition();
  show.workBuffer->fill(0);
  drawLetterbox(*show.workBuffer, show.pictures.codeAuthor, true);
  drawLetterbox(*show.workBuffer, show.pictures.musician, true);
  blurIntoVideo(show, 5);
  presentFrame(*videoBuffer);
  return true;
}

}  // namespace

const SceneScript timelineScenes[timelineSceneCount] = {
    {2, nullptr, blackFrame},
    {3, nullptr, strokesFrame},
    {4, title2SetUp, titleFrame},
    {5, title3SetUp, titleFrame},
    {6, title4SetUp, titleFrame},
    {7, title5SetUp, titleFrame},
    {9, nullptr, blobFrame},
    {11, brunSetUp, brunBlobFrame},
    {15, nullptr, stripLensFrame},
    {19, nullptr, creditsFrame},
    {23, textureSetUp, pairOverStripFrame},
    {31, panoramaSetUp, panoramaFrame},
    {36, lensPairSetUp, lensPairFrame},
    {38, nullptr, creditsTogetherFrame},
};

void timelineReset() { timeline = TimelineState{}; }

uint32_t nextRandom() {
  timeline.randomState = timeline.randomState * 1103515245u + 12345u;
  return (timeline.randomState >> 16) & 32767;
}

// Besides Esc where the scenes test it, two things end the show wherever it
// is: a request to quit (the window closed, Ctrl+C), which ends it as Esc
// does, and a song that wraps to its restart position before the last scene
// is over, which would otherwise hold the scenes that never test Esc forever.
TimelineOutcome runTimeline(Show& show) {
  for (const SceneScript& scene : timelineScenes) {
    if (scene.setUp != nullptr) scene.setUp(show);
    while (songPosition <= scene.lastPosition) {
      if (!scene.frame(show) || keyboardQuitRequested()) return TimelineOutcome::escaped;
      if (songLoopCount > 0) return TimelineOutcome::songEnded;
    }
  }
  return TimelineOutcome::songEnded;
}
