# The emscripten build: the core with the stored PNG writer in place of libpng, and two
# programs. pixomat-node is the event-script program for node, on the real file system and
# with node's environment, so that the end-to-end tests can run it in place of the native
# binary. pixomat-web is the canvas host's program for the page in web/.
if(NOT PIXOMAT_SOFT_EXTENDED)
  message(FATAL_ERROR "the emscripten build needs -DPIXOMAT_SOFT_EXTENDED=ON")
endif()

# Built for size: the page's files are downloaded, and the editor is light work for any build.
# The whole program is optimized at once (link-time optimization), which leaves out more of
# what it never calls. The runtime here catches no exceptions (one thrown ends the program), so
# no code is kept for unwinding, and the program asks nothing of run-time type information.
set(CMAKE_CXX_FLAGS_RELEASE "-Oz -flto -fno-exceptions -fno-rtti -DNDEBUG")

pixomat_layer(pixomatpng png SOURCES pngstored.cpp pngread.cpp pngprobe.cpp)
pixomat_layer(pixomathostscript hosts/script USES pixomathostcommon pixomatplatform pixomatpng)

add_executable(pixomat-node src/app/main.cpp)
target_link_libraries(pixomat-node PRIVATE pixomatapp pixomathostscript pixomatplatform)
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

# The converter's conversions for the page's PNG export and import (not its command line, nor
# its batches on threads).
file(GLOB PIXOMAT_WEBCONVERT_SOURCES RELATIVE ${PROJECT_SOURCE_DIR}/src/convert CONFIGURE_DEPENDS
  src/convert/*.cpp)
# Nor GIF: there is no giflib for the page.
list(REMOVE_ITEM PIXOMAT_WEBCONVERT_SOURCES main.cpp batch.cpp gifform.cpp)
pixomat_layer(pixomatconvertweb convert SOURCES ${PIXOMAT_WEBCONVERT_SOURCES}
  USES pixomatimage pixomatpng pixomatplatform)

# The converter under node, on the page's PNG reader and writer, so that the converter's own
# tests check what the page converts.
add_executable(pixomat-convert-node src/convert/main.cpp src/convert/batch.cpp
  src/hosts/web/nodesync.cpp)
# The batch's answer to memory running out is a catch, which the runtime never reaches: the
# file is compiled with exceptions so that it compiles at all.
set_source_files_properties(src/convert/batch.cpp PROPERTIES COMPILE_OPTIONS -fexceptions)
target_link_libraries(pixomat-convert-node PRIVATE pixomatconvertweb pixomatimage pixomatpng
  pixomatplatform)
target_link_options(pixomat-convert-node PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
  -sWASM_ASYNC_COMPILATION=0 -sALLOW_MEMORY_GROWTH=1)
set_target_properties(pixomat-convert-node PROPERTIES SUFFIX .js)
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/pixomat-convert-node CONTENT
  "#!/bin/sh\nexec node \"$(dirname \"$0\")/pixomat-convert-node.js\" \"$@\"\n")
file(CHMOD ${CMAKE_CURRENT_BINARY_DIR}/pixomat-convert-node PERMISSIONS OWNER_READ OWNER_WRITE
  OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The canvas host; the page's Export PNG and PNG import go through the converter.
pixomat_layer(pixomathostweb hosts/web SOURCES hostweb.cpp webmap.cpp webconvert.cpp
  USES pixomathostcommon pixomatconvertweb pixomatimage pixomatplatform)

# The canvas's picture is a view of the program's memory, which therefore never grows: it is
# made large enough for the undo history at the start. The editor blocks in its own loop; Asyncify lets the host's waits return to the browser's
# event loop. The page calls main once the stored icons are read.
add_executable(pixomat-web src/app/main.cpp)
target_compile_definitions(pixomat-web PRIVATE PIXOMAT_WEB=1)
target_link_libraries(pixomat-web PRIVATE pixomatapp pixomathostweb pixomatplatform)
# Asyncify rewrites every procedure that may be on the stack while the program waits, and it
# counts every call through a pointer as one that may wait. These never wait and are left as
# they are, which keeps the page's program about a third smaller: the converter's procedures;
# the allocation (its only call through a pointer is the handler for memory running out,
# which ends the program and reads no input); formatted output and the streams' writes; the
# C++ library's sorts, whose comparisons through a pointer only compare.
set(PIXOMAT_WEB_NOWAIT webexportpng webexportpicture* webimportpng webcliptopng webpngtoclip
  formatproc::* encodeindexedpng* *inflatecodes* *buildcode* *putchunk*
  "operator new*"
  printf_core __vfprintf_internal pop_arg __fwritex fflush
  *std::__2::__sort* *std::__2::__insertion_sort*)
list(JOIN PIXOMAT_WEB_NOWAIT "\",\"" PIXOMAT_WEB_NOWAIT)
target_link_options(pixomat-web PRIVATE "-sASYNCIFY_REMOVE=[\"${PIXOMAT_WEB_NOWAIT}\"]")
# The smaller allocator, and a runtime without what the program never asks of it (long jumps,
# code made at run time, decoding text without the browser's decoder).
target_link_options(pixomat-web PRIVATE -Oz -flto -sMALLOC=emmalloc -sSUPPORT_LONGJMP=0
  -sDYNAMIC_EXECUTION=0 -sTEXTDECODER=2)
# The runtime's JavaScript through the closure compiler (scripts/web.sh names it), which
# shortens its names and leaves out what the page never calls; what the page and the program's
# own JavaScript reach is named in quotes.
target_link_options(pixomat-web PRIVATE --closure=1)
# The runtime reads only the settings the page and webstorage.js give it.
target_link_options(pixomat-web PRIVATE
  "-sINCOMING_MODULE_JS_API=[\"canvas\",\"instantiateWasm\",\"print\",\"printErr\",\"onExit\",\"onRuntimeInitialized\",\"preInit\"]")
target_link_options(pixomat-web PRIVATE -sENVIRONMENT=web -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
  -sTOTAL_STACK=1048576 -sINITIAL_MEMORY=33554432 -sEXIT_RUNTIME=1 -sINVOKE_RUN=0
  -lidbfs.js -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_webiconbox,_webiconfile,_webexportpng,_webimportpng,_webpngtoclip,_webresult,_webresultlength,_webmessage
  -sEXPORTED_RUNTIME_METHODS=callMain,FS,getValue,HEAPU8,UTF8ToString --pre-js ${CMAKE_CURRENT_SOURCE_DIR}/src/hosts/web/webstorage.js)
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
  target_link_libraries(softreal_test PRIVATE pixomatplatform gtest_main)
  target_compile_definitions(softreal_test PRIVATE
    PIXOMAT_X87_TABLE="${CMAKE_CURRENT_SOURCE_DIR}/tests/x87results.txt")
  # GoogleTest throws its failures.
  target_link_options(softreal_test PRIVATE -fexceptions -sENVIRONMENT=node -sNODERAWFS=1
    -sEXIT_RUNTIME=1 -sWASM_ASYNC_COMPILATION=0 -sALLOW_MEMORY_GROWTH=1)
  set_target_properties(softreal_test PROPERTIES SUFFIX .js)
endif()
