# Compiler cache, fast linker, warnings and reproducible paths.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# Paths in objects and debug info relative to the source tree, so ccache hits across
# clones in different folders.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)

find_program(MOLD_PROGRAM mold)
if(MOLD_PROGRAM)
  add_link_options(-fuse-ld=mold)
endif()

# Sized deallocation is on by default in GCC and off in clang 14; the component pool frees
# by size, so clang (the fuzz build) is asked for it too.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fsized-deallocation>)
endif()

# -Wshadow=local is GCC's; clang (the fuzz build) has no such option.
set(PARASITE_SHADOW_WARNING)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(PARASITE_SHADOW_WARNING -Wshadow=local)
endif()
set(PARASITE_WARNINGS -Wall -Wextra -Wpedantic ${PARASITE_SHADOW_WARNING} -Wnon-virtual-dtor
    -Wno-missing-field-initializers)

# Interface target every first-party target links to pick up the warnings.
add_library(parasite_warnings INTERFACE)
target_compile_options(parasite_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:${PARASITE_WARNINGS}>)
