# write_header(<path> <text>): writes a generated header, leaving an unchanged one (and its time) alone, so
# that nothing that includes it rebuilds. For the -P scripts that generate headers.
function(write_header path text)
  if(EXISTS ${path})
    file(READ ${path} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${path} "${text}")
endfunction()
