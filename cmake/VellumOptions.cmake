# Compiler warnings, sanitizers and ccache shared by every target of the project.

find_program(VELLUM_CCACHE ccache)
if(VELLUM_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${VELLUM_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${VELLUM_CCACHE})
endif()

add_library(vellum_warnings INTERFACE)
target_compile_options(vellum_warnings INTERFACE -Wall -Wextra -Wpedantic
                                                 -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(vellum_warnings INTERFACE -Wshadow=local)
endif()

if(VELLUM_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VELLUM_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VELLUM_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ "
                        "-DCMAKE_C_COMPILER=clang")
  endif()
  # Every library is instrumented for coverage; the fuzz targets add the libFuzzer main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# vellum_add_gtest(<name> LABEL <label> SOURCES <files...> LIBS <libs...>)
# One test executable per area; every test case becomes a ctest test with the label.
function(vellum_add_gtest name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main vellum_warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name}
    PRIVATE VELLUM_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${name} PROPERTIES LABELS ${ARG_LABEL} DISCOVERY_TIMEOUT 60)
endfunction()
