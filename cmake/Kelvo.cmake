# Small helpers shared by every folder's CMakeLists.txt.

# Warnings on (and fatal) for the project's own code only; third-party headers come in as SYSTEM.
function(kelvo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(KELVO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# kelvo_library(NAME <name> [DIR <dir>] [LIBS <libs...>] [EXCLUDE <regex>])
# A static library of every .cpp in DIR (default: the current folder), public include root = repo root.
function(kelvo_library)
  cmake_parse_arguments(K "" "NAME;DIR;EXCLUDE" "LIBS" ${ARGN})
  if(NOT K_DIR)
    set(K_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${K_DIR}/*.cpp)
  if(K_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${K_EXCLUDE}")
  endif()
  if(NOT srcs)
    # A folder whose sources are still to come: dependants can link it already.
    add_library(${K_NAME} INTERFACE)
    target_include_directories(${K_NAME} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${K_NAME} INTERFACE ${K_LIBS} Threads::Threads)
    return()
  endif()
  add_library(${K_NAME} STATIC ${srcs})
  target_include_directories(${K_NAME} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${K_NAME} PUBLIC ${K_LIBS} Threads::Threads)
  kelvo_warnings(${K_NAME})
endfunction()

# kelvo_test(NAME <name> [DIR <dir>] LIBS <libs...> [ENV <k=v...>] [TIMEOUT <s>] [LABELS <l...>])
# One GoogleTest executable of every .cpp in DIR, registered test by test with CTest.
function(kelvo_test)
  cmake_parse_arguments(K "" "NAME;DIR;TIMEOUT" "LIBS;ENV;LABELS" ${ARGN})
  if(NOT K_DIR)
    set(K_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(NOT K_TIMEOUT)
    set(K_TIMEOUT 120)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${K_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${K_NAME} ${srcs})
  target_include_directories(${K_NAME} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${K_NAME} PRIVATE ${K_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_definitions(${K_NAME} PRIVATE
    KELVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    KELVO_BINARY_DIR="${CMAKE_BINARY_DIR}"
    KELVO_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    KELVO_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
    KELVO_TEST_OUTPUT="${CMAKE_BINARY_DIR}/test-output")
  kelvo_warnings(${K_NAME})
  # Each variable must reach the test: an unescaped list would leave all but the first behind.
  string(REPLACE ";" "\\;" env "${K_ENV}")
  gtest_discover_tests(${K_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${K_TIMEOUT} ENVIRONMENT "${env}" LABELS "${K_LABELS}")
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt.
function(kelvo_add_subfolders)
  file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir IN LISTS entries)
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# Window tests share one X display (keyboard focus, pointer, window titles), so the tests of every
# such executable take turns with each other; tests of other folders still run beside them.
function(kelvo_take_display_turns target)
  if(NOT TARGET ${target})
    return()
  endif()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_take_turns.cmake)
  file(WRITE ${file}
    "if(${target}_TESTS)\n"
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES RESOURCE_LOCK kelvo_x_display)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
