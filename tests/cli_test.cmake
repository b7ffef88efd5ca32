# Runs yfstool as a user would and checks what it prints and how it exits.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run_tool expected_rc out_var err_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "YFSFLASH_SIMULATE=${SIMFILE}" ${YFSTOOL} ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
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

# Two simulated drives: the table keeps the model's blanks.
set(SIMFILE ${DATA}/demo-drives.ini)
run_tool(0 out err drives)
expect_contains("${out}" "\"YARO    DVDRW YR-1633S  \"")
expect_contains("${out}" "\"OTHERCO CD-ROM  CR-52X  \"")
expect_contains("${out}" "sim:1")

run_tool(0 out err drives --json)
string(JSON model GET "${out}" 0 model)
if(NOT model STREQUAL "YARO    DVDRW YR-1633S  ")
  message(FATAL_ERROR "model [${model}]")
endif()
string(JSON hw GET "${out}" 1 hardware_id)
string(JSON date GET "${out}" 1 date_code)
string(JSON version GET "${out}" 0 version)
string(JSON index GET "${out}" 1 index)
if(NOT hw STREQUAL "A1" OR NOT date STREQUAL "990101" OR NOT version STREQUAL "1.10" OR NOT index EQUAL 1)
  message(FATAL_ERROR "second drive: ${out}")
endif()

# No drive at all: the standard-output line and exit code 1.
file(WRITE ${WORK}/empty.ini "")
set(SIMFILE ${WORK}/empty.ini)
run_tool(1 out err drives)
expect_contains("${out}" "No CD-ROM Drive detected\n")

# A broken drive file is named, and no real drive is touched instead.
file(WRITE ${WORK}/broken.ini "[Drive 0]\nRomSize=lots\n")
set(SIMFILE ${WORK}/broken.ini)
run_tool(1 out err drives)
expect_contains("${err}" "RomSize: not a number: 'lots'")
