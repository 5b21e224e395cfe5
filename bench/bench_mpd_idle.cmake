# The whole program idling beside a real MPD: store lock calls, MPD requests and MPD's processor
# time against MPD alone. Run by hand (see bench/README.md), never by the tests.
if(TARGET tessaril_bench_watch AND TARGET tessaril_app)
  add_executable(bench_mpd_idle ${CMAKE_CURRENT_LIST_DIR}/bench_mpd_idle.cxx
                                ${CMAKE_CURRENT_LIST_DIR}/../tests/integration/ProgramWithMpd.cxx)
  target_include_directories(bench_mpd_idle PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests/integration)
  target_link_libraries(bench_mpd_idle PRIVATE tessaril_app tessaril_platform tessaril_player_mpd
                                               tessaril_bench_watch tessaril_bench_vfs)
endif()
