// A test fixture that holds the engine's tables for the length of one test.
#pragma once

#include <gtest/gtest.h>

#include "engine/tables.h"

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { engineInit(); }
  void TearDown() override { engineShutdown(); }
};
