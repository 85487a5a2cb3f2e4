# Plays the screen tour in one LANGUAGE (english, indonesia) at one SIZE (WxH) off screen: the
# faults still open (KNOWN) passed over, the language's start (LANGUAGE.muatan), then the tour.
# Fails with the game's report when an expectation fails, a new layout fault among them.
set(script "${OUT}/tour-${LANGUAGE}-${SIZE}.muatan")
file(READ "${TOUR}/${LANGUAGE}.muatan" start)
file(READ "${TOUR}/tour.muatan" stops)
file(WRITE "${script}" "layout known ${TOUR}/known_faults.txt\n${start}${stops}")
execute_process(COMMAND "${GAME}" --offscreen --temp-data --screensize ${SIZE} --gallery "${GALLERY}" --script "${script}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the tour in ${LANGUAGE} at ${SIZE} stopped (exit ${rc}); its script is ${script}\n${err}")
endif()
