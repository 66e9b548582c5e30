# A cached SQLite source package that no longer matches its pin must stop the
# configure, naming the file, the mismatch and the remedy, and must not be replaced
# behind the user's back. Runs the verification on a tampered copy of the cache.
#   cmake -DSQLITE_SOURCES_CACHE=<the real cache> -DWORK_DIR=<scratch> -P this file

get_filename_component(root "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
set(script "${root}/cmake/SQLiteSources.cmake")
set(victim "sqlite3-5.0.2.tgz")

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/cache")
file(GLOB packages "${SQLITE_SOURCES_CACHE}/*.tgz")
if(NOT packages)
  message(FATAL_ERROR "${SQLITE_SOURCES_CACHE} holds no packages: configure the project first.")
endif()
file(COPY ${packages} DESTINATION "${WORK_DIR}/cache")
file(APPEND "${WORK_DIR}/cache/${victim}" "tampered")
file(SHA512 "${WORK_DIR}/cache/${victim}" tampered_digest)

# Offline, so that nothing could be fetched in its place.
execute_process(
  COMMAND ${CMAKE_COMMAND} -DSQLITE_SOURCES_CACHE=${WORK_DIR}/cache
          -DSQLITE_SOURCES_OFFLINE=ON -P "${script}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "[ \t\r\n]+" " " err_flat "${err}")

set(failures "")
if(rc EQUAL 0)
  list(APPEND failures "the verification succeeded")
endif()
foreach(expected
    "${WORK_DIR}/cache/${victim}: its SHA-512 does not match the pinned integrity of sqlite3@5.0.2"
    "found: ${tampered_digest}"
    "Delete the file and configure again to fetch it anew.")
  string(FIND "${err_flat}" "${expected}" at)
  if(at LESS 0)
    list(APPEND failures "the message lacks \"${expected}\"")
  endif()
endforeach()
file(SHA512 "${WORK_DIR}/cache/${victim}" digest_after)
if(NOT digest_after STREQUAL tampered_digest)
  list(APPEND failures "the tampered file was changed")
endif()

# The untouched copies pass the same verification.
file(COPY_FILE "${SQLITE_SOURCES_CACHE}/${victim}" "${WORK_DIR}/cache/${victim}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -DSQLITE_SOURCES_CACHE=${WORK_DIR}/cache
          -DSQLITE_SOURCES_OFFLINE=ON -P "${script}"
  RESULT_VARIABLE rc_clean ERROR_VARIABLE err_clean)
if(NOT rc_clean EQUAL 0)
  list(APPEND failures "the intact cache failed the verification: ${err_clean}")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Tampered cache check failed:\n  ${text}\nOutput was:\n${err}")
endif()
message(STATUS "A tampered cache fails clearly: ${err_flat}")
