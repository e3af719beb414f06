# Read by cpack before it makes the packages. A tree without its whole history has no build revision: any
# version it made up could be lower than the one a shop has installed, so it makes none. Otherwise every
# file's time in the packages is the commit's, so two builds of one commit give the same bytes.
if(NOT CPACK_VARNO_REVISION)
  message(FATAL_ERROR "No package from a tree without its whole history (a shallow clone or an archive): "
                      "its version could not be higher than an installed one. Build from a full clone.")
endif()
set(ENV{SOURCE_DATE_EPOCH} "${CPACK_VARNO_SOURCE_DATE_EPOCH}")
