# Installation into the usual places (binaries, desktop entry, icons, AppStream metadata) and
# the Debian package built from it by `make package` (CPack's DEB generator).
include(GNUInstallDirs)

set(RADOZODI_APP_ID org.radozodi.panel)

install(TARGETS radozodi-panel radozodi-vmeter RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES data/${RADOZODI_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/${RADOZODI_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES data/icons/${RADOZODI_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# One instance of the sharing service per COM number: radozodi-serve@3.service.
install(FILES data/radozodi-serve@.service DESTINATION lib/systemd/system)
foreach(size 16 24 32 48 64 128 256)
  install(FILES data/icons/${RADOZODI_APP_ID}-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${RADOZODI_APP_ID}.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME radozodi-panel)
set(CPACK_PACKAGE_VENDOR "Radozodi Panel developers")
set(CPACK_PACKAGE_CONTACT "Radozodi Panel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Companion program for the Radozodi clamp-on power meter")
set(CPACK_PACKAGE_DESCRIPTION
    "Shows the live reading of a Radozodi clamp-on power meter connected over RS-232, records\n"
    "it to data files, shows, saves and prints lists of readings, reads the meter's data\n"
    "logger and sets its clock, ID code and sampling time. It also records and reads out the\n"
    "logger from the command line, without a screen (radozodi-panel --headless), and shares the\n"
    "live reading as a web page, Prometheus metrics and MQTT messages (a systemd service).\n"
    "Includes radozodi-vmeter, a virtual meter on a pseudo-terminal for trying it out.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # radozodi-panel_7.2_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The Qt 6 runtime libraries and the platform plugins that show the windows.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6printsupport6 (>= 6.4), libqt6serialport6 (>= 6.4), qt6-qpa-plugins (>= 6.4), libqt6network6 (>= 6.4), libqt6httpserver6 (>= 6.4), libqt6websockets6 (>= 6.4), libmosquitto1 (>= 2.0), libc6 (>= 2.35), libstdc++6 (>= 11), libgcc-s1 (>= 3.0)")
# The charts are drawn in a serif face with the metrics of Times; the icons go in hicolor.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, hicolor-icon-theme")
set(CPACK_STRIP_FILES ON)
include(CPack)
