# How deleting a job, loading a list file and writing a trimmed log grow with their size.
if(TARGET tessaril_rotation AND TARGET tessaril_sim)
  add_executable(bench_scale ${CMAKE_CURRENT_LIST_DIR}/bench_scale.cxx)
  target_link_libraries(bench_scale PRIVATE tessaril_rotation tessaril_log tessaril_store
                                            tessaril_sim benchmark::benchmark)
endif()
