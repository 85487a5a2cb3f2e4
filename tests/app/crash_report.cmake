# A run that crashes leaves its report in the log: the run's first line (version, platform,
# options), then the signal and a backtrace, and the process still ends by the signal.
set(scratch "${CMAKE_CURRENT_BINARY_DIR}/crash-report")
file(REMOVE_RECURSE "${scratch}")
file(MAKE_DIRECTORY "${scratch}")
unset(ENV{MUATAN_ASSETS})
execute_process(COMMAND "${GAME}" --headless --data-dir "${scratch}" --script "${SCRIPT}"
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(rc EQUAL 0 OR rc MATCHES "^[0-9]$")
  message(FATAL_ERROR "the crashing run ended as an ordinary one: ${rc}")
endif()
file(READ "${scratch}/muatan.log" log)
set(stamp "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9][.][0-9][0-9][0-9]Z")
foreach(want
        "^${stamp} \\[info\\] muatan ${VERSION} on [^\n]+; options: --headless --data-dir [^\n]+ --script [^\n]+crash.muatan\n"
        "\n\\[error\\] the game crashed: SIGSEGV [^\n]*; backtrace:\n"
        "muatan[^\n]*Console[^\n]*Execute"
        "\n\\[error\\] end of the backtrace\n")
  if(NOT log MATCHES "${want}")
    message(FATAL_ERROR "the log lacks ${want}:\n${log}")
  endif()
endforeach()
