# Plays every scenario with the wall clock set to one time of day (libfaketime), so a scenario or a
# script that reads the real hour instead of the console's pinned one fails here at once.
# -DGAME=<muatan> -DSCENARIOS=<folder> -DFAKETIME_LIB=<libfaketime.so.1> -DAT=HH:MM
# Without libfaketime it says the hours "are not checked", which ctest reports as a skip.
if(NOT FAKETIME_LIB OR NOT EXISTS "${FAKETIME_LIB}")
  message("no libfaketime: the hours are not checked")
  return()
endif()

# The fake reaches the game's own calls to the clock; the monotonic clock stays real so frame
# pacing and ctest's timeouts are untouched.
set(fake_env TZ=UTC LD_PRELOAD=${FAKETIME_LIB} "FAKETIME=@2026-06-15 ${AT}:00" FAKETIME_DONT_FAKE_MONOTONIC=1)

# The fake must take: a check that passes because the clock was never moved proves nothing.
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${fake_env} date +%H:%M OUTPUT_VARIABLE seen OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT seen STREQUAL AT)
  message(FATAL_ERROR "libfaketime did not set the clock to ${AT} (date says \"${seen}\")")
endif()

file(GLOB scenarios "${SCENARIOS}/*.muatan")
set(failed "")
foreach(scenario ${scenarios})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${fake_env}
                          "${GAME}" --headless --temp-data --gallery "${SCENARIOS}/gallery" --script "${scenario}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    get_filename_component(name "${scenario}" NAME_WE)
    list(APPEND failed ${name})
    message("${name} at ${AT} exited ${rc}:\n${err}")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "at ${AT} these scenarios fail: ${failed}")
endif()
