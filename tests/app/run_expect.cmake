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
# A scratch folder of this test's own, as ctest runs them side by side.
string(MD5 id "${ARGS}${STALE_TEMP}${EMPTY_DATA_DIR}${PREFIX}")
set(scratch "${CMAKE_CURRENT_BINARY_DIR}/run-expect-${id}")
file(MAKE_DIRECTORY "${scratch}")
# STALE_TEMP: the run's temporary folder holds the --temp-data folder of a run that was killed
# (a pid no system hands out); the run must remove it.
if(STALE_TEMP)
  set(ENV{TMPDIR} "${scratch}/tmp")
  set(stale "${scratch}/tmp/muatan-temp-999999999-killed")
  file(MAKE_DIRECTORY "${stale}")
  file(WRITE "${stale}/prefs.sqlite" "left behind")
endif()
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
if(STALE_TEMP AND EXISTS "${stale}")
  message(FATAL_ERROR "the temporary folder of the killed run is still there: ${stale}")
endif()
