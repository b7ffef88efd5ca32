# Runs yfstool as a user would and checks what it prints and how it exits.
include(${CMAKE_CURRENT_LIST_DIR}/cli_common.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

set(YFSTOOL_REAL ${YFSTOOL})
function(run_sim expected_rc out_var err_var)
  set(YFSTOOL ${CMAKE_COMMAND} -E env "YFSFLASH_SIMULATE=${SIMFILE}" ${YFSTOOL_REAL})
  run_tool(${expected_rc} out err ${ARGN})
  set(${out_var} "${out}" PARENT_SCOPE)
  set(${err_var} "${err}" PARENT_SCOPE)
endfunction()

# Two simulated drives: the table keeps the model's blanks.
set(SIMFILE ${DATA}/demo-drives.ini)
run_sim(0 out err drives)
expect_contains("${out}" "\"YARO    DVDRW YR-1633S  \"")
expect_contains("${out}" "\"OTHERCO CD-ROM  CR-52X  \"")
expect_contains("${out}" "sim:1")

run_sim(0 out err drives --json)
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
run_sim(1 out err drives)
expect_contains("${out}" "No CD-ROM Drive detected\n")

# A broken drive file is named, and no real drive is touched instead.
file(WRITE ${WORK}/broken.ini "[Drive 0]\nRomSize=lots\n")
set(SIMFILE ${WORK}/broken.ini)
run_sim(1 out err drives)
expect_contains("${err}" "RomSize: not a number: 'lots'")
