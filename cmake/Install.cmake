# Where an install puts the programs and the files that the desktop and the service manager
# look for (FHS and XDG): the programs in bin/, the menu entry and its icon under share/, and a
# systemd user unit for the headless program. Included last, once every target exists.
include(GNUInstallDirs)

foreach(program tessaril2 tessaril tessaril-sim tessaril-store)
  if(TARGET ${program})
    get_target_property(excluded ${program} EXCLUDE_FROM_ALL)
    if(NOT excluded)
      install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
  endif()
endforeach()

if(UNIX AND NOT APPLE)
  set(data ${CMAKE_CURRENT_LIST_DIR}/../data)
  install(FILES ${data}/tessaril.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${data}/tessaril.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  # User units live under lib/ whatever the library folder of the machine is called.
  install(FILES ${data}/tessaril.service DESTINATION lib/systemd/user)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/../README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

  # A Debian package of the same install: cpack -G DEB in the build folder.
  set(CPACK_PACKAGE_NAME tessaril)
  set(CPACK_PACKAGE_VENDOR "Mirelda")
  set(CPACK_PACKAGE_CONTACT "Tessaril developers <tessaril@localhost>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "radio-automation scheduler driving MPD")
  set(CPACK_PACKAGE_DESCRIPTION
      "Tessaril runs a small station's schedule: jobs at set times that load files, streams\n"
      "and playlists, jingles and heavy-rotation songs every few minutes, a live-feed mode,\n"
      "watchdogs that restart a silent or vanished player, and an event log. It plays no\n"
      "audio itself: it drives MPD, the Music Player Daemon.")
  string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  # The libraries the programs link come from dpkg-shlibdeps; the player it drives and the
  # fonts its windows are drawn with are named here.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "mpd")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, xdg-utils")
  set(CPACK_GENERATOR DEB)
  include(CPack)
  set(TESSARIL_PACKAGE ON)
endif()
