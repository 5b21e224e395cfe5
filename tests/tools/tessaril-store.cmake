if(TARGET tessaril-store)
  tessaril_add_test(tessaril_store_tool_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/StoreToolTest.cxx
    LIBS tessaril_store_tool
    LABELS tools)
  # The tests also run the real program.
  add_dependencies(tessaril_store_tool_tests tessaril-store)
  target_compile_definitions(tessaril_store_tool_tests PRIVATE
    TESSARIL_STORE_TOOL="$<TARGET_FILE:tessaril-store>")
endif()
