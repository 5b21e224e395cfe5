# tessaril-screenshots: every window of the program drawn to PNG files, for people to look at.
# `cmake --build BUILD --target screenshots` renders them under a virtual display into
# BUILD/screenshots; the tests run it once under the offscreen platform.
if(TARGET tessaril_gui AND TARGET tessaril_sim)
  add_executable(tessaril-screenshots ${CMAKE_CURRENT_LIST_DIR}/tessaril-screenshots/main.cxx)
  target_link_libraries(tessaril-screenshots PRIVATE tessaril_gui tessaril_sim tessaril_store)

  add_custom_target(screenshots
    COMMAND xvfb-run -a -s "-screen 0 1280x1024x24"
            $<TARGET_FILE:tessaril-screenshots> ${CMAKE_BINARY_DIR}/screenshots
    DEPENDS tessaril-screenshots
    COMMENT "Drawing every window into ${CMAKE_BINARY_DIR}/screenshots"
    VERBATIM)
endif()
