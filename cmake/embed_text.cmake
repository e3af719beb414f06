# Writes a C++ header that holds a text file as one string constant, for scripts that the program carries
# inside itself (the desktop bridge, the Russian message catalog). The text goes in as a raw string literal, so it must not hold the
# literal's closing sequence.
#   cmake -DINPUT=<file> -DOUTPUT=<header> -DNAME=<constant> -DNAMESPACE=<namespace> -P embed_text.cmake
file(READ ${INPUT} text)
set(delimiter "EMBED")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw string's closing sequence )${delimiter}\"")
endif()
get_filename_component(source_name ${INPUT} NAME)
set(header "// Generated at build time from ${source_name}; not edited by hand.\n#pragma once\n\n")
string(APPEND header "namespace ${NAMESPACE} {\n\ninline constexpr const char* ${NAME} = R\"${delimiter}(${text})${delimiter}\";\n\n}  // namespace ${NAMESPACE}\n")
include(${CMAKE_CURRENT_LIST_DIR}/write_header.cmake)
write_header(${OUTPUT} "${header}")
