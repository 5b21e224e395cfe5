# LoadJobCalendar over a real SQLite store of 1,000 and 10,000 jobs.
if(TARGET tessaril_engine AND TARGET tessaril_sim)
  add_executable(bench_calendar ${CMAKE_CURRENT_LIST_DIR}/bench_calendar.cxx)
  target_link_libraries(bench_calendar PRIVATE tessaril_engine tessaril_store tessaril_sim
                                               benchmark::benchmark)
endif()
