# tessaril-store: read and edit the settings store. The logic is a library so that the tests
# can run it as a function as well as through the executable.
add_library(tessaril_store_tool STATIC ${CMAKE_CURRENT_LIST_DIR}/tessaril-store/StoreTool.cxx)
target_include_directories(tessaril_store_tool PUBLIC ${CMAKE_CURRENT_LIST_DIR}/tessaril-store)
target_link_libraries(tessaril_store_tool PUBLIC tessaril_store)

add_executable(tessaril-store ${CMAKE_CURRENT_LIST_DIR}/tessaril-store/main.cxx)
target_link_libraries(tessaril-store PRIVATE tessaril_store_tool)
