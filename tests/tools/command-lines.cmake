# Every program's --help, --version and refusal of an unknown option.
if(NOT WIN32)
  foreach(program tessaril2 tessaril tessaril-sim tessaril-store tessaril-screenshots)
    if(TARGET ${program})
      add_test(NAME command_line.${program}
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/check-command-line.sh $<TARGET_FILE:${program}> ${program})
      set_tests_properties(command_line.${program} PROPERTIES LABELS tools TIMEOUT 120)
    endif()
  endforeach()
endif()
