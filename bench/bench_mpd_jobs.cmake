# The whole program against a real MPD: how late a series of jobs reaches the player, against a
# shell loop of mpc on the same MPD. Run by hand (see bench/README.md), never by the tests.
if(TARGET tessaril_bench_watch AND TARGET tessaril_app)
  add_executable(bench_mpd_jobs ${CMAKE_CURRENT_LIST_DIR}/bench_mpd_jobs.cxx
                                ${CMAKE_CURRENT_LIST_DIR}/../tests/integration/ProgramWithMpd.cxx)
  target_include_directories(bench_mpd_jobs PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests/integration)
  target_link_libraries(bench_mpd_jobs PRIVATE tessaril_app tessaril_platform tessaril_player_mpd
                                               tessaril_bench_watch)
endif()
