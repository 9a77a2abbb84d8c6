// The engine's tables: blend entries, the sine and cosine of the approximate pi,
// and the line filter that engineInit has built.
#include <cmath>

#include "tests/engine/enginetest.h"

namespace {

using TablesTest = EngineTest;

TEST_F(TablesTest, BlendEntries) {
  struct Case {
    const char* name;
    const BlendTable* table;
    int a, b, expected;
  };
  const Case cases[] = {
      {"add", blendAdd, 100, 100, 200},        {"add", blendAdd, 200, 100, 255},
      {"add", blendAdd, 0, 255, 255},          {"screen", blendScreen, 255, 255, 254},
      {"screen", blendScreen, 255, 0, 254},    {"screen", blendScreen, 0, 255, 254},
      {"screen", blendScreen, 0, 0, 0},        {"screen", blendScreen, 128, 128, 191},
      {"multiply", blendMultiply, 255, 255, 254}, {"multiply", blendMultiply, 128, 128, 64},
      {"multiply", blendMultiply, 3, 100, 1},  {"first", blendFirst, 7, 200, 7},
      {"second", blendSecond, 7, 200, 200},
  };
  for (const Case& c : cases) {
    EXPECT_EQ((*c.table)[c.a * 256 + c.b], c.expected) << c.name << " (" << c.a << ", " << c.b << ")";
  }
}

// The first index is the high byte: first and second tell the order apart.
TEST_F(TablesTest, FirstAndSecondForEveryPair) {
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      ASSERT_EQ((*blendFirst)[a * 256 + b], a);
      ASSERT_EQ((*blendSecond)[a * 256 + b], b);
    }
  }
}

TEST_F(TablesTest, SineAndCosineEntries) {
  struct Case {
    const char* name;
    const float* table;
    int index;
    float expected;
  };
  const Case exact[] = {
      {"sin", sinTable, 0, 0.0f},    {"cos", cosTable, 0, 1.0f},    {"sin", sinTable, 256, 1.0f},
      {"sin", sinTable, 768, -1.0f}, {"cos", cosTable, 512, -1.0f}, {"sin", sinTable, 128, 0.70710677f},
  };
  for (const Case& c : exact) EXPECT_EQ(c.table[c.index], c.expected) << c.name << "[" << c.index << "]";
  // pi taken as 3.141592654 leaves these tiny but not zero.
  EXPECT_NE(cosTable[256], 0.0f);
  EXPECT_NEAR(cosTable[256], -2.05e-10, 0.01e-10);
  EXPECT_NE(sinTable[512], 0.0f);
  EXPECT_NEAR(sinTable[512], -4.1e-10, 0.05e-10);
  EXPECT_NEAR(cosTable[768], 6.15e-10, 0.05e-10);
}

// Every entry as the C library's sin, cos and exp made it before the tables
// took the correctly rounded ones: where the two differ in a double's last
// bit, the float or integer kept must not.
TEST_F(TablesTest, EntriesAreWhatTheLibraryFunctionsGave) {
  for (int i = 0; i < 1024; ++i) {
    const double angle = i * 3.141592654 * 0.001953125;
    ASSERT_EQ(sinTable[i], static_cast<float>(std::sin(angle))) << "sin entry " << i;
    ASSERT_EQ(cosTable[i], static_cast<float>(std::cos(angle))) << "cos entry " << i;
  }
  for (int i = 0; i < 192; ++i) {
    const double scaled = i / 80.0;  // sigma of width 5
    ASSERT_EQ(lineFilterTable[i], static_cast<int32_t>(255.0 * std::exp(-(scaled * scaled)))) << "filter entry " << i;
  }
}

TEST_F(TablesTest, LineFilterBuiltWithWidthFive) {
  EXPECT_EQ(lineFilterTable[0], 255);
  EXPECT_EQ(lineFilterTable[64], 134);
  EXPECT_EQ(lineFilterTable[128], 19);
  EXPECT_EQ(lineFilterTable[191], 0);
}

// A second engineInit frees the first one's tables (the leak checker, on in
// the test build, would see them) and builds them again; engineShutdown leaves
// every table name null, as at program start.
TEST(EngineTables, InitAgainStartsAfreshAndShutdownLeavesNothing) {
  engineInit();
  engineInit();
  EXPECT_EQ((*blendAdd)[200 * 256 + 100], 255);
  EXPECT_EQ(lineFilterTable[64], 134);
  engineShutdown();
  for (const BlendTable* table : {blendMultiply, blendAdd, blendScreen, blendFirst, blendSecond}) {
    EXPECT_EQ(table, nullptr);
  }
  EXPECT_EQ(lineFilterTable, nullptr);
}

}  // namespace
