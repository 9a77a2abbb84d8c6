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
# WebAssembly's own form.
add_compile_options(-pthread -fwasm-exceptions)

file(GLOB WEB_PLATFORM_SOURCES CONFIGURE_DEPENDS platform/*.cpp platform/web/*.cpp)
foreach(replaced display soundkit_device_sdl soundkit_clock screenshot png)
  list(REMOVE_ITEM WEB_PLATFORM_SOURCES ${CMAKE_SOURCE_DIR}/platform/${replaced}.cpp)
endforeach()
file(GLOB WEB_SYSTEM_SOURCES CONFIGURE_DEPENDS
  control/*.cpp video/*.cpp engine/*.cpp raster/*.cpp effects/*.cpp)
list(FILTER WEB_SYSTEM_SOURCES EXCLUDE REGEX "/control/(capture[a-z_]*|main)\\.cpp$")

add_executable(demo web/main.cpp ${WEB_PLATFORM_SOURCES} ${WEB_SYSTEM_SOURCES})
target_compile_options(demo PRIVATE ${DEMO_WARNINGS})
target_include_directories(demo PRIVATE ${CMAKE_SOURCE_DIR} ${DEMO_OPENMPT_PREFIX}/include)
target_link_libraries(demo PRIVATE ${DEMO_OPENMPT_PREFIX}/lib/libopenmpt.a)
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
