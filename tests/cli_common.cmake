# Helpers for the command-line tests.

function(run_tool expected_rc out_var err_var)
  execute_process(COMMAND ${YFSTOOL} ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  if(NOT rc EQUAL ${expected_rc})
    message(FATAL_ERROR "yfstool ${ARGN}: exit ${rc}, expected ${expected_rc}\n${out}\n${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
  set(${err_var} "${err}" PARENT_SCOPE)
endfunction()

function(expect_contains text needle)
  string(FIND "${text}" "${needle}" pos)
  if(pos EQUAL -1)
    message(FATAL_ERROR "expected to find [${needle}] in:\n${text}")
  endif()
endfunction()

# A bad input: exit 1, one line on standard error naming the problem, nothing written.
function(expect_refused needle written)
  run_tool(1 out err ${ARGN})
  expect_contains("${err}" "${needle}")
  string(REGEX MATCHALL "\n" lines "${err}")
  list(LENGTH lines count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one error line, got:\n${err}")
  endif()
  if(EXISTS "${written}")
    message(FATAL_ERROR "${written} was written although the input was refused")
  endif()
endfunction()
