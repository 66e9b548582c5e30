# How every library and test program of the tree is built, in one place, so that the
# build-speed settings below apply to all of them alike.

function(stelvane_speed_up target)
  if(STELVANE_UNITY)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${STELVANE_UNITY_BATCH})
    # A batch includes its files, so the compiler takes their anonymous namespaces
    # for a header's and warns of types that use them; in one file per compile they
    # are what they should be.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# One library per folder of src/. Sources are picked up from the folder (and its
# subfolders) so that adding a unit never means editing a list; the dependencies
# between libraries are written here once, where the build enforces them.
# Automoc runs again only when a file it already scanned changes, so a header added to
# a configured tree would link without its meta-object code. When the glob finds
# another file, the configure step that follows forgets automoc's last run.
function(stelvane_automoc target sources)
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_automoc_sources.txt)
  string(JOIN "\n" listed ${sources})
  set(previous "")
  if(EXISTS ${list_file})
    file(READ ${list_file} previous)
  endif()
  if(NOT previous STREQUAL listed)
    file(WRITE ${list_file} "${listed}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

function(stelvane_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return() # a folder of the layout that has no code yet
  endif()
  add_library(${name} STATIC ${sources})
  stelvane_automoc(${name} "${sources}")
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  stelvane_speed_up(${name})
  stelvane_check_headers(${name} "${sources}")
endfunction()

# A unity batch compiles a file after others of its batch, so a header that uses what
# it does not include still compiles there. Where batches are on, every header of the
# library is also compiled alone, in a file that includes nothing else, with no
# optimization or debug information: a missing #include fails the build in seconds.
function(stelvane_check_headers name sources)
  if(NOT STELVANE_UNITY)
    return()
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name}_headers)
  set(checks "")
  foreach(file IN LISTS sources)
    if(NOT file MATCHES "\\.h$")
      continue()
    endif()
    file(RELATIVE_PATH header ${PROJECT_SOURCE_DIR}/src ${file})
    string(MAKE_C_IDENTIFIER ${header} stem)
    set(check ${dir}/${stem}.cpp)
    # Rewritten only when it changes, so that a reconfigure compiles nothing again.
    file(CONFIGURE OUTPUT ${check} CONTENT "#include \"${header}\"\n")
    list(APPEND checks ${check})
  endforeach()
  if(NOT checks)
    return()
  endif()
  add_library(${name}HeaderCheck OBJECT ${checks})
  target_link_libraries(${name}HeaderCheck PRIVATE ${name})
  # Replaces the tree's options (sanitizers, warnings): only whether it compiles counts.
  set_target_properties(${name}HeaderCheck PROPERTIES
    UNITY_BUILD OFF AUTOMOC OFF COMPILE_OPTIONS "-O0;-g0;-w")
endfunction()

# Whether a test file holds a test that the ThreadSanitizer pass runs (a suite or test
# named with "Thread", the pass's filter), or no test at all (shared test support).
function(stelvane_is_thread_test_source file result)
  file(STRINGS ${file} tests REGEX "^ *TEST(_F|_P)? *\\(")
  set(${result} OFF PARENT_SCOPE)
  if(NOT tests)
    set(${result} ON PARENT_SCOPE)
  endif()
  foreach(line IN LISTS tests)
    if(line MATCHES "^ *TEST(_F|_P)? *\\([^)]*Thread")
      set(${result} ON PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# One test program per folder of tests/, mirroring src/. Only the folder's own files
# belong to it: subfolders hold helper programs and fixtures. OWN_MAIN: the folder has
# a main() of its own (to make an application object first) instead of GoogleTest's.
# The ThreadSanitizer tree runs only the thread tests, so it compiles only their files.
function(stelvane_add_tests name)
  cmake_parse_arguments(ARG "OWN_MAIN" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(STELVANE_TSAN)
    foreach(file IN LISTS sources)
      stelvane_is_thread_test_source(${file} keep)
      if(NOT keep)
        list(REMOVE_ITEM sources ${file})
      endif()
    endforeach()
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  stelvane_automoc(${name} "${sources}")
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock)
  # Relative paths only (tests/BuildTree.h says why).
  target_compile_definitions(${name} PRIVATE
    STELVANE_BUILD_ROOT="$<PATH:RELATIVE_PATH,${CMAKE_BINARY_DIR},$<TARGET_FILE_DIR:${name}>>"
    STELVANE_FIXTURE_DIR="tests/fixtures")
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  stelvane_speed_up(${name})
  stelvane_add_test_shards(${name})
endfunction()

# ctest runs a test program in a few shards (GoogleTest's own sharding) rather than one
# process per test: starting a process, and Qt in it, for each of thousands of tests
# would cost more than the tests themselves. One test alone:
# build/tests/Data/test_Data --gtest_filter='Suite.Name'.
set(STELVANE_TEST_SHARDS 4 CACHE STRING "ctest entries each test program is split into")
function(stelvane_add_test_shards name)
  math(EXPR last "${STELVANE_TEST_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${name}/${shard} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name}/${shard} PROPERTIES ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${STELVANE_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()
