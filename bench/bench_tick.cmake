# One scheduler pass on a counting second and one firing pass, over a real SQLite store and the
# simulated player.
if(TARGET tessaril_engine AND TARGET tessaril_sim)
  add_executable(bench_tick ${CMAKE_CURRENT_LIST_DIR}/bench_tick.cxx)
  target_link_libraries(bench_tick PRIVATE tessaril_engine tessaril_store tessaril_sim
                                           benchmark::benchmark)
endif()
