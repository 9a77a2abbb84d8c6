// The show's objects as start-up makes them.
#include "control/show.h"

#include <iterator>

#include "engine/shapes.h"
#include "engine/tables.h"
#include "pack/assetlist.h"

namespace {

// Where each of the pack's pictures goes, in the pack's order.
Picture ShowPictures::* const pictureSlots[] = {
    &ShowPictures::panorama,
    &ShowPictures::strip,
    &ShowPictures::envMap,
    &ShowPictures::texture,
    &ShowPictures::lensPicture,
    &ShowPictures::brun,
    &ShowPictures::fireTwirl,
    &ShowPictures::strokes,
    &ShowPictures::title1,
    &ShowPictures::title2,
    &ShowPictures::title3,
    &ShowPictures::title4,
    &ShowPictures::title5,
    &ShowPictures::musician,
    &ShowPictures::codeAuthor,
};
// Keeps the slot table as long as the pack's file list, so loadPictures can use the same index i
// in both.
static_assert(std::size(pictureSlots) == std::size(pictureFiles));

// Each meshCount is set to the number of meshes just made, which is how many destroyScenes later
// frees.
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
  for (size_t i = 0; i < std::size(pictureFiles); ++i) {
    const PictureFile& file = pictureFiles[i];
    // Assigns through the member pointer, so the i-th file fills the i-th slot.
    pictures.*pictureSlots[i] = loadPicture(file.name, file.loadBytes, file.blueFirst);
  }
}

void initMaterials(Show& show) {
  materialInit(show.lineMaterial);
  show.lineMaterial.kind = MAT_LINES;
  show.lineMaterial.edgeMask = 1;
  // The materials keep pointers into the picture vectors' storage, which is why showBuild loads
  // the pictures first and showRebuild, which keeps the pictures, can point at them again.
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
  // All three spheres are placed at (0, 0, 500).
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

namespace {

void destroyScenes(Show& show) {
  for (Scene* scene : {&show.singleScene, &show.pairScene}) {
    for (int i = 0; i < scene->meshCount; ++i) meshDestroy(scene->meshes[i]);
    sceneDestroy(*scene);
  }
}

}  // namespace

void showDestroy(Show& show) {
  destroyScenes(show);
  // Assigning a fresh Show destroys the work buffer the unique_ptr owns and empties every picture
  // vector.
  show = Show{};
}

// initMaterials puts back the texture picture and the edge mask 1 that the brun and lens-pair
// scenes change, and buildObjects turns the blobs back into spheres.
void showRebuild(Show& show) {
  destroyScenes(show);
  // Needs a work buffer, because the caller's pointer is dereferenced here.
  show.workBuffer->fill(0);
  show.sceneTime = 0;
  createScenes(show);
  lensCreate(show.lens);
  initMaterials(show);
  buildObjects(show);
}
