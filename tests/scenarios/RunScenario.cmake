# Runs one scenario (through EMULATOR when one is given) and compares its exit code (0 unless
# the file says "# expect-exit: N") and the transcript lines it names ("# expect-output: TEXT").
file(STRINGS ${SCENARIO} directives REGEX "^# expect-(exit|output): ")
set(expected_exit 0)
set(expected_lines)
foreach(line IN LISTS directives)
  if(line MATCHES "^# expect-exit: ([0-9]+)")
    set(expected_exit ${CMAKE_MATCH_1})
  elseif(line MATCHES "^# expect-output: (.*)$")
    list(APPEND expected_lines "${CMAKE_MATCH_1}")
  endif()
endforeach()

execute_process(COMMAND ${EMULATOR} ${SIM} ${SCENARIO}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 50)
# A Windows program writes its lines with CR LF.
string(REPLACE "\r\n" "\n" output "${output}")
message("${output}${errors}")
if(NOT result STREQUAL expected_exit)
  message(FATAL_ERROR "tessaril-sim exited with ${result}, expected ${expected_exit}")
endif()
foreach(expected IN LISTS expected_lines)
  string(FIND "${output}" "${expected}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the transcript lacks the line: ${expected}")
  endif()
endforeach()
