# What an installation holds, and the Debian package made of it.
#
#   bin/revazi                              the program (games/revazi in the
#                                           package, as Debian keeps games)
#   share/revazi/REVAZI.RSC                 its resource file (found there
#                                           because the program's folder
#                                           sits beside share/revazi/)
#   share/applications/revazi.desktop       the desktop's menu entry
#   share/icons/hicolor/NxN/apps/revazi.png the icon, from the Zyrok picture
#   share/metainfo/org.revazi.revazi.metainfo.xml  what software centres list
#   share/man/man6/revazi.6.gz              the manual page
#   share/doc/revazi/copyright              the licence, machine-readable
#   share/doc/revazi/changelog.gz           the versions
#   share/doc/revazi/README.md.gz           the README
#
# The program writes nothing here: an installed program keeps its settings
# in the user's configuration folder. The version is the project's, set once
# in the top CMakeLists.txt: the program, the manual page, the metainfo and
# the package all take it from there.
include(GNUInstallDirs)
set(REVAZI_BINDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING "The program's folder under the prefix (bin; games in the package)")

configure_file(${CMAKE_SOURCE_DIR}/docs/revazi.6 ${CMAKE_BINARY_DIR}/revazi.6 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/docs/org.revazi.revazi.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/org.revazi.revazi.metainfo.xml @ONLY)
# Each document gzipped as Debian keeps them: -9, without a name or a time.
set(REVAZI_DOCS)
foreach(doc ${CMAKE_BINARY_DIR}/revazi.6 ${CMAKE_SOURCE_DIR}/docs/changelog ${CMAKE_SOURCE_DIR}/README.md)
  get_filename_component(name ${doc} NAME)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${name}.gz
    COMMAND gzip -9nc ${doc} > ${CMAKE_BINARY_DIR}/${name}.gz
    DEPENDS ${doc}
    VERBATIM)
  list(APPEND REVAZI_DOCS ${CMAKE_BINARY_DIR}/${name}.gz)
endforeach()
add_custom_target(revazi_man ALL DEPENDS ${REVAZI_DOCS})

install(TARGETS revazi RUNTIME DESTINATION ${REVAZI_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/REVAZI.RSC DESTINATION ${CMAKE_INSTALL_DATADIR}/revazi)
install(FILES ${CMAKE_SOURCE_DIR}/app/revazi.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size ${REVAZI_ICON_SIZES})
  install(FILES ${CMAKE_BINARY_DIR}/icons/revazi-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME revazi.png)
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/org.revazi.revazi.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_BINARY_DIR}/revazi.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz ${CMAKE_BINARY_DIR}/README.md.gz ${CMAKE_SOURCE_DIR}/docs/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package. dpkg-shlibdeps finds the libraries the program links;
# SDL2 is opened at run time and named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME revazi)
set(CPACK_PACKAGE_VENDOR "Revazi")
set(CPACK_PACKAGE_CONTACT "Revazi developers <revazi@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn-based pursuit game: outwit the Zyrok")
set(CPACK_PACKAGE_DESCRIPTION "Revazi is a game for one player on a board of 30 by 20 cells. Each turn
every Zyrok steps straight at you: lead them into each other and into the
rubble of those that crashed before, until none is left. You may also
teleport, use the Vexon screwdriver once a level, or make a last stand.
Revazi is a GEM program and runs on its own GEM machine in a desktop window.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0")
# The package's architecture is the program's, in Debian's names: a cross
# build for 64-bit ARM makes an arm64 package.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
endif()
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
include(CPack)
