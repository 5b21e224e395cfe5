# tessaril-sim --rehearse: its plan against a scenario of the same day, its exits, and (with
# the MPD adapter) the playlist read from a real MPD named by the store's Player settings.
if(TARGET tessaril_sim_rehearse AND NOT WIN32)
  set(rehearse_sources ${CMAKE_CURRENT_LIST_DIR}/RehearseToolTest.cxx)
  if(TARGET tessaril_player_mpd)
    list(APPEND rehearse_sources ${TESSARIL_TESTS_DIR}/contract/MpdServer.cxx)
  endif()
  tessaril_add_test(tessaril_rehearse_tool_tests
    SOURCES ${rehearse_sources}
    LIBS tessaril_sim_rehearse
    LABELS tools)
  target_include_directories(tessaril_rehearse_tool_tests PRIVATE ${TESSARIL_TESTS_DIR}/contract)
  add_dependencies(tessaril_rehearse_tool_tests tessaril-sim)
  target_compile_definitions(tessaril_rehearse_tool_tests PRIVATE
    TESSARIL_SIM="$<TARGET_FILE:tessaril-sim>")
endif()
