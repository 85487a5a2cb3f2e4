# Runs the game with ARGS (a ;-list) in a scratch folder and checks its exit code (CODE) and that
# its output matches OUTPUT. With PREFIX, the game is first installed there and the installed copy
# runs, with MUATAN_ASSETS unset, so it must find its own assets.
if(PREFIX)
  file(REMOVE_RECURSE "${PREFIX}")
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}" OUTPUT_QUIET RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${rc}")
  endif()
  set(GAME "${PREFIX}/bin/muatan")
endif()
unset(ENV{MUATAN_ASSETS})
set(scratch "${CMAKE_CURRENT_BINARY_DIR}/run-expect-scratch")
file(MAKE_DIRECTORY "${scratch}")
# An empty argument does not survive a CMake list, so EMPTY_DATA_DIR asks for `--data-dir ""`.
if(EMPTY_DATA_DIR)
  execute_process(COMMAND "${GAME}" ${ARGS} --data-dir "" WORKING_DIRECTORY "${scratch}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
else()
  execute_process(COMMAND "${GAME}" ${ARGS} WORKING_DIRECTORY "${scratch}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
endif()
if(NOT rc STREQUAL CODE)
  message(FATAL_ERROR "exit ${rc}, expected ${CODE}\n${out}\n${err}")
endif()
if(NOT "${out}${err}" MATCHES "${OUTPUT}")
  message(FATAL_ERROR "the output does not match \"${OUTPUT}\":\n${out}\n${err}")
endif()
