# Runs windres on one resource script; any warning (e.g. a resource given twice) fails the build.
# -DWINDRES=... -DINPUT=x.rc -DOUTPUT=x.res -DINCLUDES=dir|dir|...
string(REPLACE "|" ";" dirs "${INCLUDES}")
set(args)
foreach(d ${dirs})
  list(APPEND args "--include-dir=${d}")
endforeach()
execute_process(
  COMMAND ${WINDRES} -O res --codepage=65001 ${args} -i ${INPUT} -o ${OUTPUT}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR err MATCHES "warning|error")
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "windres failed on ${INPUT}:\n${out}${err}")
endif()
