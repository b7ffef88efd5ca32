# The manual pages stay true to the programs: every subcommand and every option that
# `yfstool --help` names stands in yfstool(1), and both programs' --version answer.
include(${CMAKE_CURRENT_LIST_DIR}/cli_common.cmake)

file(READ ${MANDIR}/yfstool.1 page)
string(REPLACE "\\" "" page "${page}")  # roff escapes: \- is a plain hyphen

run_tool(0 out err --help)
string(REGEX MATCH "Options:.*Subcommands:" top "${out}")
string(REGEX MATCHALL "--[a-z][a-z-]*" top_options "${top}")
foreach(option IN LISTS top_options)
  expect_contains("${page}" "${option}")
endforeach()
string(REGEX MATCH "Subcommands:.*" listing "${out}")
string(REGEX MATCHALL "\n  [a-z-]+" names "${listing}")
list(LENGTH names count)
if(count LESS 12)
  message(FATAL_ERROR "too few subcommands found in --help:\n${out}")
endif()
# Bash completion knows them too.
file(READ ${COMPLETION} completion)
foreach(name IN LISTS names)
  string(STRIP "${name}" name)
  expect_contains("${page}" ".SS ${name}")
  expect_contains("${completion}" " ${name}")
  run_tool(0 sub err ${name} --help)
  string(REGEX MATCHALL "--[a-z][a-z-]*" options "${sub}")
  foreach(option IN LISTS options)
    expect_contains("${page}" "${option}")
    expect_contains("${completion}" "${option}")
  endforeach()
endforeach()
foreach(word "YFSFLASH_SIMULATE" "YFSFLASH_VIRTUAL_CLOCK" "EXIT STATUS" "/run/lock/yfsflash-drive-")
  expect_contains("${page}" "${word}")
endforeach()

run_tool(0 out err --version)
expect_contains("${out}" "yfstool ${VERSION}")
if(YFSFLASH)
  execute_process(COMMAND ${YFSFLASH} --version OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "yfsflash --version: exit ${rc}")
  endif()
  expect_contains("${out}" "yfsflash ${VERSION}")
  file(READ ${MANDIR}/yfsflash.1 window_page)
  string(REPLACE "\\" "" window_page "${window_page}")
  expect_contains("${window_page}" "--version")
endif()

# Completion offers subcommands, and drive indices from the tool itself.
get_filename_component(tooldir ${YFSTOOL} DIRECTORY)
set(ENV{PATH} "${tooldir}:$ENV{PATH}")
set(ENV{YFSFLASH_SIMULATE} ${DATA}/demo-drives.ini)
execute_process(COMMAND bash -c
  "source '${COMPLETION}'; COMP_WORDS=(yfstool fl); COMP_CWORD=1; _yfstool; echo \"\${COMPREPLY[*]}\";
   COMP_WORDS=(yfstool flash --drive ''); COMP_CWORD=3; _yfstool; echo \"\${COMPREPLY[*]}\""
  OUTPUT_VARIABLE completed RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT completed STREQUAL "flash\n0 1\n")
  message(FATAL_ERROR "completion: [${completed}] (${rc})")
endif()
