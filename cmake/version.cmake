# The versions a build carries. The application version is the one the page and the login screen show
# (kAppVersion in src/core/app_info.h, read from there so it is written once); the build revision is the
# number of commits in the history, so every commit's package is newer than the one before; the package's
# version is both, "1.1.2+1234". The program file's version record stays the project's own version.
#
# A tree without its whole history (a shallow clone, an archive, a folder inside some other repository)
# has no revision: it still builds and tests, but makes no package (packaging/cpack_project.cmake refuses),
# since any number it made up could be lower than a shop's installed one.
#
# Sets VARNO_APP_VERSION, VARNO_REVISION (empty without history), VARNO_PACKAGE_VERSION, and the commit's
# time VARNO_COMMIT_EPOCH and date VARNO_COMMIT_DATE (UTC, YYYY-MM-DD; the epoch of SOURCE_DATE_EPOCH, else
# 0, without history), which the metainfo's release, the changelog and the package's file times take.

# varno_source_revision(<source dir> <revision var> <epoch var>): the commit count and the commit's time,
# both empty unless <source dir> is the top of a repository holding its whole history.
function(varno_source_revision source revision_var epoch_var)
  set(${revision_var} "" PARENT_SCOPE)
  set(${epoch_var} "" PARENT_SCOPE)
  find_program(GIT_EXECUTABLE git)
  if(NOT GIT_EXECUTABLE)
    return()
  endif()
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel --is-shallow-repository
                  WORKING_DIRECTORY ${source} OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    return()
  endif()
  string(REPLACE "\n" ";" out "${out}")
  list(GET out 0 top)
  list(GET out 1 shallow)
  file(REAL_PATH ${source} source_real)
  file(REAL_PATH ${top} top_real)
  if(NOT top_real STREQUAL source_real OR NOT shallow STREQUAL "false")
    return()
  endif()
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD WORKING_DIRECTORY ${source}
                  OUTPUT_VARIABLE count RESULT_VARIABLE rc_count ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct HEAD WORKING_DIRECTORY ${source}
                  OUTPUT_VARIABLE epoch RESULT_VARIABLE rc_epoch ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(rc_count EQUAL 0 AND rc_epoch EQUAL 0 AND count MATCHES "^[1-9][0-9]*$" AND epoch MATCHES "^[0-9]+$")
    set(${revision_var} ${count} PARENT_SCOPE)
    set(${epoch_var} ${epoch} PARENT_SCOPE)
  endif()
endfunction()

# Run as a script, it prints "<revision> <epoch>" of SOURCE (the package tests check the rule on
# repositories of their own):  cmake -DSOURCE=<dir> -P version.cmake
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  varno_source_revision(${SOURCE} revision epoch)
  message(NOTICE "revision=${revision} epoch=${epoch}")
  return()
endif()

file(STRINGS ${PROJECT_SOURCE_DIR}/src/core/app_info.h app_version_line REGEX "kAppVersion = \"[0-9]+\\.[0-9]+\\.[0-9]+\"")
if(NOT app_version_line MATCHES "\"([0-9]+\\.[0-9]+\\.[0-9]+)\"")
  message(FATAL_ERROR "src/core/app_info.h holds no kAppVersion = \"X.Y.Z\"")
endif()
set(VARNO_APP_VERSION ${CMAKE_MATCH_1})

varno_source_revision(${PROJECT_SOURCE_DIR} VARNO_REVISION VARNO_COMMIT_EPOCH)
if(VARNO_REVISION)
  set(VARNO_PACKAGE_VERSION "${VARNO_APP_VERSION}+${VARNO_REVISION}")
  # A new commit (or a checkout) configures again, so the revision the build carries is the tree's.
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --path-format=absolute --git-path logs/HEAD
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE head_log OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET)
  if(head_log AND EXISTS ${head_log})
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${head_log})
  endif()
else()
  set(VARNO_PACKAGE_VERSION "${VARNO_APP_VERSION}")
  if(DEFINED ENV{SOURCE_DATE_EPOCH} AND "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    set(VARNO_COMMIT_EPOCH $ENV{SOURCE_DATE_EPOCH})
  else()
    set(VARNO_COMMIT_EPOCH 0)
  endif()
  message(STATUS "No whole history in ${PROJECT_SOURCE_DIR}: this build makes no package")
endif()
# string(TIMESTAMP) reads SOURCE_DATE_EPOCH in place of the clock.
set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${VARNO_COMMIT_EPOCH})
string(TIMESTAMP VARNO_COMMIT_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP VARNO_COMMIT_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
message(STATUS "Varno ${VARNO_APP_VERSION}, revision ${VARNO_REVISION}, package ${VARNO_PACKAGE_VERSION}, "
               "commit date ${VARNO_COMMIT_DATE}")
