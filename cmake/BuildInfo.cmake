# Writes the header with the program's version, build number and copyright line that the About
# window shows. Run at every build (cmake -P) so that the build number follows new commits; the
# header is rewritten only when its text changes, so an unchanged build recompiles nothing.
#
# In:  OUTPUT (the header), SOURCE_DIR (the repository), VERSION, COPYRIGHT, and BUILD_NUMBER
#      (empty: the number of commits of the checked-out history, when git can tell).
if(BUILD_NUMBER STREQUAL "")
  find_program(GIT_EXECUTABLE git)
  if(GIT_EXECUTABLE)
    execute_process(COMMAND "${GIT_EXECUTABLE}" rev-list --count HEAD
      WORKING_DIRECTORY "${SOURCE_DIR}"
      OUTPUT_VARIABLE counted OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed AND counted MATCHES "^[0-9]+$")
      set(BUILD_NUMBER "${counted}")
    endif()
  endif()
endif()

# An empty entry means "unknown": the About window then shows "?".
set(text "// Made by cmake/BuildInfo.cmake at build time.
#pragma once
#define MORAVEL_VERSION \"${VERSION}\"
#define MORAVEL_BUILD_NUMBER \"${BUILD_NUMBER}\"
#define MORAVEL_COPYRIGHT \"${COPYRIGHT}\"
")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
