// The scene: the facing test, depth keys, the stable radix sort, the empty scene.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "engine/scene.h"
#include "tests/engine/enginetest.h"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's allocation hooks (its header comes with clang only).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                         void (*onFree)(const volatile void*));
#endif

namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// A scene of meshes whose faces are set by hand: each face has its own three
// vertices (depths given) and its own material (cull limit given).
class SceneTest : public EngineTest {
 protected:
  // Each mesh holds 64 vertices and 64 faces. addFace spends three vertices per face, so one mesh
  // takes at most 21 faces.
  void SetUp() override {
    EngineTest::SetUp();
    sceneCreate(scene, 2, 64);
    for (int i = 0; i < 2; ++i) meshCreate(scene.meshes[i], 64, 64);
  }
  void TearDown() override {
    // The meshes are destroyed before the scene that holds them.
    for (int i = 0; i < 2; ++i) meshDestroy(scene.meshes[i]);
    sceneDestroy(scene);
    EngineTest::TearDown();
  }

  Face& addFace(int meshIndex, float z0, float z1, float z2, float nz = 1.0f, float cullLimit = -0.4f) {
    Mesh& mesh = scene.meshes[meshIndex];
    // The visible list only visits meshes below meshCount, so adding a face to mesh 1 must raise
    // the count.
    scene.meshCount = std::max(scene.meshCount, meshIndex + 1);
    Face& face = mesh.faces[mesh.faceCount++];
    const float depths[3] = {z0, z1, z2};
    for (int k = 0; k < 3; ++k) {
      // Only viewZ is set: the depth key and the cull test read nothing else from the corners.
      Vertex& vertex = mesh.vertices[mesh.vertexCount++];
      vertex.viewZ = depths[k];
      face.corner[k] = &vertex;
    }
    face.nz = nz;
    // Each face gets its own material, so cull limits can differ face by face. The unique_ptr
    // keeps every address fixed while the vector grows.
    materials.push_back(std::make_unique<Material>());
    materialInit(*materials.back());
    materials.back()->cullLimit = cullLimit;
    face.material = materials.back().get();
    return face;
  }

  std::vector<const Face*> listedFaces() const {
    std::vector<const Face*> faces;
    // Reads the first visibleCount entries in their current order, so this works both before and
    // after sorting.
    for (int i = 0; i < scene.visibleCount; ++i) faces.push_back(scene.visible[i].face);
    return faces;
  }

  Scene scene;
  std::vector<std::unique_ptr<Material>> materials;
};

TEST_F(SceneTest, MaxOf3) {
  struct Case {
    float a, b, c, expected;
  };
  // The result depends on where the NaN sits: between 1 and 2 it is passed over, but in first
  // place it comes out as the result.
  const Case cases[] = {{1, 2, 3, 3}, {3, 2, 1, 3}, {2, 3, 1, 3}, {-5, -7, -6, -5}, {1, nan, 2, 2}};
  for (const Case& c : cases) EXPECT_EQ(maxOf3(c.a, c.b, c.c), c.expected) << c.a << " " << c.b << " " << c.c;
  EXPECT_TRUE(std::isnan(maxOf3(nan, 1, 2)));
}

// The key is the low 32 bits of trunc(1280000 - farthest depth), whatever the depth.
TEST_F(SceneTest, DepthKeys) {
  struct Case {
    float z0, z1, z2;
    uint32_t key;
  };
  // Example: 1280000 - 3e9 = -2998720000, and adding 2^32 gives 1296247296. With 500.7 farthest,
  // 1279499.3 truncates to 1279499.
  const Case cases[] = {
      {500.7f, 100, 200, 1279499},
      {100, 300, 200, 1279700},
      {-10, -20, -30, 1280010},              // behind the camera
      {1280000.5f, 0, 0, 0},                 // -0.5 truncates to 0
      {1280001, 0, 0, 0xFFFFFFFF},           // beyond 1,280,000: -1
      {3e9f, 0, 0, 1296247296},              // 1280000 - 3e9 modulo 2^32
      {1e20f, 0, 0, 1277952},                // past 2^63: the double difference's low bits
      {-1e20f, -1e20f, -1e20f, 1277952},
      {std::numeric_limits<float>::infinity(), 0, 0, 0},
      {nan, 0, 0, 0},
  };
  // All the faces go to mesh 0 with nz 1, so none is culled, and visible[i] belongs to cases[i].
  for (const Case& c : cases) addFace(0, c.z0, c.z1, c.z2);
  sceneBuildVisibleList(scene);
  ASSERT_EQ(scene.visibleCount, static_cast<int32_t>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(scene.visible[i].key, cases[i].key) << cases[i].z0;
}

// Farthest first; equal keys in list order (meshes, then faces); behind the
// camera after everything in front; beyond 1,280,000 last.
TEST_F(SceneTest, SortDrawsFarToNearAndKeepsListOrder) {
  // The keys are: near 1279700, far 1279499, behind 1280010, sameKeyLater 1279499 (from 1279499.8)
  // and sameKeyLast 1279499 (from 1279499.5). Beyond is negative before wrapping, so its key is
  // near 2^32. Ascending keys therefore run from far to near.
  const Face& near = addFace(0, 300, 10, 10);
  const Face& far = addFace(0, 500.7f, 10, 10);
  const Face& behind = addFace(0, -10, -20, -30);
  const Face& sameKeyLater = addFace(1, 500.2f, 10, 10);
  const Face& beyond = addFace(1, 1300000, 10, 10);
  const Face& sameKeyLast = addFace(1, 10, 10, 500.5f);
  sceneBuildVisibleList(scene);
  sceneSortFaces(scene);
  EXPECT_EQ(listedFaces(), (std::vector<const Face*>{&far, &sameKeyLater, &sameKeyLast, &near, &behind, &beyond}));
}

TEST_F(SceneTest, RadixSortIsAStableSortOnUnsignedKeys) {
  std::mt19937 random(5);
  std::vector<Face> faces(1000);
  // The counts run from one entry up to past 256, either side of a full byte of buckets.
  for (int count : {1, 2, 3, 255, 256, 1000}) {
    // The masks give full random keys, keys with only the top bit and the low two bits (many
    // duplicates, and the unsigned order of the top bit), and keys whose other bytes are all zero.
    for (uint32_t keyMask : {0xFFFFFFFFu, 0x80000003u, 0x00FF00F0u}) {
      std::vector<SortEntry> entries(count);
      // A distinct face pointer per entry shows whether equal keys kept their order.
      for (int i = 0; i < count; ++i) entries[i] = {static_cast<uint32_t>(random()) & keyMask, &faces[i]};
      std::vector<SortEntry> expected = entries;
      std::stable_sort(expected.begin(), expected.end(),
                       [](const SortEntry& a, const SortEntry& b) { return a.key < b.key; });
      radixSortEntries(entries.data(), count);
      for (int i = 0; i < count; ++i) {
        ASSERT_EQ(entries[i].key, expected[i].key) << count << " " << i;
        ASSERT_EQ(entries[i].face, expected[i].face) << count << " " << i;
      }
    }
  }
}

TEST_F(SceneTest, CullKeepsFacesAtOrAboveTheLimit) {
  struct Case {
    float nz, cullLimit;
    bool visible;
  };
  const Case cases[] = {
      {0, 0, true},          {-1e-7f, 0, false}, {-0.4f, -0.4f, true}, {-0.41f, -0.4f, false},
      {-0.39f, -0.4f, true}, {1, 0, true},       {nan, 0, false},      {0, nan, false},
  };
  std::vector<const Face*> expected;
  for (const Case& c : cases) {
    const Face& face = addFace(0, 500, 500, 500, c.nz, c.cullLimit);
    if (c.visible) expected.push_back(&face);
  }
  // A stale count must be replaced, not appended to.
  scene.visibleCount = 99;  // whatever the last frame left
  sceneBuildVisibleList(scene);
  EXPECT_EQ(listedFaces(), expected);
}

#if defined(__SANITIZE_ADDRESS__)
int allocations = 0;
// Counts every allocation while the hooks are installed; frees are ignored.
void countAllocation(const volatile void*, size_t) { ++allocations; }
void ignoreFree(const volatile void*) {}
#endif

TEST_F(SceneTest, EmptySceneDrawsAndAllocatesNothing) {
  auto frame = std::make_unique<FrameBuffer>();
  std::mt19937 random(9);
  // Random pixels make any write to the frame show up in the final comparison.
  for (auto& p : *frame) p = random();
  const auto before = std::make_unique<FrameBuffer>(*frame);
  scene.visibleCount = 7;
#if defined(__SANITIZE_ADDRESS__)
  // static installs the hooks once per process, however often the test runs; a nonzero return
  // means they were accepted.
  static const bool hooked = __sanitizer_install_malloc_and_free_hooks(countAllocation, ignoreFree) != 0;
  ASSERT_TRUE(hooked);
  allocations = 0;
#endif
  sceneRender(scene, *frame, 160, 120);
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(allocations, 0);
  SortEntry one{1, nullptr};  // the hook does see the sort's temporary
  radixSortEntries(&one, 1);
  // The count of exactly 1 shows that the hooks see allocations, so the zero after sceneRender is
  // a real result.
  EXPECT_EQ(allocations, 1);
#endif
  // Rendering resets the stale visible count even when there is nothing to draw.
  EXPECT_EQ(scene.visibleCount, 0);
  // The frame is left untouched: an empty scene neither clears nor draws anything.
  EXPECT_EQ(*frame, *before);
}

}  // namespace
