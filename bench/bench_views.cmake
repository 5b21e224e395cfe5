# The views' refresh after an event or a timer, over the whole program with its real widgets
# (offscreen): with nothing changed, as when the program idles, and after the clock moved.
if(TARGET tessaril_gui AND TARGET tessaril_sim)
  add_executable(bench_views ${CMAKE_CURRENT_LIST_DIR}/bench_views.cxx)
  target_link_libraries(bench_views PRIVATE tessaril_gui tessaril_sim tessaril_store
                                            benchmark::benchmark)
endif()
