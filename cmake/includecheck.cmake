# The check that no source under ROOT reaches a header by a path with "..": such an include
# is found beside the including file, past the include directories that keep the floors, so the
# build would not refuse a header of a floor above. Run as
#   cmake -DROOT=<folder> -P includecheck.cmake
# it names every such include as FILE:LINE and fails when there is one.
if(NOT ROOT)
  message(FATAL_ERROR "includecheck.cmake needs -DROOT=<folder>")
endif()
file(GLOB_RECURSE sources ${ROOT}/*.cpp ${ROOT}/*.h)
set(found FALSE)
foreach(source IN LISTS sources)
  # One list element a line, empty lines kept; a semicolon would split a line, so none is left.
  file(READ ${source} text)
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">]")
      set(header "${CMAKE_MATCH_1}")
      if(header MATCHES "(^|/)\\.\\.(/|$)")
        message(NOTICE "${source}:${number}: #include \"${header}\" goes past the floors; write it as folder/name.h")
        set(found TRUE)
      endif()
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "An include goes up by \"..\".")
endif()
