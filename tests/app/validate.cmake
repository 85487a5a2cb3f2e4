# Checks a file of the install with its format's own validator: -DTOOL=<program> -DARGS=<;-list
# before the file> -DFILE=<file>; with -DSILENT=1 any message at all fails it too (validators that
# warn but exit 0). Without the program, it says the file "is not checked", which ctest reports as
# a skip (tools/setup installs every validator).
find_program(found ${TOOL} NO_CACHE)
if(NOT found)
  message("no ${TOOL}: ${FILE} is not checked")
  return()
endif()
execute_process(COMMAND ${found} ${ARGS} ${FILE} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR (SILENT AND NOT "${out}${err}" STREQUAL ""))
  message(FATAL_ERROR "${TOOL} finds fault with ${FILE} (exit ${rc}):\n${out}${err}")
endif()
