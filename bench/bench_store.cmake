add_executable(bench_store ${CMAKE_CURRENT_LIST_DIR}/bench_store.cxx)
target_link_libraries(bench_store PRIVATE tessaril_store benchmark::benchmark)
