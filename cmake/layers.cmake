# One static library per folder of src/. A folder's headers are reached as "folder/name.h"
# through an include directory of its own that holds that folder alone (a link into the
# source tree), and a library sees only its own folder and the folders it USES: an include
# that points up, or sideways to a folder not named, fails to compile. The uses are PRIVATE,
# so nothing above a library sees what lies below it unless it names that too.
#
#   pixomat_layer(<target> <folder> [USES <target>...] [SOURCES <file>...])
#
# Without SOURCES the library is every .cpp in the folder but main.cpp (a program's entry).
function(pixomat_layer target folder)
  cmake_parse_arguments(PARSE_ARGV 2 layer "" "" "USES;SOURCES")
  set(dir ${PROJECT_SOURCE_DIR}/src/${folder})
  if(layer_SOURCES)
    list(TRANSFORM layer_SOURCES PREPEND ${dir}/)
  else()
    file(GLOB layer_SOURCES CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(REMOVE_ITEM layer_SOURCES ${dir}/main.cpp)
  endif()
  add_library(${target} STATIC ${layer_SOURCES})
  set(root ${PROJECT_BINARY_DIR}/layers/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${dir} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
  target_link_libraries(${target} PRIVATE ${layer_USES})
  set_target_properties(${target} PROPERTIES PIXOMAT_USES "${layer_USES}")
endfunction()

# A source file compiled as if it were part of <layer>: with that library's own include
# directories and no more. Not built by default; the layering tests build it.
function(pixomat_layer_probe target layer source)
  add_library(${target} OBJECT EXCLUDE_FROM_ALL ${source})
  get_target_property(uses ${layer} PIXOMAT_USES)
  if(NOT uses)
    set(uses "")
  endif()
  target_link_libraries(${target} PRIVATE ${layer} ${uses})
endfunction()
