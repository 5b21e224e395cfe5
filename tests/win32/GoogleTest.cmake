# GoogleTest for the Windows build: Debian's googletest sources (/usr/src/googletest) built
# with the same toolchain as the program, since the Linux libraries cannot link into an .exe.
set(TESSARIL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS ${TESSARIL_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${TESSARIL_GOOGLETEST_SOURCE} "
                      "(Debian package googletest; scripts/setup installs it)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
# Their own warnings are not ours to fix.
add_subdirectory(${TESSARIL_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(t gtest gtest_main gmock gmock_main)
  if(TARGET ${t})
    target_compile_options(${t} PRIVATE -w)
  endif()
endforeach()

# The test programs list their tests when ctest runs them (through Wine), not while building,
# so a build needs no Wine and no display.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
