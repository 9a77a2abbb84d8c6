// The show's objects as start-up makes them.
#include "control/show.h"

#include "engine/shapes.h"
#include "engine/tables.h"

namespace {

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

}  // namespace

void showBuild(Show& show) {
  createScenes(show);
  lensCreate(show.lens);
  loadPictures(show.pictures);
  initMaterials(show);
  buildObjects(show);
}

void showDestroy(Show& show) {
  for (Scene* scene : {&show.singleScene, &show.pairScene}) {
    for (int i = 0; i < scene->meshCount; ++i) meshDestroy(scene->meshes[i]);
    sceneDestroy(*scene);
  }
  show = Show{};
}
