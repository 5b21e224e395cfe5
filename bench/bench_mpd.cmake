if(TARGET tessaril_player_mpd)
  add_executable(bench_mpd ${CMAKE_CURRENT_LIST_DIR}/bench_mpd.cxx
                           ${CMAKE_CURRENT_LIST_DIR}/../tests/contract/MpdServer.cxx)
  target_include_directories(bench_mpd PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests/contract)
  target_link_libraries(bench_mpd PRIVATE tessaril_player_mpd tessaril_store benchmark::benchmark)
endif()
