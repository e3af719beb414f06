# Writes the C++ header of the page notices' names from the table the page imports itself
# (ui/src/desktop/notices.json: a JSON object of names to notice texts), so both sides spell each notice
# once. Each member becomes a constant k<Name>.
#   cmake -DINPUT=<notices.json> -DOUTPUT=<header> -P notice_names.cmake
file(READ ${INPUT} json)
string(JSON count LENGTH "${json}")
set(header "// Generated at build time from notices.json; not edited by hand.\n#pragma once\n\n#include <string_view>\n\n")
string(APPEND header "namespace varno::notice {\n\n")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name MEMBER "${json}" ${i})
  string(JSON text GET "${json}" ${name})
  if(NOT name MATCHES "^[a-z][A-Za-z0-9]*$" OR NOT text MATCHES "^[a-z_.]+$")
    message(FATAL_ERROR "${INPUT}: `${name}`: \"${text}\" is not a notice name the header can hold")
  endif()
  string(SUBSTRING ${name} 0 1 first)
  string(TOUPPER ${first} first)
  string(SUBSTRING ${name} 1 -1 rest)
  string(APPEND header "inline constexpr std::string_view k${first}${rest} = \"${text}\";\n")
endforeach()
string(APPEND header "\n}  // namespace varno::notice\n")
include(${CMAKE_CURRENT_LIST_DIR}/write_header.cmake)
write_header(${OUTPUT} "${header}")
