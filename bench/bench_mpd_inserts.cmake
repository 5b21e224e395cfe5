# The whole program in process beside a real MPD: inserts with a short and a long playlist.
# Run by hand (see bench/README.md), never by the tests.
if(TARGET tessaril_bench_watch AND TARGET tessaril_app)
  add_executable(bench_mpd_inserts ${CMAKE_CURRENT_LIST_DIR}/bench_mpd_inserts.cxx
                                   ${CMAKE_CURRENT_LIST_DIR}/../tests/integration/ProgramWithMpd.cxx)
  target_include_directories(bench_mpd_inserts PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests/integration)
  target_link_libraries(bench_mpd_inserts PRIVATE tessaril_bench_watch tessaril_app
                                                  tessaril_platform)
endif()
