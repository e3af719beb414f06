# Installs the front end's packages with `npm ci` when node_modules is missing or older than the lock
# file. Several build folders share ui/node_modules, so the install holds a lock. Touches STAMP only when
# the installed packages changed, so the front end is rebuilt only then.
#   cmake -DUI_DIR=<ui> -DNPM=<npm> -DSTAMP=<file> -P npm_ci.cmake
file(LOCK "${UI_DIR}/.npm-ci.lock" GUARD PROCESS TIMEOUT 1200)
set(installed "${UI_DIR}/node_modules/.package-lock.json")
if(NOT EXISTS "${installed}"
   OR "${UI_DIR}/package-lock.json" IS_NEWER_THAN "${installed}"
   OR "${UI_DIR}/package.json" IS_NEWER_THAN "${installed}")
  message(STATUS "npm ci in ${UI_DIR}")
  execute_process(COMMAND "${NPM}" ci --no-audit --no-fund WORKING_DIRECTORY "${UI_DIR}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "npm ci failed (${rc})")
  endif()
  file(TOUCH "${installed}")
endif()
if(NOT EXISTS "${STAMP}" OR "${installed}" IS_NEWER_THAN "${STAMP}")
  file(TOUCH "${STAMP}")
endif()
