# Installs the packages of an npm folder (the front end, the end-to-end tests) with `npm ci` when node_modules is missing or older than the lock
# file. Several build folders share its node_modules, so the install holds a lock. Rewrites STAMP only when
# the installed packages changed, so what depends on them is rebuilt only then.
#   cmake -DPACKAGE_DIR=<folder> -DNPM=<npm> -DSTAMP=<file> -P npm_ci.cmake
file(LOCK "${PACKAGE_DIR}/.npm-ci.lock" GUARD PROCESS TIMEOUT 1200)
set(installed "${PACKAGE_DIR}/node_modules/.package-lock.json")
if(NOT EXISTS "${installed}"
   OR "${PACKAGE_DIR}/package-lock.json" IS_NEWER_THAN "${installed}"
   OR "${PACKAGE_DIR}/package.json" IS_NEWER_THAN "${installed}")
  message(STATUS "npm ci in ${PACKAGE_DIR}")
  execute_process(COMMAND "${NPM}" ci --no-audit --no-fund WORKING_DIRECTORY "${PACKAGE_DIR}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "npm ci failed (${rc})")
  endif()
  file(TOUCH "${installed}")
endif()
# The stamp holds the installed lock's digest, not a time: two touches in a row often get the same file
# time, IS_NEWER_THAN holds for equal times, and the next build would rebuild everything after it again.
file(SHA256 "${installed}" packages)
set(stamped "")
if(EXISTS "${STAMP}")
  file(READ "${STAMP}" stamped)
endif()
if(NOT stamped STREQUAL packages)
  file(WRITE "${STAMP}" "${packages}")
endif()
