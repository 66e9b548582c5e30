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

# The header checks' precompiled <QString> (stelvane_check_headers), made with their
# options by a target that compiles nothing else. The unity batches take no
# precompiled header: measured on the sanitizer tree, a batch compiled no faster from
# one (it spends its time on its own code), and making it cost more than it saved.
if(STELVANE_UNITY)
  add_library(StelvaneHeaderCheckPrecompiled OBJECT ${CMAKE_CURRENT_LIST_DIR}/Precompiled.cpp)
  target_link_libraries(StelvaneHeaderCheckPrecompiled PRIVATE Qt6::Core)
  set_target_properties(StelvaneHeaderCheckPrecompiled PROPERTIES COMPILE_OPTIONS "-O0;-g0;-w")
  target_precompile_headers(StelvaneHeaderCheckPrecompiled PRIVATE <QString>)
endif()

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
# library is also compiled alone, with no optimization or debug information: a missing
# #include fails the build in seconds.
#
# Most of such a compile is the Qt and standard headers every one of ours includes, so
# one check file takes a chain of headers, each of which includes (through others) the
# one before it: B after A, where B includes A, sees exactly what B alone sees, since
# everything A brings B brings too. A header and the ones it reaches are read from
# their #include "..." lines (no header includes conditionally; all use #pragma once).

# The project headers (paths below src/) that a header includes directly.
function(_stelvane_direct_includes header result)
  get_property(known GLOBAL PROPERTY STELVANE_INCLUDES_${header} SET)
  if(known)
    get_property(found GLOBAL PROPERTY STELVANE_INCLUDES_${header})
    set(${result} "${found}" PARENT_SCOPE)
    return()
  endif()
  set(found "")
  set(file ${PROJECT_SOURCE_DIR}/src/${header})
  if(EXISTS ${file})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    file(STRINGS ${file} qt_lines REGEX "^[ \t]*#[ \t]*include[ \t]*<Q[A-Za-z]*>")
    set(qt "")
    foreach(line IN LISTS qt_lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*<(Q[A-Za-z]*)>.*" "\\1" name "${line}")
      list(APPEND qt ${name})
    endforeach()
    set_property(GLOBAL PROPERTY STELVANE_QT_INCLUDES_${header} "${qt}")
    get_filename_component(dir ${header} DIRECTORY)
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" name "${line}")
      if(dir AND EXISTS ${PROJECT_SOURCE_DIR}/src/${dir}/${name})
        cmake_path(SET beside NORMALIZE "${dir}/${name}")
        list(APPEND found ${beside})
      elseif(EXISTS ${PROJECT_SOURCE_DIR}/src/${name})
        cmake_path(SET below NORMALIZE "${name}")
        list(APPEND found ${below})
      endif()
    endforeach()
  endif()
  set_property(GLOBAL PROPERTY STELVANE_INCLUDES_${header} "${found}")
  set(${result} "${found}" PARENT_SCOPE)
endfunction()

# Every project header a header reaches through its includes.
function(_stelvane_reached_headers header result)
  get_property(known GLOBAL PROPERTY STELVANE_REACHES_${header} SET)
  if(known)
    get_property(reached GLOBAL PROPERTY STELVANE_REACHES_${header})
    set(${result} "${reached}" PARENT_SCOPE)
    return()
  endif()
  set(reached "")
  _stelvane_direct_includes(${header} pending)
  while(pending)
    list(POP_FRONT pending next)
    if(next IN_LIST reached)
      continue()
    endif()
    list(APPEND reached ${next})
    _stelvane_direct_includes(${next} more)
    list(APPEND pending ${more})
  endwhile()
  set_property(GLOBAL PROPERTY STELVANE_REACHES_${header} "${reached}")
  set(${result} "${reached}" PARENT_SCOPE)
endfunction()

# Whether a header, through its own includes, includes <QString>: Qt 6's headers
# named here all do.
set(STELVANE_QT_HEADERS_WITH_QSTRING
  QAbstractTableModel QAction QCheckBox QCollator QColor QComboBox QCoreApplication
  QDialog QDoubleSpinBox QFont QFrame QGroupBox QHash QIcon QImage QKeySequence QLabel
  QLayout QLineEdit QList QListWidget QLocale QMap QMenu QMetaMethod QMetaProperty
  QMetaType QObject QPainterPath QPalette QPlainTextEdit QPointer QProgressBar
  QPushButton QRadioButton QRect QScrollBar QSize QStatusBar QString QStringList
  QStyledItemDelegate QTabWidget QTableView QTextEdit QTimer QToolBar QTranslator
  QTreeWidget QTreeWidgetItem QUrl QUuid QVarLengthArray QVariant QVariantList QWidget)
function(_stelvane_includes_qstring header result)
  _stelvane_reached_headers(${header} reached)
  foreach(each IN LISTS header reached)
    get_property(qt GLOBAL PROPERTY STELVANE_QT_INCLUDES_${each})
    foreach(name IN LISTS qt)
      if(name IN_LIST STELVANE_QT_HEADERS_WITH_QSTRING)
        set(${result} ON PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endforeach()
  set(${result} OFF PARENT_SCOPE)
endfunction()

function(stelvane_check_headers name sources)
  if(NOT STELVANE_UNITY)
    return()
  endif()
  set(headers "")
  foreach(file IN LISTS sources)
    if(file MATCHES "\\.h$")
      file(RELATIVE_PATH header ${PROJECT_SOURCE_DIR}/src ${file})
      list(APPEND headers ${header})
    endif()
  endforeach()
  if(NOT headers)
    return()
  endif()
  # Chains start at the headers that reach the most; each goes on down to the
  # unchained header of this library that the last one reaches and that itself reaches
  # the most. Headers that reach each other (a cycle) are never chained together.
  set(by_reach "")
  foreach(header IN LISTS headers)
    _stelvane_reached_headers(${header} reached)
    list(LENGTH reached count)
    math(EXPR key "100000 + ${count}")
    list(APPEND by_reach "${key}|${header}")
  endforeach()
  list(SORT by_reach COMPARE NATURAL ORDER DESCENDING)
  set(ordered "")
  foreach(entry IN LISTS by_reach)
    string(REGEX REPLACE "^[0-9]+\\|" "" header "${entry}")
    list(APPEND ordered ${header})
  endforeach()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name}_headers)
  set(unchained ${ordered})
  set(checks "")
  set(without_qstring "")
  while(unchained)
    list(POP_FRONT unchained top)
    set(chain ${top})
    set(last ${top})
    while(TRUE)
      _stelvane_reached_headers(${last} below)
      set(next "")
      foreach(candidate IN LISTS unchained) # in order of reach, most first
        if(candidate IN_LIST below)
          _stelvane_reached_headers(${candidate} candidate_reaches)
          if(NOT last IN_LIST candidate_reaches)
            set(next ${candidate})
            break()
          endif()
        endif()
      endforeach()
      if(NOT next)
        break()
      endif()
      list(REMOVE_ITEM unchained ${next})
      list(PREPEND chain ${next})
      set(last ${next})
    endwhile()
    set(content "")
    foreach(header IN LISTS chain)
      string(APPEND content "#include \"${header}\"\n")
    endforeach()
    string(MAKE_C_IDENTIFIER ${top} stem)
    set(check ${dir}/${stem}.cpp)
    # Rewritten only when it changes, so that a reconfigure compiles nothing again.
    file(CONFIGURE OUTPUT ${check} CONTENT "${content}")
    list(APPEND checks ${check})
    # The first header of a chain is in what every later one includes.
    list(GET chain 0 first)
    _stelvane_includes_qstring(${first} with_qstring)
    if(NOT with_qstring)
      list(APPEND without_qstring ${check})
    endif()
  endwhile()
  add_library(${name}HeaderCheck OBJECT ${checks})
  target_link_libraries(${name}HeaderCheck PRIVATE ${name})
  # Replaces the tree's options (sanitizers, warnings): only whether it compiles counts.
  set_target_properties(${name}HeaderCheck PROPERTIES
    UNITY_BUILD OFF AUTOMOC OFF COMPILE_OPTIONS "-O0;-g0;-w")
  # Nearly all of a check's time is <QString> and what it brings: a chain whose headers
  # include it anyway starts from it precompiled, which they would see first alone too.
  target_precompile_headers(${name}HeaderCheck REUSE_FROM StelvaneHeaderCheckPrecompiled)
  if(without_qstring)
    set_source_files_properties(${without_qstring} TARGET_DIRECTORY ${name}HeaderCheck
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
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
  # A test body is a long run of assertion macros that runs once: in the sanitizer
  # trees the optimiser took half of a test batch's compile for nothing, while the code
  # under test, which the tests spend their time in, stays at the tree's -O1.
  if(STELVANE_SANITIZE OR STELVANE_TSAN)
    target_compile_options(${name} PRIVATE -O0)
  endif()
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
