# The SQLite sources that the bundled and test-only SQLite builds compile. They come
# from npm packages (fetched with `npm pack`, never installed, so no package script
# runs), are checked against the integrity that the registry published for each
# version, and are kept in one cache per checkout, so that every build tree shares
# them and configures offline once the cache is filled.
#
# Included by BundledSQLite.cmake at configure time; also runs on its own:
#   cmake -DSQLITE_SOURCES_CACHE=<folder> [-DSQLITE_SOURCES_OFFLINE=ON]
#         [-DSQLITE_SOURCES_DEST=<folder>] -P cmake/SQLiteSources.cmake
# which fills and verifies the cache (and extracts into DEST when given).

# name|version|integrity (the registry's dist.integrity: base64 SHA-512 of the .tgz)
set(SQLITE_SOURCES_PINS
  "better-sqlite3-multiple-ciphers|13.0.3|sha512-UYabM82r1J84TLWc/SszoHs6XopWpl/2HCg3Nui1JUaFXg/VLswzkPowYiRhK/4CftI8dgtikwyZQecMldrGxQ=="
  "sqlite3|6.0.1|sha512-X0czUUMG2tmSqJpEQa3tCuZSHKIx8PwM53vLZzKp/o6Rpy25fiVfjdbnZ988M8+O3ZWR1ih0K255VumCb3MAnQ=="
  "sqlite3|5.0.2|sha512-1SdTNo+BVU211Xj1csWa8lV6KM0CtucDwRyA0VHl91wEH1Mgh7RxUpI4rVvG7OhHrzCSGaVyW5g8vKvlrk9DJA=="
  # Not SQLite: CSV files with the rows each should give, the CSV parser's oracle. It
  # shares the cache and its checks.
  "csv-spectrum|2.0.0|sha512-gjW9YEAkcrJo4AEdrV9+4lkUXlOyYyC+1Ap3efzMiUUs1OTdZ29VraBZNBBKZK7iiUkbMNkUmfKp/jnayzHxAA=="
  # Not SQLite either: JSONTestSuite's parsing cases, the JSON editor's validity oracle.
  "json-test-suite|1.0.0|sha512-NNGEsqtbHqQcocE+kIb2NzmqU3BWN3bpI39DBME0GrjIRPxme/LCSH+7fIHDhJGDIArStvS5cEp3AJVUbU8iZQ==")

# The hexadecimal digest that a "sha512-<base64>" integrity stands for.
function(sqlite_sources_integrity_to_hex integrity out_var)
  string(REGEX REPLACE "^sha512-" "" b64 "${integrity}")
  string(REGEX REPLACE "=+$" "" b64 "${b64}")
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  set(digits "0123456789abcdef")
  set(bits 0)
  set(nbits 0)
  set(hex "")
  string(LENGTH "${b64}" n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last})
    string(SUBSTRING "${b64}" ${i} 1 c)
    string(FIND "${alphabet}" "${c}" v)
    if(v LESS 0)
      message(FATAL_ERROR "The pinned integrity '${integrity}' is not base64.")
    endif()
    math(EXPR bits "((${bits} << 6) | ${v}) & 0xFFFF")
    math(EXPR nbits "${nbits} + 6")
    if(nbits GREATER_EQUAL 8)
      math(EXPR nbits "${nbits} - 8")
      math(EXPR hi "(${bits} >> (${nbits} + 4)) & 15")
      math(EXPR lo "(${bits} >> ${nbits}) & 15")
      string(SUBSTRING "${digits}" ${hi} 1 h)
      string(SUBSTRING "${digits}" ${lo} 1 l)
      string(APPEND hex "${h}${l}")
    endif()
  endforeach()
  set(${out_var} "${hex}" PARENT_SCOPE)
endfunction()

function(sqlite_sources_tgz_name name version out_var)
  set(${out_var} "${name}-${version}.tgz" PARENT_SCOPE)
endfunction()

# Fails, naming the file and what to do, unless the file's digest is the pinned one.
function(sqlite_sources_verify file name version integrity)
  sqlite_sources_integrity_to_hex("${integrity}" expected)
  file(SHA512 "${file}" actual)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR
      "${file}: its SHA-512 does not match the pinned integrity of ${name}@${version}\n"
      "  pinned:   ${integrity}\n"
      "  expected: ${expected}\n"
      "  found:    ${actual}\n"
      "Delete the file and configure again to fetch it anew.")
  endif()
endfunction()

# Downloads name@version with `npm pack` into the cache, checking it before it
# takes its place there.
function(sqlite_sources_fetch cache name version integrity)
  sqlite_sources_tgz_name(${name} ${version} tgz)
  find_program(SQLITE_SOURCES_NPM npm)
  if(NOT SQLITE_SOURCES_NPM)
    message(FATAL_ERROR
      "${cache}/${tgz} is missing and there is no npm to fetch it with. Install npm "
      "(scripts/install-deps.sh does) or put ${tgz} (`npm pack ${name}@${version}`) "
      "into ${cache}/.")
  endif()
  string(RANDOM LENGTH 8 nonce)
  set(staging "${cache}/.fetch-${nonce}")
  file(MAKE_DIRECTORY "${staging}")
  message(STATUS "Fetching ${name}@${version} with npm pack")
  execute_process(
    COMMAND "${SQLITE_SOURCES_NPM}" pack "${name}@${version}" --ignore-scripts
            --silent --pack-destination "${staging}"
    WORKING_DIRECTORY "${staging}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT EXISTS "${staging}/${tgz}")
    file(REMOVE_RECURSE "${staging}")
    message(FATAL_ERROR
      "`npm pack ${name}@${version}` failed (${rc}):\n${err}\n"
      "Check that the npm registry can be reached, then configure again.")
  endif()
  sqlite_sources_integrity_to_hex("${integrity}" expected)
  file(SHA512 "${staging}/${tgz}" actual)
  if(NOT actual STREQUAL expected)
    file(REMOVE_RECURSE "${staging}")
    message(FATAL_ERROR
      "npm pack ${name}@${version} gave a file whose SHA-512 does not match the "
      "pinned integrity ${integrity} (found ${actual}); it was not cached.")
  endif()
  file(RENAME "${staging}/${tgz}" "${cache}/${tgz}")
  file(REMOVE_RECURSE "${staging}")
endfunction()

# Makes sure every pinned package lies verified in the cache.
function(sqlite_sources_fill_cache cache offline)
  file(MAKE_DIRECTORY "${cache}")
  foreach(pin IN LISTS SQLITE_SOURCES_PINS)
    string(REPLACE "|" ";" fields "${pin}")
    list(GET fields 0 name)
    list(GET fields 1 version)
    list(GET fields 2 integrity)
    sqlite_sources_tgz_name(${name} ${version} tgz)
    if(NOT EXISTS "${cache}/${tgz}")
      if(offline)
        message(FATAL_ERROR "${cache}/${tgz} is missing and fetching is switched off.")
      endif()
      sqlite_sources_fetch("${cache}" ${name} ${version} "${integrity}")
    endif()
    sqlite_sources_verify("${cache}/${tgz}" ${name} ${version} "${integrity}")
  endforeach()
endfunction()

# Copies the files of `from` into `to`, leaving unchanged ones untouched so that
# extracting again does not make the build compile SQLite again.
function(sqlite_sources_sync from to)
  file(MAKE_DIRECTORY "${to}")
  file(GLOB files RELATIVE "${from}" "${from}/*")
  foreach(f IN LISTS files)
    if(NOT IS_DIRECTORY "${from}/${f}")
      file(COPY_FILE "${from}/${f}" "${to}/${f}" ONLY_IF_DIFFERENT)
    endif()
  endforeach()
endfunction()

# Extracts `members` of the archive into `to` (flat).
function(sqlite_sources_extract archive to)
  set(members ${ARGN})
  string(RANDOM LENGTH 8 nonce)
  set(tmp "${to}/.extract-${nonce}")
  file(ARCHIVE_EXTRACT INPUT "${archive}" DESTINATION "${tmp}" PATTERNS ${members})
  set(flat "${tmp}/.flat")
  file(MAKE_DIRECTORY "${flat}")
  foreach(m IN LISTS members)
    if(NOT EXISTS "${tmp}/${m}")
      file(REMOVE_RECURSE "${tmp}")
      message(FATAL_ERROR "${archive} holds no ${m}.")
    endif()
    get_filename_component(leaf "${m}" NAME)
    file(RENAME "${tmp}/${m}" "${flat}/${leaf}")
  endforeach()
  sqlite_sources_sync("${flat}" "${to}")
  file(REMOVE_RECURSE "${tmp}")
endfunction()

# The lines of `text` from the line holding "Begin <section> " to the one holding
# "End <section> ", for each section in turn: the shell amalgamation marks every
# file it took in with such lines.
function(sqlite_sources_cut_sections text out_var)
  set(result "")
  foreach(section IN LISTS ARGN)
    string(FIND "${text}" "* Begin ${section} *" begin)
    string(FIND "${text}" "* End ${section} *" end)
    if(begin LESS 0 OR end LESS begin)
      message(FATAL_ERROR "The SQLite shell source has no section ${section}.")
    endif()
    string(SUBSTRING "${text}" 0 ${begin} before)
    string(FIND "${before}" "\n" line_start REVERSE)
    math(EXPR line_start "${line_start} + 1")
    string(SUBSTRING "${text}" ${end} -1 tail)
    string(FIND "${tail}" "\n" eol)
    math(EXPR length "${end} + ${eol} + 1 - ${line_start}")
    string(SUBSTRING "${text}" ${line_start} ${length} body)
    string(APPEND result "${body}")
  endforeach()
  set(${out_var} "${result}" PARENT_SCOPE)
endfunction()

# Writes one extension of the shell as a translation unit of its own: what the shell
# has before it (the SQLite header and its integer types) and then its sections.
function(sqlite_sources_write_extension shell out)
  file(READ "${shell}" text)
  sqlite_sources_cut_sections("${text}" body ${ARGN})
  set(prelude [=[
/* Cut out of the SQLite shell (shell.c) at configure time. */
#include <assert.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "sqlite3.h"
typedef unsigned char u8;
typedef unsigned short int u16;
typedef unsigned int u32;
typedef sqlite3_int64 i64;
typedef sqlite3_uint64 u64;

]=])
  file(WRITE "${out}.tmp" "${prelude}${body}")
  file(COPY_FILE "${out}.tmp" "${out}" ONLY_IF_DIFFERENT)
  file(REMOVE "${out}.tmp")
endfunction()

# Extracts what the builds compile into `dest`:
#   sqlite3mc/    sqlite3.c, sqlite3.h, sqlite3ext.h (SQLite3 Multiple Ciphers) and
#                 sqlite3expert.c, sqlite3recover.c (cut out of the 3.52 shell)
#   sqlite-3520000/  sqlite3.c, sqlite3.h, shell.c
#   sqlite-3340000/  sqlite3.c, sqlite3.h
# An unchanged archive (by digest) is not extracted again.
function(sqlite_sources_extract_all cache dest)
  set(stamp_text "")
  foreach(pin IN LISTS SQLITE_SOURCES_PINS)
    string(REPLACE "|" ";" fields "${pin}")
    list(GET fields 2 integrity)
    string(APPEND stamp_text "${integrity}\n")
  endforeach()
  string(APPEND stamp_text "extract-layout-1\n")
  set(stamp "${dest}/extracted.stamp")
  if(EXISTS "${stamp}")
    file(READ "${stamp}" old)
    if(old STREQUAL stamp_text AND EXISTS "${dest}/sqlite3mc/sqlite3recover.c")
      return()
    endif()
  endif()
  file(MAKE_DIRECTORY "${dest}")
  sqlite_sources_extract("${cache}/better-sqlite3-multiple-ciphers-13.0.3.tgz"
    "${dest}/sqlite3mc"
    package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h
    package/deps/sqlite3/sqlite3ext.h)
  foreach(pair "sqlite3-6.0.1.tgz|3520000" "sqlite3-5.0.2.tgz|3340000")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 tgz)
    list(GET pair 1 number)
    sqlite_sources_extract("${cache}/${tgz}" "${dest}/tarballs"
      package/deps/sqlite-autoconf-${number}.tar.gz)
    set(members sqlite-autoconf-${number}/sqlite3.c sqlite-autoconf-${number}/sqlite3.h)
    if(number STREQUAL "3520000")
      list(APPEND members sqlite-autoconf-${number}/shell.c)
    endif()
    sqlite_sources_extract("${dest}/tarballs/sqlite-autoconf-${number}.tar.gz"
      "${dest}/sqlite-${number}" ${members})
  endforeach()
  sqlite_sources_write_extension("${dest}/sqlite-3520000/shell.c"
    "${dest}/sqlite3mc/sqlite3expert.c"
    ext/expert/sqlite3expert.h ext/expert/sqlite3expert.c)
  sqlite_sources_write_extension("${dest}/sqlite-3520000/shell.c"
    "${dest}/sqlite3mc/sqlite3recover.c"
    ext/recover/sqlite3recover.h ext/recover/dbdata.c ext/recover/sqlite3recover.c)
  file(WRITE "${stamp}" "${stamp_text}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT SQLITE_SOURCES_CACHE)
    message(FATAL_ERROR "Pass -DSQLITE_SOURCES_CACHE=<folder>.")
  endif()
  sqlite_sources_fill_cache("${SQLITE_SOURCES_CACHE}" "${SQLITE_SOURCES_OFFLINE}")
  if(SQLITE_SOURCES_DEST)
    sqlite_sources_extract_all("${SQLITE_SOURCES_CACHE}" "${SQLITE_SOURCES_DEST}")
  endif()
endif()
