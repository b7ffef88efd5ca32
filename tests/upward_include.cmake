# Compiles a file that includes HEADER with the include roots INCLUDES; passes only when the
# compiler does not find the header (and fails when it compiles, or fails for another reason).
set(includes "")
foreach(dir ${INCLUDES})
  list(APPEND includes -I${dir})
endforeach()
string(RANDOM LENGTH 8 tag)
set(source "/tmp/yfs-upward-${tag}.cpp")
file(WRITE ${source} "#include <cstdint>\n")
execute_process(COMMAND ${COMPILER} -std=c++20 -fsyntax-only ${includes} ${source} RESULT_VARIABLE plain_rc
  ERROR_VARIABLE plain_err)
file(WRITE ${source} "#include \"${HEADER}\"\n")
execute_process(COMMAND ${COMPILER} -std=c++20 -fsyntax-only ${includes} ${source} RESULT_VARIABLE rc
  ERROR_VARIABLE err)
file(REMOVE ${source})
if(NOT plain_rc EQUAL 0)
  message(FATAL_ERROR "the compiler fails without the header: ${plain_err}")
endif()
if(rc EQUAL 0)
  message(FATAL_ERROR "${HEADER} is visible to this layer")
endif()
# GCC says "No such file or directory", clang "file not found".
if(NOT err MATCHES "${HEADER}.?: (No such file or directory|file not found)")
  message(FATAL_ERROR "compiling failed for another reason: ${err}")
endif()
