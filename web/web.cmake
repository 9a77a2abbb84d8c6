# The show for a web page, built by emscripten: the demo's own code and the
# machine's, but for the pieces the page stands in for (the window, the sound
# device, the clock) and those a page has no use for (capture's files and
# encoder, screenshots). The program runs on a worker (PROXY_TO_PTHREAD) with
# the machine's threads beside it; the page's main thread is the host.
set(DEMO_OPENMPT_PREFIX "" CACHE PATH "libopenmpt built for WebAssembly: include/ and lib/ under it")
set(DEMO_ASSET_DIR "" CACHE PATH "The asset pack the page preloads")
set(DEMO_WEB_OUTPUT "${CMAKE_BINARY_DIR}/page" CACHE PATH "Where the page's program goes")

set(DEMO_WARNINGS -Wall -Wextra -Werror)
# The machine's exit unwinds the program to machineRun: exceptions on, in
# WebAssembly's own form. WebAssembly's 128-bit vectors (-msimd128) too:
# every browser the page targets runs them (Chrome 91, Firefox 89, Safari
# 16.4 and later).
add_compile_options(-pthread -fwasm-exceptions -msimd128)

file(GLOB WEB_PLATFORM_SOURCES CONFIGURE_DEPENDS platform/*.cpp platform/web/*.cpp)
foreach(replaced display soundkit_device_sdl screenshot png)
  list(REMOVE_ITEM WEB_PLATFORM_SOURCES ${CMAKE_SOURCE_DIR}/platform/${replaced}.cpp)
endforeach()
file(GLOB WEB_SYSTEM_SOURCES CONFIGURE_DEPENDS
  control/*.cpp video/*.cpp engine/*.cpp raster/*.cpp effects/*.cpp)
list(FILTER WEB_SYSTEM_SOURCES EXCLUDE REGEX "/control/(capture[a-z_]*|main)\\.cpp$")

# Compiled once for the program and the tests below.
add_library(demo_web_system OBJECT ${WEB_PLATFORM_SOURCES} ${WEB_SYSTEM_SOURCES})
target_compile_options(demo_web_system PRIVATE ${DEMO_WARNINGS})
target_include_directories(demo_web_system PUBLIC ${CMAKE_SOURCE_DIR} ${DEMO_OPENMPT_PREFIX}/include)
target_link_libraries(demo_web_system PUBLIC ${DEMO_OPENMPT_PREFIX}/lib/libopenmpt.a)

add_executable(demo web/main.cpp)
target_compile_options(demo PRIVATE ${DEMO_WARNINGS})
target_link_libraries(demo PRIVATE demo_web_system)
# Memory is fixed: the audio worklet reads the ring through the memory's
# buffer, which growing would replace.
target_link_options(demo PRIVATE
  -pthread
  -fwasm-exceptions
  -sPROXY_TO_PTHREAD=1
  -sPTHREAD_POOL_SIZE=8
  -sINITIAL_MEMORY=268435456
  -sEXIT_RUNTIME=1
  -sINVOKE_RUN=0
  -sENVIRONMENT=web,worker
  -sEXPORTED_RUNTIME_METHODS=callMain
  --preload-file ${DEMO_ASSET_DIR}@/pack
  --exclude-file ${DEMO_ASSET_DIR}/.stamp)
set_target_properties(demo PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${DEMO_WEB_OUTPUT})

# The page around the program, beside it.
file(GLOB WEB_PAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/page/*)
add_custom_target(page ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DEMO_WEB_OUTPUT}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${WEB_PAGE_FILES} ${DEMO_WEB_OUTPUT}
  DEPENDS ${WEB_PAGE_FILES}
  COMMENT "Copying the page")

# The effects' and the rasteriser's tests as WebAssembly, run under node by
# the native build's tests: their comparisons hold the WebAssembly vector
# paths to the plain ones. googletest is built here from Debian's sources.
set(DEMO_GTEST_SOURCE /usr/src/googletest CACHE PATH "googletest's sources, to build for WebAssembly")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${DEMO_GTEST_SOURCE} googletest EXCLUDE_FROM_ALL)
file(GLOB WEB_TEST_SOURCES CONFIGURE_DEPENDS tests/effects/*.cpp tests/raster/*.cpp)
add_executable(demo_web_tests ${WEB_TEST_SOURCES})
target_compile_options(demo_web_tests PRIVATE ${DEMO_WARNINGS})
target_link_libraries(demo_web_tests PRIVATE demo_web_system gtest gtest_main)
target_link_options(demo_web_tests PRIVATE -pthread -fwasm-exceptions -sENVIRONMENT=node -sINITIAL_MEMORY=268435456
  -sEXIT_RUNTIME=1)
set_target_properties(demo_web_tests PROPERTIES SUFFIX ".js")
