# Runs varno_cmd on a fresh database with two lines and checks both answers.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/in.jsonl "{\"cmd\":\"no_such_command\",\"args\":{}}\nnot json\n")
execute_process(COMMAND ${TOOL} ${WORK}/varno.db INPUT_FILE ${WORK}/in.jsonl OUTPUT_VARIABLE out RESULT_VARIABLE rc
                ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "varno_cmd exited with ${rc}")
endif()
string(FIND "${out}" "{\"error\":\"Command no_such_command not found\",\"ok\":false}" a)
string(FIND "${out}" "bad request line" b)
if(a EQUAL -1 OR b EQUAL -1)
  message(FATAL_ERROR "unexpected output: ${out}")
endif()
