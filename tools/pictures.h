// The show's fifteen pictures, each made from code with fixed seeds.
#pragma once

#include "tools/canvas.h"

// 256 x 256 maps for the spheres. Texture rows are periodic (row 255 flows
// into row 0, where the sphere's seam meets), columns run pole to pole.
Image makeEnvMap();        // highlight in a disc of radius 104 around (128, 128), dark rim
Image makeTexture();       // cool cells with glowing seams and latitude bands
Image makeBrownTexture();  // wood and bronze
Image makeLensPicture();   // a glass lens over a grid (never shown)
Image makeFireTwirl();     // spiral of fire around (128, 120)

// 320 x 200 pictures for the band and the letterbox.
Image makeStrokes();  // brush strokes and hairlines
// The title letter by letter: V, VE, VEX, VEXO, VEXOR. Each picture holds the
// previous one unchanged and adds one letter to its right.
std::vector<Image> makeTitleSeries();
Image makeMusicianPicture();    // a face looking left, sound waves; keyed
Image makeCodeAuthorPicture();  // a face looking right, lines of code; keyed

Image makePanorama();  // 612 x 200 landscape
Image makeStrip();     // 120 x 600 helix, wrapping, keyed
