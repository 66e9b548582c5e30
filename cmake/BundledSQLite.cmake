# The SQLite libraries this checkout builds from pinned sources (SQLiteSources.cmake):
#
#   sqlite3mc          libsqlite3mc.so beside the program: the library it loads by
#                      default (SQLite3 Multiple Ciphers, keys in SQLCipher 4's format,
#                      with the index advisor and the recovery extension built in).
#                      The program never links it; it is built whenever the program is.
#   sqlite3mc_objects  its compiled sources, for stelvane_add_sqlite3mc_variant().
#   sqlite3_334        SQLite 3.34.0, the old library of the tests: window functions,
#                      but no table_list, STRICT, RETURNING or sqlite3_error_offset.
#   sqlite3_352_shell  the 3.52 `sqlite3` shell: the tests' `.recover`, JSONB, ..., and
#                      the demo database the build makes (src/app).
#
# None of them is built with the project's warnings or sanitizers: SQLite's sources
# are not ours, and an instrumented SQLite would only slow every test down. Each
# links with -Bsymbolic, so that a copy loaded into a process that also has another
# SQLite (the tests link Debian's) calls its own functions and not the other's.

set(STELVANE_SQLITE_CACHE "${PROJECT_SOURCE_DIR}/.cache/sqlite-sources"
  CACHE PATH "Where the pinned SQLite source packages are kept for every build tree")
set(STELVANE_SQLITE_SOURCES "${CMAKE_BINARY_DIR}/_deps/sqlite")

include(${CMAKE_CURRENT_LIST_DIR}/SQLiteSources.cmake)
sqlite_sources_fill_cache("${STELVANE_SQLITE_CACHE}" OFF)
sqlite_sources_extract_all("${STELVANE_SQLITE_CACHE}" "${STELVANE_SQLITE_SOURCES}")
# A cached package that changes after configuring is verified again before building.
function(_stelvane_reconfigure_when_sqlite_sources_change)
  foreach(pin IN LISTS SQLITE_SOURCES_PINS)
    string(REPLACE "|" ";" fields "${pin}")
    list(GET fields 0 name)
    list(GET fields 1 version)
    sqlite_sources_tgz_name(${name} ${version} tgz)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
      "${STELVANE_SQLITE_CACHE}/${tgz}")
  endforeach()
endfunction()
_stelvane_reconfigure_when_sqlite_sources_change()

find_package(PkgConfig REQUIRED)
pkg_check_modules(STELVANE_ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
find_package(Threads REQUIRED)

# Set as the targets' own options, not added to them, so that whatever the project
# adds globally (warnings, -fsanitize=...) does not reach SQLite; the ones last on
# the command line win over the build type's -g and -O.
# The sanitizer trees build SQLite only for the tests, at -O1: the amalgamations are
# the longest single compiles of those trees, and -O2 would cost them about half again.
if(STELVANE_SANITIZE OR STELVANE_TSAN)
  set(STELVANE_SQLITE_COMPILE_OPTIONS -O1 -g0 -w -fno-sanitize=all)
else()
  set(STELVANE_SQLITE_COMPILE_OPTIONS -O2 -g0 -w -fno-sanitize=all)
endif()
set(STELVANE_SQLITE_LINK_OPTIONS -Wl,-Bsymbolic -Wl,--no-undefined)
# What SQLite's configure script finds on Linux.
set(STELVANE_SQLITE_PLATFORM_DEFINITIONS
  HAVE_USLEEP=1 HAVE_LOCALTIME_R=1 HAVE_GMTIME_R=1 HAVE_FDATASYNC=1 HAVE_STRCHRNUL=1
  HAVE_MALLOC_H=1 HAVE_MALLOC_USABLE_SIZE=1 HAVE_ISNAN=1)

# The tree's own definitions (STELVANE_SANITIZED) are cleared too: SQLite compiles the
# same in both sanitizer trees, so the one CI builds second takes the first one's
# objects from the compiler cache.
function(stelvane_sqlite_target_defaults target)
  set_target_properties(${target} PROPERTIES
    COMPILE_OPTIONS "${STELVANE_SQLITE_COMPILE_OPTIONS}"
    COMPILE_DEFINITIONS ""
    LINK_OPTIONS "${STELVANE_SQLITE_LINK_OPTIONS}"
    UNITY_BUILD OFF
    POSITION_INDEPENDENT_CODE ON
    C_STANDARD 11
    C_EXTENSIONS ON)
endfunction()

# --- the bundled library ------------------------------------------------------

set(_mc "${STELVANE_SQLITE_SOURCES}/sqlite3mc")
add_library(sqlite3mc_objects OBJECT
  ${_mc}/sqlite3.c ${_mc}/sqlite3expert.c ${_mc}/sqlite3recover.c)
stelvane_sqlite_target_defaults(sqlite3mc_objects)
target_include_directories(sqlite3mc_objects PRIVATE ${_mc})
target_compile_definitions(sqlite3mc_objects PRIVATE
  ${STELVANE_SQLITE_PLATFORM_DEFINITIONS}
  SQLITE_ENABLE_FTS3 SQLITE_ENABLE_FTS3_PARENTHESIS SQLITE_ENABLE_FTS4
  SQLITE_ENABLE_FTS5 SQLITE_ENABLE_RTREE SQLITE_ENABLE_GEOPOLY SQLITE_ENABLE_ICU
  SQLITE_ENABLE_COLUMN_METADATA SQLITE_ENABLE_DBPAGE_VTAB SQLITE_ENABLE_DBSTAT_VTAB
  SQLITE_ENABLE_MATH_FUNCTIONS SQLITE_ENABLE_STAT4 SQLITE_ENABLE_PREUPDATE_HOOK
  SQLITE_ENABLE_SESSION SQLITE_ENABLE_BYTECODE_VTAB SQLITE_ENABLE_UPDATE_DELETE_LIMIT
  SQLITE_THREADSAFE=1 SQLITE_USE_URI=1
  # Reading overflow pages straight from the file, past the page cache, makes a row
  # whose record header does not fit its first page re-read from the file for every
  # column: a table of 2,000 columns then costs a read call per cell, six times the
  # time of reading through the cache. Large BLOBs read as fast either way.
  SQLITE_DIRECT_OVERFLOW_READ=0
  # Keys in SQLCipher 4's own format (legacy mode), which other tools read.
  CODEC_TYPE=CODEC_TYPE_SQLCIPHER SQLITE3MC_USE_SQLCIPHER_LEGACY)
target_link_libraries(sqlite3mc_objects PUBLIC
  PkgConfig::STELVANE_ICU Threads::Threads m ${CMAKE_DL_LIBS})

# A shared library of the bundled library's objects; HIDE names exported functions
# to leave out of it (made local by a version script), to stand for libraries that
# lack them.
function(stelvane_add_sqlite3mc_variant target)
  cmake_parse_arguments(ARG "" "" "HIDE" ${ARGN})
  add_library(${target} SHARED)
  stelvane_sqlite_target_defaults(${target})
  target_link_libraries(${target} PRIVATE sqlite3mc_objects)
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  if(ARG_HIDE)
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}.map")
    list(JOIN ARG_HIDE "; " hidden)
    # A name given exactly wins over the wildcard.
    file(CONFIGURE OUTPUT "${script}" CONTENT "{ global: *; local: ${hidden}; };\n")
    target_link_options(${target} PRIVATE "-Wl,--version-script=${script}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${script}")
  endif()
endfunction()

set(_app_dir "${CMAKE_BINARY_DIR}/src/app")
add_library(sqlite3mc SHARED)
stelvane_sqlite_target_defaults(sqlite3mc)
target_link_libraries(sqlite3mc PRIVATE sqlite3mc_objects)
set_target_properties(sqlite3mc PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${_app_dir}")
# Installed beside the program, where it looks for its library.
install(TARGETS sqlite3mc LIBRARY DESTINATION bin)

# The program loads the library at run time; building the program builds it too.
function(_stelvane_build_sqlite3mc_with_program)
  if(TARGET stelvane)
    add_dependencies(stelvane sqlite3mc)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR}
  CALL _stelvane_build_sqlite3mc_with_program)

# --- test-only builds ----------------------------------------------------------

set(_tests_dir "${CMAKE_BINARY_DIR}/tests/Data/sqlite")

set(_old "${STELVANE_SQLITE_SOURCES}/sqlite-3340000")
add_library(sqlite3_334 SHARED ${_old}/sqlite3.c)
stelvane_sqlite_target_defaults(sqlite3_334)
target_include_directories(sqlite3_334 PRIVATE ${_old})
target_compile_definitions(sqlite3_334 PRIVATE
  ${STELVANE_SQLITE_PLATFORM_DEFINITIONS}
  SQLITE_ENABLE_COLUMN_METADATA SQLITE_ENABLE_FTS4 SQLITE_ENABLE_FTS5
  SQLITE_ENABLE_RTREE SQLITE_THREADSAFE=1)
target_link_libraries(sqlite3_334 PRIVATE Threads::Threads m ${CMAKE_DL_LIBS})
set_target_properties(sqlite3_334 PROPERTIES
  OUTPUT_NAME sqlite3-334 LIBRARY_OUTPUT_DIRECTORY "${_tests_dir}")

set(_shell "${STELVANE_SQLITE_SOURCES}/sqlite-3520000")
add_executable(sqlite3_352_shell ${_shell}/sqlite3.c ${_shell}/shell.c)
stelvane_sqlite_target_defaults(sqlite3_352_shell)
# An executable is not bound to by anything else.
set_target_properties(sqlite3_352_shell PROPERTIES LINK_OPTIONS "")
target_include_directories(sqlite3_352_shell PRIVATE ${_shell})
target_compile_definitions(sqlite3_352_shell PRIVATE
  ${STELVANE_SQLITE_PLATFORM_DEFINITIONS}
  SQLITE_ENABLE_DBPAGE_VTAB SQLITE_ENABLE_FTS5 SQLITE_ENABLE_MATH_FUNCTIONS)
target_link_libraries(sqlite3_352_shell PRIVATE Threads::Threads m ${CMAKE_DL_LIBS})
set_target_properties(sqlite3_352_shell PROPERTIES
  OUTPUT_NAME sqlite3-352 RUNTIME_OUTPUT_DIRECTORY "${_tests_dir}")
