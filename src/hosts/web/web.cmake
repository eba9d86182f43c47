# The emscripten build: the core with the stored PNG writer in place of libpng, and two
# programs. pixomat-node is the event-script program for node, on the real file system and
# with node's environment, so that the end-to-end tests can run it in place of the native
# binary. pixomat-web is the canvas host's program for the page in web/.
if(NOT PIXOMAT_SOFT_EXTENDED)
  message(FATAL_ERROR "the emscripten build needs -DPIXOMAT_SOFT_EXTENDED=ON")
endif()

add_library(pixomatpng STATIC src/png/pngstored.cpp)
target_include_directories(pixomatpng PUBLIC src)

file(GLOB PIXOMAT_SCRIPTHOST_SOURCES CONFIGURE_DEPENDS src/hosts/script/*.cpp)
add_library(pixomathostscript STATIC ${PIXOMAT_SCRIPTHOST_SOURCES})
target_link_libraries(pixomathostscript PUBLIC pixomatcore pixomathostcommon pixomatpng)

add_executable(pixomat-node src/app/main.cpp)
target_link_libraries(pixomat-node PRIVATE pixomatcore pixomathostscript)
target_link_options(pixomat-node PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
  -sWASM_ASYNC_COMPILATION=0 -sSTACK_OVERFLOW_CHECK=2 -sALLOW_MEMORY_GROWTH=1
  -sEXPORTED_FUNCTIONS=_main,_umask
  --pre-js ${CMAKE_CURRENT_SOURCE_DIR}/src/hosts/web/nodeenv.js)
set_target_properties(pixomat-node PROPERTIES SUFFIX .js
  LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/hosts/web/nodeenv.js)
# A command that runs it as the native binary is run.
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/pixomat-node CONTENT
  "#!/bin/sh\nexec node \"$(dirname \"$0\")/pixomat-node.js\" \"$@\"\n")
file(CHMOD ${CMAKE_CURRENT_BINARY_DIR}/pixomat-node PERMISSIONS OWNER_READ OWNER_WRITE
  OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(PIXOMAT_WEBHOST_SOURCES src/hosts/web/hostweb.cpp src/hosts/web/webmap.cpp)
add_library(pixomathostweb STATIC ${PIXOMAT_WEBHOST_SOURCES})
target_link_libraries(pixomathostweb PUBLIC pixomatcore pixomathostcommon)

# The canvas's picture is a view of the program's memory, which therefore never grows: it is
# made large enough for the undo history at the start. The editor blocks in its own loop; Asyncify lets the host's waits return to the browser's
# event loop. The page calls main once the stored icons are read.
add_executable(pixomat-web src/app/main.cpp)
target_compile_definitions(pixomat-web PRIVATE PIXOMAT_WEB=1)
target_link_libraries(pixomat-web PRIVATE pixomatcore pixomathostweb)
target_link_options(pixomat-web PRIVATE -sENVIRONMENT=web -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
  -sTOTAL_STACK=1048576 -sINITIAL_MEMORY=33554432 -sEXIT_RUNTIME=1 -sINVOKE_RUN=0
  -lidbfs.js -sFORCE_FILESYSTEM=1 -sEXPORTED_FUNCTIONS=_main,_webiconbox
  -sEXPORTED_RUNTIME_METHODS=callMain,FS,getValue --pre-js ${CMAKE_CURRENT_SOURCE_DIR}/src/hosts/web/webstorage.js)
set_target_properties(pixomat-web PROPERTIES SUFFIX .js
  LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/hosts/web/webstorage.js)

# The software model's tests under node: the platform without x87 on which the stored table of
# x87 results is what the model is checked against. GoogleTest comes from Debian's sources.
set(PIXOMAT_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, for the emscripten tests")
if(PIXOMAT_TESTS AND EXISTS ${PIXOMAT_GTEST_SOURCE}/CMakeLists.txt)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${PIXOMAT_GTEST_SOURCE} googletest EXCLUDE_FROM_ALL)
  add_executable(softreal_test tests/softreal_test.cpp)
  target_link_libraries(softreal_test PRIVATE pixomatcore gtest_main)
  target_compile_definitions(softreal_test PRIVATE
    PIXOMAT_X87_TABLE="${CMAKE_CURRENT_SOURCE_DIR}/tests/x87results.txt")
  target_link_options(softreal_test PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
    -sWASM_ASYNC_COMPILATION=0 -sALLOW_MEMORY_GROWTH=1)
  set_target_properties(softreal_test PROPERTIES SUFFIX .js)
endif()
