# What the end-to-end benchmarks share (bench/common): the clock, spreads, clients that watch
# MPD, what a process costs, MPD's log of requests, a load of busy processes; and SQLite's lock
# calls counted, in a benchmark or in the benchmarks' build of tessaril2.
if(NOT TARGET tessaril_player_mpd)
  return()
endif()
find_package(SQLite3 REQUIRED)
find_package(Threads REQUIRED)

add_library(tessaril_bench_vfs STATIC ${CMAKE_CURRENT_LIST_DIR}/common/CountingVfs.cxx)
target_include_directories(tessaril_bench_vfs PUBLIC ${CMAKE_CURRENT_LIST_DIR}/common)
target_link_libraries(tessaril_bench_vfs PUBLIC SQLite::SQLite3)

add_library(tessaril_bench_watch STATIC ${CMAKE_CURRENT_LIST_DIR}/common/Watch.cxx
                                        ${CMAKE_CURRENT_LIST_DIR}/../tests/contract/MpdServer.cxx)
target_include_directories(tessaril_bench_watch PUBLIC ${CMAKE_CURRENT_LIST_DIR}/common
                           ${CMAKE_CURRENT_LIST_DIR}/../tests/contract ${CMAKE_CURRENT_LIST_DIR}/../tests)
target_link_libraries(tessaril_bench_watch PUBLIC tessaril_player_mpd Threads::Threads)
