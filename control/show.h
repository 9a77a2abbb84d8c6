// The objects the show is made of, built at start-up and kept for the whole
// run: the work buffer, the two 3D scenes and their materials, the lens, the
// fifteen pictures and the scene time.
#pragma once

#include <memory>

#include "control/picture.h"
#include "effects/lens.h"
#include "engine/scene.h"
#include "video/framebuffer.h"

struct ShowPictures {
  Picture panorama;      // "612x200", 612 x 200
  Picture strip;         // "120x600", 120 x 600, zeros transparent
  Picture envMap;        // "envmap1.raw", 256 x 256
  Picture texture;       // "texture.raw", 256 x 256
  Picture lensPicture;   // "lens.raw", 256 x 256, never shown
  Picture brun;          // "brun.raw", 256 x 256
  Picture fireTwirl;     // "firetwir.raw", 256 x 256 (rows 0..239 shown)
  Picture strokes;       // "streg.raw", 320 x 200
  Picture title1;        // "v.raw", 320 x 200, shown by no scene
  Picture title2;        // "ve.raw"
  Picture title3;        // "vex.raw"
  Picture title4;        // "vexo.raw"
  Picture title5;        // "vexor.raw"
  Picture musician;      // "rumo.raw", 320 x 200
  Picture codeAuthor;    // "tolbek.raw", 320 x 200
};

struct Show {
  std::unique_ptr<FrameBuffer> workBuffer;  // most scenes draw here; black at the start
  Scene singleScene;                        // one mesh: the textured blob
  Scene pairScene;                          // two meshes: the textured blob and the line blob
  Material mappedMaterial;                  // texture plus environment map
  Material lineMaterial;                    // anti-aliased edges
  Lens lens;
  ShowPictures pictures;
  float sceneTime = 0;  // advanced by each scene's step, never reset
};

// Makes the scenes and their meshes, the lens, the fifteen pictures (loaded
// from the current directory, each with its progress line), the two
// materials and the spheres, placed and given their materials, in the order
// start-up makes them. Needs engineInit; show.workBuffer is the caller's.
void showBuild(Show& show);

// Frees everything showBuild made and what the caller gave it (meshes and
// scenes the shut-down left are destroyed here); the show is as new.
void showDestroy(Show& show);

// The show as showBuild left it, for playing it again: the scenes and their
// objects made afresh, the work buffer black, the scene time 0; the pictures
// kept as they were loaded.
void showRebuild(Show& show);
