# A whole day rehearsed: 500 jobs, jingles every 5 minutes, HVR every 25 (goal: under 5 s).
if(TARGET tessaril_rehearse AND NOT WIN32)
  add_executable(bench_rehearse ${CMAKE_CURRENT_LIST_DIR}/bench_rehearse.cxx)
  target_link_libraries(bench_rehearse PRIVATE tessaril_rehearse benchmark::benchmark)
endif()
