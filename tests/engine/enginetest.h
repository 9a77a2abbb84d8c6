// Test fixtures that hold the engine's tables, and a one-mesh scene, for the
// length of one test.
#pragma once

#include <gtest/gtest.h>

#include "engine/scene.h"
#include "engine/tables.h"

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { engineInit(); }
  void TearDown() override { engineShutdown(); }
};

// A scene of one mesh (1,024 vertices and faces, 2,000 list entries) and a
// material at its defaults.
class OneMeshSceneTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    sceneCreate(scene, 1, 2000);
    meshCreate(scene.meshes[0], 1024, 1024);
    scene.meshCount = 1;
    materialInit(material);
  }
  void TearDown() override {
    meshDestroy(scene.meshes[0]);
    sceneDestroy(scene);
    EngineTest::TearDown();
  }

  Scene scene;
  Material material;
};
