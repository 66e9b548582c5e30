# Window checks: a helper program shows real windows on a virtual X screen (Xvfb), a
# shell script drives them with xdotool and saves the screen with ImageMagick's import.
#
#   stelvane_add_window_check(<name> PROGRAM <target> SCRIPT <script.sh>)
#
# ctest runs "<script> <program> <output folder>" on an Xvfb of its own with the xcb platform;
# the script sources window-check.sh (below) for its helpers and leaves its screenshots
# in the output folder, build/tests/UI/windows/<name>/. Without the tools the check is
# skipped, except on the CI machine (CI=true), where it fails.
set(STELVANE_WINDOW_CHECK_DIR ${CMAKE_CURRENT_LIST_DIR})

function(stelvane_add_window_check name)
  cmake_parse_arguments(ARG "" "PROGRAM;SCRIPT" "" ${ARGN})
  set(output ${CMAKE_BINARY_DIR}/tests/UI/windows/${name})
  add_test(NAME window/${name}
    COMMAND bash ${STELVANE_WINDOW_CHECK_DIR}/window-check-run.sh
            ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_SCRIPT} $<TARGET_FILE:${ARG_PROGRAM}> ${output})
  # The same bound as ctest's own: a check that makes a big fixture under the sanitizers
  # took 40 s alone and over 120 s beside a second build on the machine.
  set_tests_properties(window/${name} PROPERTIES
    SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS window
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;WINDOW_CHECK_LIB=${STELVANE_WINDOW_CHECK_DIR}/window-check.sh")
endfunction()
