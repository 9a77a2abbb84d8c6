// An array the engine cannot have ends the program: "Error: out of memory", status 255.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/scene.h"

namespace {

TEST(EngineDeathTest, AllocationFailureEndsTheProgram) {
  // The child is this program run afresh, so that it reads these options: under
  // the address sanitizer a failed allocation must come back null, as it does
  // without it, instead of being reported.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* previous = std::getenv("ASAN_OPTIONS");
  const std::string kept = previous != nullptr ? previous : "";
  setenv("ASAN_OPTIONS", (kept + ":allocator_may_return_null=1:max_allocation_size_mb=4096").c_str(), 1);

  struct Case {
    const char* name;
    std::function<void()> allocate;
  };
  // Each far beyond this machine's memory (2^31 records of tens of bytes).
  const Case cases[] = {
      {"scene meshes", [] { Scene scene; sceneCreate(scene, INT32_MAX, 1); }},
      {"mesh vertices", [] { Mesh mesh; meshCreate(mesh, INT32_MAX, 1); }},
      {"mesh faces", [] { Mesh mesh; meshCreate(mesh, 1, INT32_MAX); }},
      {"negative count", [] { Mesh mesh; meshCreate(mesh, -1, 1); }},
  };
  for (const Case& c : cases) {
    // The fatal exit prints on standard output; the death test reads standard error.
    EXPECT_EXIT(
        {
          dup2(STDERR_FILENO, STDOUT_FILENO);
          c.allocate();
        },
        testing::ExitedWithCode(255), "Error: out of memory")
        << c.name;
  }
  setenv("ASAN_OPTIONS", kept.c_str(), 1);
}

}  // namespace
