# One static PIC library per source folder, made of every .cpp in it.
# Targets are named after the folder path: framework/core -> framework_core.
# The files are compiled a batch at a time (TESSEL_UNITY_BATCH), as the test
# files are: file-scope names must differ within the folder, and NO_UNITY
# names a file that must stay a unit of its own.
set(TESSEL_UNITY_BATCH 32 CACHE STRING "Library files compiled as one unit (0: each file alone)")

# OPTIONS are the library's own compile options (its layer's precompiled
# header is built with them too).
function(tessel_library)
  cmake_parse_arguments(ARG "" "" "DEPS;SYSTEM;NO_UNITY;OPTIONS" ${ARGN})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" name ${rel})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    # A folder still being started: nothing to compile yet.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_SYSTEM})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_SYSTEM})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  # -pthread in every library, as some of their system libraries ask for it:
  # a precompiled header is only taken with the flags it was made with.
  target_compile_options(${name} PRIVATE -pthread ${ARG_OPTIONS})
  tessel_unity(${name} ${TESSEL_UNITY_BATCH} "${ARG_NO_UNITY}")
  tessel_layer_pch(${name} ${rel} "${ARG_OPTIONS}")
endfunction()

# One precompiled header per layer (the top folder: platform, framework,
# sampler), cmake/pch/<layer>.h, made once and reused by each of the layer's
# libraries; libraries with options of their own share one made with those.
# It saves about 5 % of a unit's compile time, a few times what making it
# costs; the smaller layers (host, driver) gain less than that and compile
# without.
option(TESSEL_PCH "Precompile each layer's standard headers" ON)
function(tessel_layer_pch target rel options)
  string(REGEX REPLACE "/.*" "" layer ${rel})
  set(header ${PROJECT_SOURCE_DIR}/cmake/pch/${layer}.h)
  if(NOT TESSEL_PCH OR NOT EXISTS ${header})
    return()
  endif()
  string(MAKE_C_IDENTIFIER "tessel_pch_${layer}${options}" pch)
  if(NOT TARGET ${pch})
    add_library(${pch} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch/Pch.cpp)
    set_target_properties(${pch} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_compile_options(${pch} PRIVATE -pthread ${options} $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    target_precompile_headers(${pch} PRIVATE ${header})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${pch})
endfunction()

# Batches a target's files into units of BATCH; files in NO_UNITY (names
# relative to the current folder) stay alone.
function(tessel_unity target batch no_unity)
  if(NOT batch GREATER 0)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
  # g++ takes the batched files for headers and warns of every class kept in
  # an anonymous namespace that a member of a named class uses.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  if(no_unity)
    list(TRANSFORM no_unity PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    set_source_files_properties(${no_unity} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# One GoogleTest executable per tested folder: tests/<folder>/*.cpp -> test_<folder>.
# TSAN names the folder's files that test concurrency: in the ThreadSanitizer
# build (TESSEL_TSAN) only they are built, as test_<folder>_tsan, labelled
# "tsan" and part of the target tsan_tests; the folder's other tests are not.
set(TESSEL_TEST_SHARDS 4 CACHE STRING "ctest entries per test executable")
# TESSEL_TEST_COST_<executable> (seconds a shard takes, about; set in
# tests/CMakeLists.txt) starts the longest tests first, so that a parallel
# ctest does not end on one long test while the other cores idle;
# TESSEL_WM_SHARDS_<executable> splits its tests under the window manager
# into that many entries as well.
# 16 rather than 8: about 10 % less compile time for the test files, measured
# over four test folders (the libraries showed no gain).
set(TESSEL_TEST_UNITY_BATCH 16 CACHE STRING "Test files compiled as one unit (0: each file alone)")

# Runs a test command with a scratch folder of its own as TMPDIR, removed
# when it ends.
set(TESSEL_TEST_SCRATCH ${PROJECT_SOURCE_DIR}/tests/support/scratch-root)

function(tessel_test)
  cmake_parse_arguments(ARG "" "WM_TESTS" "LIBS;LABELS;TSAN;NO_UNITY" ${ARGN})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" name ${rel})
  set(name test_${name})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # Decided before the ThreadSanitizer build relabels the tests: they need the server just the same.
  set(needs_x_server OFF)
  if(ARG_LABELS MATCHES "gui|e2e")
    set(needs_x_server ON)
  endif()
  if(TESSEL_TSAN)
    set(TESSEL_LAST_TEST "" PARENT_SCOPE)
    list(TRANSFORM ARG_TSAN PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    set(sources ${ARG_TSAN})
    set(name ${name}_tsan)
    set(ARG_LABELS tsan)
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  tessel_link_whole(${name} ${ARG_LIBS})
  target_link_libraries(${name} PRIVATE tessel_test_support GTest::gtest GTest::gmock Threads::Threads)
  target_precompile_headers(${name} REUSE_FROM tessel_test_pch)
  # The same threading flag in every test as in the shared header.
  target_compile_options(${name} PRIVATE -pthread)
  # Test files are compiled a batch at a time: each alone repeats the parsing
  # and the code of the same headers and templates. Their file-scope names
  # must therefore differ within the folder: each file keeps them in a
  # namespace named after it. NO_UNITY names a file that must stay a unit of
  # its own.
  tessel_unity(${name} ${TESSEL_TEST_UNITY_BATCH} "${ARG_NO_UNITY}")
  # Test bodies are mostly expanded assertion macros: optimising them under the
  # sanitizers took most of the build's time (about 2.7 times as long as -O0),
  # while the code they test keeps its own optimisation.
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Release")
    target_compile_options(${name} PRIVATE -O0)
  endif()
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  set(ARG_COST ${TESSEL_TEST_COST_${name}})
  set(ARG_WM_SHARDS ${TESSEL_WM_SHARDS_${name}})
  # Each executable runs as a few GoogleTest shards rather than one process
  # per test: starting a sanitized process per test took most of the test
  # time. A failing shard shows its tests' output; the executable with
  # --gtest_filter runs one test alone.
  # From the build root: with ccache's base dir, __FILE__ (which fixtures are
  # found by) is relative to it.
  math(EXPR last "${TESSEL_TEST_SHARDS} - 1")
  # Each test process runs in a scratch folder of its own (TESSEL_TEST_SCRATCH).
  # Tests that show windows get an X server each, so none reads another's
  # windows off a shared screen.
  set(launcher ${TESSEL_TEST_SCRATCH})
  if(needs_x_server)
    list(APPEND launcher ${PROJECT_SOURCE_DIR}/tests/support/own-x-server)
  endif()
  foreach(shard RANGE ${last})
    add_test(NAME ${name}.${shard} COMMAND ${launcher} $<TARGET_FILE:${name}> --gtest_brief=1 WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
    set_tests_properties(${name}.${shard} PROPERTIES LABELS "${ARG_LABELS}"
      ENVIRONMENT "TESSEL_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp;GTEST_TOTAL_SHARDS=${TESSEL_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
    tessel_scratch_tests(${name}.${shard})
    if(ARG_COST)
      set_tests_properties(${name}.${shard} PROPERTIES COST ${ARG_COST})
    endif()
  endforeach()
  # WM_TESTS (a GoogleTest filter) names the tests that also run under a
  # window manager, as on every desktop: their shards above run them without.
  if(ARG_WM_TESTS AND needs_x_server AND NOT TESSEL_TSAN)
    set(wm_tests ${name}.wm)
    if(ARG_WM_SHARDS GREATER 1)
      math(EXPR last "${ARG_WM_SHARDS} - 1")
      set(wm_tests)
      foreach(shard RANGE ${last})
        list(APPEND wm_tests ${name}.wm.${shard})
      endforeach()
    endif()
    set(shard 0)
    foreach(wm_test ${wm_tests})
      add_test(NAME ${wm_test} COMMAND ${launcher} --wm $<TARGET_FILE:${name}> --gtest_brief=1 --gtest_filter=${ARG_WM_TESTS}
               WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
      set(environment "TESSEL_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
      if(ARG_WM_SHARDS GREATER 1)
        list(APPEND environment "GTEST_TOTAL_SHARDS=${ARG_WM_SHARDS}" "GTEST_SHARD_INDEX=${shard}")
        math(EXPR shard "${shard} + 1")
      endif()
      set_tests_properties(${wm_test} PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "${environment}")
      tessel_scratch_tests(${wm_test})
      if(ARG_COST)
        set_tests_properties(${wm_test} PROPERTIES COST ${ARG_COST})
      endif()
    endforeach()
  endif()
  if(TESSEL_TSAN)
    add_dependencies(tsan_tests ${name})
  endif()
  set(TESSEL_LAST_TEST ${name} PARENT_SCOPE)
endfunction()

# Links framework libraries whole, so that objects holding only static
# registrations (class records, hooks) are not dropped by the linker.
function(tessel_link_whole target)
  foreach(lib ${ARGN})
    set_property(TARGET ${target} PROPERTY LINK_LIBRARY_OVERRIDE_${lib} WHOLE_ARCHIVE)
  endforeach()
  target_link_libraries(${target} PRIVATE ${ARGN})
endfunction()

# The tests that run under TESSEL_TEST_SCRATCH: ctest runs the sweep
# (tests/CMakeLists.txt) after the last of them, for the folders of those
# their timeout killed.
function(tessel_scratch_tests)
  set_property(TEST ${ARGN} APPEND PROPERTY FIXTURES_REQUIRED tessel_scratch)
endfunction()
