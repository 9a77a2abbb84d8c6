// The textured triangle fillers and their spans: the edge walk's pixels, the
// right-end rules, clipping that keeps the texture in place, the fetches and
// the channel blends, far-off corners, and the vector spans against the plain
// ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "raster/texturefill.h"
#include "tests/engine/enginetest.h"
#include "tests/support/cpulevels.h"
#include "raster/trianglewalk.h"
#include "rasterfixtures.h"

namespace {

using namespace rastertest;
using trianglewalk::TriangleCorner;
using trianglewalk::walkTexturedTriangle;

enum class Kind { Texture, Shaded, Envmap };

const char* nameOf(Kind kind) {
  switch (kind) {
    case Kind::Texture: return "texture";
    case Kind::Shaded: return "shaded";
    default: return "envmap";
  }
}

constexpr Kind allKinds[] = {Kind::Texture, Kind::Shaded, Kind::Envmap};

// What the fillers read. By default the blended ones pass the texel through
// (T[a][b] = a), so every filler shows the texel's name.
struct Inputs {
  std::vector<uint32_t> texture = namedPicture();
  std::vector<uint32_t> environment = namedPicture();
  std::unique_ptr<BlendTable> table = tableOf(firstOf);
  int32_t light = 0;
};

// Corner x, y and texture u, v; the envmap filler gets (v, u) as its
// environment coordinates.
struct Corner {
  int32_t x, y, u, v;
};
using Triangle = std::array<Corner, 3>;

void fill(Kind kind, const Triangle& c, FrameBuffer& frame, const Inputs& in) {
  switch (kind) {
    case Kind::Texture:
      fillTriangleTexture(c[0].x, c[0].y, c[0].u, c[0].v, c[1].x, c[1].y, c[1].u, c[1].v, c[2].x, c[2].y, c[2].u,
                          c[2].v, frame, in.texture.data());
      break;
    case Kind::Shaded:
      fillTriangleTextureShaded(c[0].x, c[0].y, c[0].u, c[0].v, c[1].x, c[1].y, c[1].u, c[1].v, c[2].x, c[2].y,
                                c[2].u, c[2].v, frame, in.texture.data(), *in.table, in.light);
      break;
    case Kind::Envmap:
      fillTriangleTextureEnvmap(c[0].x, c[0].y, c[0].u, c[0].v, c[0].v, c[0].u, c[1].x, c[1].y, c[1].u, c[1].v,
                                c[1].v, c[1].u, c[2].x, c[2].y, c[2].u, c[2].v, c[2].v, c[2].u, frame,
                                in.texture.data(), *in.table, in.environment.data());
      break;
  }
}

std::unique_ptr<FrameBuffer> filled(Kind kind, const Triangle& corners, const Inputs& in = Inputs()) {
  auto frame = frameOf();
  fill(kind, corners, *frame, in);
  return frame;
}

// A span with its environment coordinates equal to the texture's.
struct Span {
  int32_t start, u, v, end, y, du, dv;
};

void fillSpan(Kind kind, const Span& s, FrameBuffer& frame, const Inputs& in) {
  switch (kind) {
    case Kind::Texture:
      fillSpanTexture(s.start, s.u, s.v, s.end, s.y, in.texture.data(), frame, s.du, s.dv);
      break;
    case Kind::Shaded:
      fillSpanTextureShaded(s.start, s.u, s.v, s.end, s.y, in.texture.data(), frame, s.du, s.dv, *in.table,
                            in.light);
      break;
    case Kind::Envmap:
      fillSpanTextureEnvmap(s.start, s.u, s.v, s.u, s.v, s.end, s.y, in.texture.data(), frame, s.du, s.dv, s.du,
                            s.dv, *in.table, in.environment.data());
      break;
  }
}

// Corners (2, 0), (10, 4), (0, 8) with u = 2x and v = 0, worked by hand: the
// long edge steps -1024 in x and -2048 in u per row, the short one +8192 and
// then -10240 in x, du is 8192, and each row starts from the long edge's u
// as it stands, fraction and all. Values are the fetched texel columns.
TEST(TexturedTriangle, SmallTriangleWorkedByHand) {
  const Triangle corners = {{{2, 0, 4, 0}, {10, 4, 20, 0}, {0, 8, 0, 0}}};
  const std::vector<std::vector<int>> exclusiveEnd = {
      {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},  // both edges on one column
      {-1, 3, 5, 7, -1, -1, -1, -1, -1, -1, -1},
      {-1, 3, 5, 7, 9, 11, -1, -1, -1, -1, -1},
      {-1, 2, 4, 6, 8, 10, 12, 14, -1, -1, -1},
      {-1, 2, 4, 6, 8, 10, 12, 14, 16, 18, -1},
      {1, 3, 5, 7, 9, 11, 13, -1, -1, -1, -1},
      {1, 3, 5, 7, 9, -1, -1, -1, -1, -1, -1},
      {0, 2, -1, -1, -1, -1, -1, -1, -1, -1, -1},
      {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},  // the lowest corner's row
  };
  const std::vector<std::vector<int>> inclusiveEnd = {
      {-1, -1, 4, -1, -1, -1, -1, -1, -1, -1, -1},
      {-1, 3, 5, 7, 9, -1, -1, -1, -1, -1, -1},
      {-1, 3, 5, 7, 9, 11, 13, -1, -1, -1, -1},
      {-1, 2, 4, 6, 8, 10, 12, 14, 16, -1, -1},
      {-1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20},
      {1, 3, 5, 7, 9, 11, 13, 15, -1, -1, -1},
      {1, 3, 5, 7, 9, 11, -1, -1, -1, -1, -1},
      {0, 2, 4, -1, -1, -1, -1, -1, -1, -1, -1},
      {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
  };
  for (Kind kind : allKinds) {
    const auto frame = filled(kind, corners);
    EXPECT_EQ(corner(*frame, 11, 9), kind == Kind::Texture ? exclusiveEnd : inclusiveEnd) << nameOf(kind);
    EXPECT_EQ(touchedCount(*frame), kind == Kind::Texture ? 38 : 46) << nameOf(kind);  // nothing outside
  }
}

// Corners on one line: both edges stand on the same column on every row but
// carry different u (the long edge keeps u = 0, the short one runs to 100 and
// back). Such a row starts from the long edge.
TEST(TexturedTriangle, RowWithBothEdgesOnOneColumnStartsFromTheLongEdge) {
  const Triangle corners = {{{0, 0, 0, 0}, {10, 10, 100, 0}, {20, 20, 0, 0}}};
  for (Kind kind : allKinds) {
    const auto frame = filled(kind, corners);
    if (kind == Kind::Texture) {
      EXPECT_EQ(touchedCount(*frame), 0);  // every row's start is its end
      continue;
    }
    EXPECT_EQ(touchedCount(*frame), 20) << nameOf(kind);
    for (int y = 0; y < 20; ++y) EXPECT_EQ(pixelAt(*frame, y, y), texelName(0, 0)) << nameOf(kind) << " row " << y;
  }
}

// Every order of the same corners, so both windings, gives the same pixels:
// ties in y keep their order, and the long and short edges trade places
// without changing a value.
TEST(TexturedTriangle, CornerOrderAndWindingDoNotMatter) {
  const std::vector<Triangle> triangles = {
      {{{40, 10, 0, 0}, {200, 60, 255, 30}, {90, 200, 40, 255}}},
      {{{10, 30, 5, 5}, {150, 30, 250, 5}, {60, 120, 100, 250}}},      // flat top
      {{{80, 5, 128, 0}, {20, 90, 0, 200}, {300, 90, 255, 255}}},      // flat bottom
      {{{-50, -20, 0, 0}, {100, 100, 300, 20}, {10, 260, -40, 300}}},  // off the screen at three sides
      {{{5, 5, 10, 10}, {6, 100, 11, 200}, {7, 180, 12, 250}}},        // a sliver
      {{{0, 0, 0, 0}, {50, 50, 100, 100}, {100, 100, 200, 200}}},      // corners on one line
  };
  Inputs in;
  in.table = tableOf(saturatingAdd);
  for (Kind kind : allKinds) {
    for (size_t t = 0; t < triangles.size(); ++t) {
      Triangle order = triangles[t];
      std::sort(order.begin(), order.end(), [](const Corner& a, const Corner& b) { return a.x < b.x; });
      const auto first = filled(kind, order, in);
      do {
        const auto frame = filled(kind, order, in);
        ASSERT_TRUE(*frame == *first) << nameOf(kind) << " triangle " << t;
      } while (std::next_permutation(order.begin(), order.end(),
                                     [](const Corner& a, const Corner& b) { return a.x < b.x; }));
    }
  }
}

// Rows y0 .. y2 - 1 are drawn. With a single top corner both edges start on
// one column: the exclusive end leaves that first row empty, the inclusive
// ends draw its one pixel.
TEST(TexturedTriangle, RowsDrawn) {
  struct Case {
    const char* name;
    Triangle corners;
    int firstRow, lastRow;             // -1 when nothing is drawn
    int firstRowTexture;               // first row the plain filler draws
  };
  const Case cases[] = {
      {"apex on top", {{{50, 10, 0, 0}, {10, 20, 0, 0}, {90, 20, 0, 0}}}, 10, 19, 11},
      {"flat top", {{{10, 10, 0, 0}, {90, 10, 0, 0}, {50, 20, 0, 0}}}, 10, 19, 10},
      {"one row", {{{10, 10, 0, 0}, {50, 10, 0, 0}, {90, 10, 0, 0}}}, -1, -1, -1},
      {"below the screen", {{{10, 240, 0, 0}, {50, 300, 0, 0}, {90, 250, 0, 0}}}, -1, -1, -1},
      {"above the screen", {{{10, -30, 0, 0}, {50, -1, 0, 0}, {90, -9, 0, 0}}}, -1, -1, -1},
      {"into the last row", {{{10, 230, 0, 0}, {90, 230, 0, 0}, {50, 500, 0, 0}}}, 230, 239, 230},
  };
  for (Kind kind : allKinds) {
    for (const Case& c : cases) {
      const auto frame = filled(kind, c.corners);
      const int first = kind == Kind::Texture ? c.firstRowTexture : c.firstRow;
      for (int y = 0; y < frameHeight; ++y) {
        const bool drawn = first >= 0 && y >= first && y <= c.lastRow;
        EXPECT_EQ(writtenColumns(*frame, y).first >= 0, drawn) << nameOf(kind) << ", " << c.name << ", row " << y;
      }
      if (kind != Kind::Texture && std::string(c.name) == "apex on top") {
        EXPECT_EQ(writtenColumns(*frame, 10), (Columns{50, 50}));
      }
    }
  }
}

// A triangle cut by the top or left edge shows exactly the pixels of the same
// triangle drawn whole further in: the rows above the screen are stepped
// through, and a row starting left of the screen starts its attributes that
// many steps on.
TEST(TexturedTriangle, CutTriangleKeepsItsPixels) {
  const std::vector<Triangle> triangles = {
      {{{100, 5, 10, 20}, {290, 90, 250, 40}, {150, 230, 60, 255}}},
      {{{200, 0, 0, 0}, {120, 180, 255, 0}, {300, 200, 128, 255}}},
      {{{110, 40, 3, 7}, {300, 41, 700, -90}, {200, 239, -20, 400}}},  // u and v beyond the picture
  };
  struct Shift {
    int dx, dy;
  };
  const Shift shifts[] = {{0, 1}, {0, 37}, {0, 150}, {1, 0}, {10, 0}, {133, 0}, {99, 77}};
  Inputs in;
  in.table = tableOf(saturatingAdd);
  for (Kind kind : allKinds) {
    for (size_t t = 0; t < triangles.size(); ++t) {
      const auto whole = filled(kind, triangles[t], in);
      for (const Shift& shift : shifts) {
        Triangle moved = triangles[t];
        for (Corner& c : moved) {
          c.x -= shift.dx;
          c.y -= shift.dy;
        }
        const auto cut = filled(kind, moved, in);
        for (int y = 0; y < frameHeight; ++y) {
          for (int x = 0; x < frameWidth; ++x) {
            const bool inWhole = x + shift.dx < frameWidth && y + shift.dy < frameHeight;
            const uint32_t expected = inWhole ? pixelAt(*whole, x + shift.dx, y + shift.dy) : untouched;
            ASSERT_EQ(pixelAt(*cut, x, y), expected) << nameOf(kind) << " triangle " << t << " shifted by ("
                                                     << shift.dx << ", " << shift.dy << ") at " << x << ", " << y;
          }
        }
      }
    }
  }
}

// With u = x and v = y at the corners, every covered pixel (x, y) fetches
// u = x, v = y exactly: du is 4096, dv is 0, and each edge carries u equal to
// its own x. That holds for triangles reaching billions of pixels off the
// screen only if nothing in the set-up overflows or loses bits.
TEST(TexturedTriangle, CornersMappedToThemselvesFetchTheirOwnPixel) {
  struct Case {
    const char* name;
    std::array<std::array<int32_t, 2>, 3> corners;
    bool coversScreen;
  };
  const Case cases[] = {
      {"256 wide, one texel per column", {{{0, 0}, {255, 0}, {0, 200}}}, false},
      {"on the screen", {{{30, 7}, {310, 100}, {70, 233}}}, false},
      {"thousands off", {{{-5000, -3000}, {9000, 100}, {150, 7000}}}, true},
      {"billions off", {{{-2000000000, -1000000000}, {2000000000, -1000000000}, {0, 2000000000}}}, true},
      {"the 32-bit extremes", {{{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN}, {0, INT32_MAX}}}, true},
  };
  const Inputs in;
  for (Kind kind : allKinds) {
    for (const Case& c : cases) {
      Triangle corners;
      for (int k = 0; k < 3; ++k) corners[k] = {c.corners[k][0], c.corners[k][1], c.corners[k][0], c.corners[k][1]};
      const auto frame = filled(kind, corners, in);
      int covered = 0;
      for (int y = 0; y < frameHeight; ++y) {
        for (int x = 0; x < frameWidth; ++x) {
          const uint32_t p = pixelAt(*frame, x, y);
          if (p == untouched) continue;
          ++covered;
          // The blended spans do not reduce the column: past 255 it runs on
          // into the next picture row.
          const uint32_t expected = kind == Kind::Texture ? texelName(y & 255, x & 255)
                                                          : (texelName(y & 255, 0) + static_cast<uint32_t>(x)) & 0xFFFF;
          ASSERT_EQ(p, expected) << nameOf(kind) << ", " << c.name << " at " << x << ", " << y;
        }
      }
      if (c.coversScreen) {
        EXPECT_EQ(covered, framePixels) << nameOf(kind) << ", " << c.name;
      }
      EXPECT_GT(covered, 0) << nameOf(kind) << ", " << c.name;
    }
  }
}

// The plain span's end column is excluded, the blended spans' included; both
// stop at the screen's last column and start at its first.
TEST(TexturedSpan, ColumnsWritten) {
  struct Case {
    int32_t start, end, y;
    Columns exclusive, inclusive;
  };
  const Case cases[] = {
      {5, 9, 50, {5, 8}, {5, 9}},
      {5, 5, 50, {}, {5, 5}},
      {300, 319, 50, {300, 318}, {300, 319}},
      {300, 320, 50, {300, 319}, {300, 319}},
      {300, 400, 50, {300, 319}, {300, 319}},
      {-5, 3, 50, {0, 2}, {0, 3}},
      {-5, 0, 50, {}, {0, 0}},
      {-3, -1, 50, {}, {}},
      {320, 330, 50, {}, {}},
      {INT32_MIN, INT32_MAX, 50, {0, 319}, {0, 319}},
      {0, 319, 239, {0, 318}, {0, 319}},
      {0, 319, 240, {}, {}},
      {0, 319, -1, {}, {}},
  };
  const Inputs in;
  for (Kind kind : allKinds) {
    for (const Case& c : cases) {
      auto frame = frameOf();
      fillSpan(kind, {c.start, 0, 0, c.end, c.y, 4096, 0}, *frame, in);
      const Columns expected = kind == Kind::Texture ? c.exclusive : c.inclusive;
      const int row = std::clamp(c.y, 0, frameHeight - 1);
      EXPECT_EQ(writtenColumns(*frame, row), expected) << nameOf(kind) << " " << c.start << ".." << c.end << " row " << c.y;
      EXPECT_EQ(touchedCount(*frame), expected.first < 0 ? 0 : expected.last - expected.first + 1);
    }
  }
}

// A span starting at column -10 shows at column 0 what a span starting there
// with its attributes ten steps on shows.
TEST(TexturedSpan, LeftClipStartsTheAttributesFurtherOn) {
  struct Case {
    int32_t start, u, v, du, dv;
  };
  const Case cases[] = {
      {-10, 5 << 12, 9 << 12, 3000, 700},
      {-10, 250 << 12, 255 << 12, 4096 + 123, -2048},
      {-317, 7, -40000, -9000, 6001},
  };
  Inputs in;
  in.table = tableOf(saturatingAdd);
  for (Kind kind : allKinds) {
    for (const Case& c : cases) {
      auto clipped = frameOf(), fromZero = frameOf();
      fillSpan(kind, {c.start, c.u, c.v, 40, 3, c.du, c.dv}, *clipped, in);
      const int32_t steps = -c.start;
      fillSpan(kind, {0, c.u + steps * c.du, c.v + steps * c.dv, 40, 3, c.du, c.dv}, *fromZero, in);
      EXPECT_TRUE(*clipped == *fromZero) << nameOf(kind) << " start " << c.start;
    }
  }
}

// The plain span wraps row and column at 256; the blended ones wrap the row
// and take the whole integer part of u as the column, running into the next
// rows, the index kept inside the picture.
TEST(TexturedSpan, TexelFetched) {
  struct Case {
    int32_t u, v;  // integer parts
    uint32_t plain, blended;
  };
  const Case cases[] = {
      {44, 3, texelName(3, 44), texelName(3, 44)},
      {300, 0, texelName(0, 44), texelName(1, 44)},
      {0, -1, texelName(255, 0), texelName(255, 0)},
      {-1, 5, texelName(5, 255), texelName(4, 255)},
      {256 + 7, 256 + 9, texelName(9, 7), texelName(10, 7)},
      {256, 255, texelName(255, 0), texelName(0, 0)},    // one past the picture's end wraps to its start
      {-1, 0, texelName(0, 255), texelName(255, 255)},   // one before its start wraps to its end
  };
  const Inputs passTexel;
  Inputs passEnvironment;
  passEnvironment.table = tableOf(secondOf);
  for (const Case& c : cases) {
    // A fraction just under one: only the integer part counts.
    const Span span{0, c.u * 4096 + 4095, c.v * 4096 + 4095, 0, 0, 0, 0};
    auto texture = frameOf(), shaded = frameOf(), envmapTexture = frameOf(), envmapEnvironment = frameOf();
    fillSpan(Kind::Texture, {0, span.u, span.v, 1, 0, 0, 0}, *texture, passTexel);
    fillSpan(Kind::Shaded, span, *shaded, passTexel);
    fillSpan(Kind::Envmap, span, *envmapTexture, passTexel);
    fillSpan(Kind::Envmap, span, *envmapEnvironment, passEnvironment);
    EXPECT_EQ((*texture)[0], c.plain) << "u " << c.u << " v " << c.v;
    EXPECT_EQ((*shaded)[0], c.blended) << "u " << c.u << " v " << c.v;
    EXPECT_EQ((*envmapTexture)[0], c.blended) << "u " << c.u << " v " << c.v;
    EXPECT_EQ((*envmapEnvironment)[0], c.blended) << "u " << c.u << " v " << c.v;
  }
}

// The plain span copies the texel, top byte and all; the blended spans put
// each channel through the table, the texel's channel as the first index,
// and write a top byte of 0.
TEST(TexturedSpan, ChannelsCombined) {
  struct Case {
    const char* name;
    Kind kind;
    TableFormula table;
    uint32_t texel, environment;
    int32_t light;
    uint32_t expected;
  };
  const Case cases[] = {
      {"copied unchanged", Kind::Texture, firstOf, 0xAB123456, 0, 0, 0xAB123456},
      {"saturating add", Kind::Envmap, saturatingAdd, rgb(128, 64, 32), rgb(160, 160, 160), 0, rgb(255, 224, 192)},
      {"texture is the first index", Kind::Envmap, mostlyFirst, rgb(200, 0, 100), rgb(0, 200, 40), 0,
       rgb(150, 50, 85)},
      {"top bytes dropped", Kind::Envmap, saturatingAdd, 0xFF000001, 0x7F000002, 0, rgb(0, 0, 3)},
      {"light level", Kind::Shaded, multiply, rgb(200, 100, 50), 0, 128, rgb(100, 50, 25)},
      {"light is the second index", Kind::Shaded, mostlyFirst, 0xAB000000 | rgb(200, 0, 100), 0, 40,
       rgb(160, 10, 85)},
  };
  for (const Case& c : cases) {
    Inputs in;
    in.texture = uniformPicture(c.texel);
    in.environment = uniformPicture(c.environment);
    in.table = tableOf(c.table);
    in.light = c.light;
    auto frame = frameOf();
    fillSpan(c.kind, {0, 0, 0, 20, 0, 4096, 4096}, *frame, in);
    EXPECT_EQ((*frame)[0], c.expected) << c.name;
    EXPECT_EQ((*frame)[15], c.expected) << c.name;  // past the first group of eight
  }
}

// Pictures of random texels up to `largest`, a lopsided table, light 77.
Inputs noiseInputs(std::mt19937& random, uint32_t largest) {
  Inputs in;
  std::uniform_int_distribution<uint32_t> anyTexel(0, largest);
  for (auto& p : in.texture) p = anyTexel(random);
  for (auto& p : in.environment) p = anyTexel(random);
  in.table = tableOf(mostlyFirst);
  in.light = 77;
  return in;
}

// The fast fillers against the plain walk and spans, bit for bit, for every
// kind of triangle the fast paths tell apart: small ones like the show's, ones
// cut by the screen's edges, rows wider than 255 columns, attributes far
// beyond the picture, corners at either side of the limit of the 32-bit walk
// (2^18), far off the screen, flat ones, and ones whose lower edges cross or
// meet. Each is drawn by each filler with a lopsided table and with the
// engine's saturating add table. At every vector level.
class FastFillers : public AtCpuLevel<EngineTest> {};

TEST_P(FastFillers, MatchThePlainWalk) {
  std::mt19937 random(12345);
  const Inputs in = noiseInputs(random, 0xFFFFFFFF);
  const auto between = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); };
  constexpr int32_t limit = 1 << 18;
  using Corners = std::array<TriangleCorner<4>, 3>;
  struct Family {
    const char* name;
    int count;
    std::function<Corners()> triangle;
  };
  int32_t centreX = 0, centreY = 0;
  const auto around = [&](int32_t reach, int32_t attributeLo, int32_t attributeHi) {
    return TriangleCorner<4>{centreX + between(-reach, reach), centreY + between(-reach, reach),
                             {between(attributeLo, attributeHi), between(attributeLo, attributeHi),
                              between(attributeLo, attributeHi), between(attributeLo, attributeHi)}};
  };
  const auto threeAround = [&](int32_t reach, int32_t attributeLo, int32_t attributeHi) {
    return Corners{around(reach, attributeLo, attributeHi), around(reach, attributeLo, attributeHi),
                   around(reach, attributeLo, attributeHi)};
  };
  const Family families[] = {
      {"small, on the screen", 400, [&] { return threeAround(12, 0, 255); }},
      {"cut by the screen's edges", 300, [&] { return threeAround(60, 0, 255); }},
      {"rows wider than 255", 30, [&] { return threeAround(400, 0, 255); }},
      {"a row across the screen", 30,
       [&] {
         Corners c = threeAround(100, 0, 255);
         c[0].x = between(0, 20);
         c[1].x = between(frameWidth - 20, frameWidth - 1);
         c[1].y = c[0].y + between(0, 2);
         c[2].x = between(0, frameWidth - 1);
         c[2].y = c[0].y + between(40, 200);
         return c;
       }},
      {"attributes beyond the picture", 100, [&] { return threeAround(40, -limit + 1, limit - 1); }},
      {"a corner value at the limit", 60,
       [&] {
         Corners c = threeAround(30, 0, 255);
         TriangleCorner<4>& corner = c[between(0, 2)];
         const int32_t edge = between(0, 1) ? limit - 1 + between(0, 1) : -limit + between(0, 1);
         (between(0, 1) ? corner.x : between(0, 1) ? corner.y : corner.attribute[between(0, 3)]) = edge;
         return c;
       }},
      {"far off", 20, [&] { return threeAround(1 << 30, INT32_MIN / 2, INT32_MAX / 2); }},
      {"flat", 100,
       [&] {
         Corners c = threeAround(30, 0, 255);
         for (auto& corner : c) corner.y = centreY;
         return c;
       }},
      // The truncated steps of the lower edges can make them cross just above
      // the bottom corner, so the other edge becomes the left one.
      {"middle corner next to the long edge", 200,
       [&] {
         Corners c = threeAround(40, 0, 255);
         const int32_t t = between(0, 100);
         c[1].x = c[0].x + (c[2].x - c[0].x) * t / 100 + between(-1, 1);
         c[1].y = c[0].y + (c[2].y - c[0].y) * t / 100;
         std::shuffle(c.begin(), c.end(), random);
         return c;
       }},
      // The lower edges meet exactly on a row above the bottom corner, the
      // short one strictly left until then (or, mirrored, right): that row
      // starts from the long edge. Offsets of corners found by search.
      {"lower edges meeting exactly on a row", 40,
       [&] {
         constexpr int32_t meeting[][3][2] = {{{0, 0}, {0, 1}, {1, 17}},
                                              {{0, 0}, {0, 3}, {1, 37}},
                                              {{0, 0}, {0, 1}, {1, 34}},
                                              {{0, 0}, {0, 5}, {1, 40}}};
         const auto& offsets = meeting[between(0, 3)];
         const int32_t side = between(0, 1) ? 1 : -1;
         Corners c = threeAround(0, 0, 255);
         for (int k = 0; k < 3; ++k) {
           c[k].x += side * offsets[k][0];
           c[k].y += offsets[k][1];
         }
         std::shuffle(c.begin(), c.end(), random);
         return c;
       }},
  };
  auto fast = frameOf(), plain = frameOf();
  for (const Family& family : families) {
    for (int n = 0; n < family.count; ++n) {
      centreX = between(-20, 340);
      centreY = between(-20, 260);
      const Corners c = family.triangle();
      // Each filler into both frames, compared before the next one can cover
      // its pixels.
      const auto compare = [&](const char* filler, const auto& drawFast, const auto& plainSpan) {
        drawFast();
        walkTexturedTriangle<4>(c[0], c[1], c[2], plainSpan);
        ASSERT_TRUE(*fast == *plain) << filler << ", " << family.name << ", triangle " << n;
      };
      compare(
          "texture",
          [&] {
            fillTriangleTexture(c[0].x, c[0].y, c[0].attribute[0], c[0].attribute[1], c[1].x, c[1].y,
                                c[1].attribute[0], c[1].attribute[1], c[2].x, c[2].y, c[2].attribute[0],
                                c[2].attribute[1], *fast, in.texture.data());
          },
          [&](int32_t start, const auto& a, int32_t end, int32_t y, const auto& g) {
            fillSpanTextureReference(start, a[0], a[1], end, y, in.texture.data(), *plain, g[0], g[1]);
          });
      for (const BlendTable* blend : {in.table.get(), blendAdd}) {
        compare(
            blend == blendAdd ? "shaded, saturating add" : "shaded",
            [&] {
              fillTriangleTextureShaded(c[0].x, c[0].y, c[0].attribute[0], c[0].attribute[1], c[1].x, c[1].y,
                                        c[1].attribute[0], c[1].attribute[1], c[2].x, c[2].y, c[2].attribute[0],
                                        c[2].attribute[1], *fast, in.environment.data(), *blend, in.light);
            },
            [&](int32_t start, const auto& a, int32_t end, int32_t y, const auto& g) {
              fillSpanTextureShadedReference(start, a[0], a[1], end, y, in.environment.data(), *plain, g[0], g[1],
                                             *blend, in.light);
            });
        compare(
            blend == blendAdd ? "envmap, saturating add" : "envmap",
            [&] {
              fillTriangleTextureEnvmap(c[0].x, c[0].y, c[0].attribute[0], c[0].attribute[1], c[0].attribute[2],
                                        c[0].attribute[3], c[1].x, c[1].y, c[1].attribute[0], c[1].attribute[1],
                                        c[1].attribute[2], c[1].attribute[3], c[2].x, c[2].y, c[2].attribute[0],
                                        c[2].attribute[1], c[2].attribute[2], c[2].attribute[3], *fast,
                                        in.texture.data(), *blend, in.environment.data());
            },
            [&](int32_t start, const auto& a, int32_t end, int32_t y, const auto& g) {
              fillSpanTextureEnvmapReference(start, a[0], a[1], a[2], a[3], end, y, in.texture.data(), *plain,
                                             g[0], g[1], g[2], g[3], *blend, in.environment.data());
            });
      }
      if (HasFailure()) return;
    }
  }
}

// The vector spans against the plain ones, bit for bit, over the whole 32-bit
// range of their attributes, at every vector level.
class VectorSpans : public AtCpuLevel<> {};

TEST_P(VectorSpans, MatchThePlainOnes) {
  std::mt19937 random(12345);
  const Inputs in = noiseInputs(random, 0x00FFFFFF);
  const auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); };
  auto fast = frameOf(), plain = frameOf();
  const auto anyValue = [&] { return static_cast<int32_t>(random()); };
  for (int n = 0; n < 10000; ++n) {
    const int32_t start = between(-1000, 330), end = between(-20, 1000), y = between(-2, 241);
    const int32_t u = anyValue(), v = anyValue(), eu = anyValue(), ev = anyValue();
    const int32_t scale = between(0, 31);  // steps from a fraction of a texel to the whole 32-bit range
    const auto step = [&] { return static_cast<int32_t>(static_cast<uint32_t>(anyValue()) >> scale); };
    const int32_t du = step(), dv = -step(), deu = step(), dev = step();
    fillSpanTexture(start, u, v, end, y, in.texture.data(), *fast, du, dv);
    fillSpanTextureReference(start, u, v, end, y, in.texture.data(), *plain, du, dv);
    fillSpanTextureShaded(start, u, v, end, y, in.texture.data(), *fast, du, dv, *in.table, in.light);
    fillSpanTextureShadedReference(start, u, v, end, y, in.texture.data(), *plain, du, dv, *in.table, in.light);
    fillSpanTextureEnvmap(start, u, v, eu, ev, end, y, in.texture.data(), *fast, du, dv, deu, dev, *in.table,
                          in.environment.data());
    fillSpanTextureEnvmapReference(start, u, v, eu, ev, end, y, in.texture.data(), *plain, du, dv, deu, dev,
                                   *in.table, in.environment.data());
    ASSERT_TRUE(*fast == *plain) << "span " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(CpuLevels, FastFillers, vectorCpuLevels(), cpuLevelTestName);
INSTANTIATE_TEST_SUITE_P(CpuLevels, VectorSpans, vectorCpuLevels(), cpuLevelTestName);

}  // namespace
