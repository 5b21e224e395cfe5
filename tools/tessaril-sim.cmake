# tessaril-sim: runs a scenario against the whole program in virtual time. The runner is a
# library so that tests can call it as a function as well as through the executable.
if(TARGET tessaril_app AND TARGET tessaril_sim)
  add_library(tessaril_sim_tool STATIC
    ${CMAKE_CURRENT_LIST_DIR}/tessaril-sim/Scenario.cxx
    ${CMAKE_CURRENT_LIST_DIR}/tessaril-sim/Runner.cxx)
  target_include_directories(tessaril_sim_tool PUBLIC ${CMAKE_CURRENT_LIST_DIR}/tessaril-sim)
  target_link_libraries(tessaril_sim_tool PUBLIC tessaril_app tessaril_sim tessaril_store
                                                tessaril_rehearse)

  # --rehearse: the rest of today on a snapshot of the station's store.
  add_library(tessaril_sim_rehearse STATIC ${CMAKE_CURRENT_LIST_DIR}/tessaril-sim/Rehearse.cxx)
  target_include_directories(tessaril_sim_rehearse PUBLIC ${CMAKE_CURRENT_LIST_DIR}/tessaril-sim)
  target_link_libraries(tessaril_sim_rehearse PUBLIC tessaril_rehearse tessaril_sim_tool)

  add_executable(tessaril-sim ${CMAKE_CURRENT_LIST_DIR}/tessaril-sim/main.cxx)
  target_link_libraries(tessaril-sim PRIVATE tessaril_sim_tool tessaril_sim_rehearse)
endif()
