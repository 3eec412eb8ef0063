# emu_library(name ROOT root [DIR dir] [RECURSE] [LIBS ...]): a static library from the .cpp
# files of one folder (and its sub-folders with RECURSE). ROOT is the library's include root:
# its headers are named from there ("video/palette.h", "neogeo/neogeo.h", "handheld/gx.h").
function(emu_library name)
  cmake_parse_arguments(A "RECURSE" "DIR;ROOT" "LIBS" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(A_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  endif()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    set(scope PUBLIC)
  else()
    # A subsystem not written yet: headers only.
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${A_ROOT})
  if(A_LIBS)
    target_link_libraries(${name} ${scope} ${A_LIBS})
  endif()
endfunction()

# emu_test(name LABEL label SOURCES ... [LIBS ...]): one GoogleTest program under CTest.
function(emu_test name)
  cmake_parse_arguments(A "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES LABELS "${A_LABEL}"
    ENVIRONMENT "HANDHELD_HEADLESS=1;ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1")
endfunction()

# emu_gcc_false_positive(WARNINGS w... SOURCES file...): GCC 12 at -O3 reports warnings inside
# libstdc++'s string concatenation, vector insert and vector comparison when they are inlined
# into some test bodies (GCC bugs 105329, 105545, 107852): nothing in our code is at fault.
# Only those warnings, only for those files, only with GCC.
function(emu_gcc_false_positive)
  cmake_parse_arguments(A "" "" "WARNINGS;SOURCES" ${ARGN})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    foreach(w ${A_WARNINGS})
      set_property(SOURCE ${A_SOURCES} APPEND PROPERTY COMPILE_OPTIONS -Wno-${w})
    endforeach()
  endif()
endfunction()
