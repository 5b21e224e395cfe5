# The real windowed program beside a real MPD: firing precision against a shell loop of mpc,
# and what it costs while it waits. Run by hand (see bench/README.md), never by the tests.
if(NOT TARGET tessaril2 OR NOT TARGET tessaril_bench_watch)
  return()
endif()

# tessaril2 as it is, built once more with two switches that only measurements use: the tick
# may run free of the wall clock's grid, and the store's lock calls are counted where the
# benchmark can read them.
get_target_property(program_sources tessaril2 SOURCES)
add_executable(tessaril2_bench ${program_sources})
target_compile_definitions(tessaril2_bench PRIVATE TESSARIL_BENCHMARK_BUILD)
target_link_libraries(tessaril2_bench PRIVATE tessaril_gui tessaril_instance tessaril_platform
                                              tessaril_player_mpd tessaril_bench_vfs)

add_library(tessaril_bench_program STATIC ${CMAKE_CURRENT_LIST_DIR}/common/RealProgram.cxx)
target_link_libraries(tessaril_bench_program PUBLIC tessaril_bench_watch tessaril_bench_vfs
                                                    tessaril_store)
target_compile_definitions(tessaril_bench_program PRIVATE
                           TESSARIL2_BENCH="$<TARGET_FILE:tessaril2_bench>")
add_dependencies(tessaril_bench_program tessaril2_bench)

foreach(name bench_program_jobs bench_program_idle)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cxx)
  target_link_libraries(${name} PRIVATE tessaril_bench_program)
endforeach()
