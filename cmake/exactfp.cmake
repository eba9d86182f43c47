# The files that compute in extended precision, and start-up, which sets the unit's precision:
# they keep exact IEEE rounding whatever flags the build is given, because these options come
# after every other on their command lines. extreal.h refuses the same flags where the
# compiler says they are on (gcc does for each, clang only for fast-math).
set(PIXOMAT_EXACT_FP_ARITHMETIC src/screen/layout.cpp src/tools/ellipse.cpp
  src/platform/softreal.cpp src/platform/extreal.cpp)
list(TRANSFORM PIXOMAT_EXACT_FP_ARITHMETIC PREPEND ${PROJECT_SOURCE_DIR}/)
set(PIXOMAT_EXACT_FP_SOURCES ${PIXOMAT_EXACT_FP_ARITHMETIC} ${PROJECT_SOURCE_DIR}/src/app/startup.cpp)
# (-fno-fast-math covers -funsafe-math-optimizations; said itself, clang reads it as a request
# for floating-point traps, which the web build cannot give. Clang warns when -fno-fast-math
# undoes a contraction setting: that is the point here.)
set(PIXOMAT_EXACT_FP_OPTIONS -fno-fast-math -fno-associative-math -fno-reciprocal-math
  -fno-finite-math-only -fsigned-zeros -ffp-contract=off
  $<$<CXX_COMPILER_ID:Clang>:-Wno-overriding-t-option>)

# Pins the options on those files for the targets of the directory it is called in.
function(pixomat_exact_fp)
  set_source_files_properties(${PIXOMAT_EXACT_FP_SOURCES} PROPERTIES
    COMPILE_OPTIONS "${PIXOMAT_EXACT_FP_OPTIONS}")
endfunction()
