# Installation layout and the Debian package.
#
# An installed plotix lives in PREFIX/bin and finds its data in PREFIX/share/plotix (the
# program looks there from where its executable is, whatever the prefix), so both
# destinations are fixed relative to the prefix.
set(PLOTIX_INSTALL_BINDIR bin)
set(PLOTIX_INSTALL_DATADIR share/plotix)

set(dist ${PROJECT_SOURCE_DIR}/dist)
set(dist_out ${PROJECT_BINARY_DIR}/dist)

# The default settings, written in the program's own form: CP866 with CR LF line ends.
find_program(PLOTIX_ICONV iconv REQUIRED)
add_custom_command(
  OUTPUT ${dist_out}/SAVE/standard.ini
  COMMAND ${CMAKE_COMMAND} -E make_directory ${dist_out}/SAVE
  COMMAND sh -c "${PLOTIX_ICONV} -f UTF-8 -t CP866 \"$0\" | sed 's/$/\\r/' > \"$1\""
          ${dist}/standard.ini ${dist_out}/SAVE/standard.ini
  DEPENDS ${dist}/standard.ini
  COMMENT "Writing the default settings SAVE/standard.ini"
  VERBATIM)
# The manual page, compressed as Debian keeps them.
find_program(PLOTIX_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${dist_out}/plotix.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${dist_out}
  COMMAND sh -c "${PLOTIX_GZIP} -9 -n -c \"$0\" > \"$1\"" ${dist}/plotix.1 ${dist_out}/plotix.1.gz
  DEPENDS ${dist}/plotix.1
  COMMENT "Compressing the manual page"
  VERBATIM)
# The package's change log, compressed as Debian keeps them (no name or time in the header,
# so that the same source gives the same file).
add_custom_command(
  OUTPUT ${dist_out}/changelog.Debian.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${dist_out}
  COMMAND sh -c "${PLOTIX_GZIP} -9 -n -c \"$0\" > \"$1\"" ${dist}/changelog.Debian ${dist_out}/changelog.Debian.gz
  DEPENDS ${dist}/changelog.Debian
  COMMENT "Compressing the package's change log"
  VERBATIM)
add_custom_target(plotix_dist_files ALL DEPENDS ${dist_out}/SAVE/standard.ini ${dist_out}/plotix.1.gz
                                                ${dist_out}/changelog.Debian.gz)

install(FILES ${dist_out}/SAVE/standard.ini DESTINATION ${PLOTIX_INSTALL_DATADIR}/SAVE)
install(FILES ${dist_out}/plotix.1.gz DESTINATION share/man/man1)
install(FILES ${dist}/plotix.desktop DESTINATION share/applications)
# The network files' type (*.cpn, or the first line "# plotix:"), for file managers.
install(FILES ${dist}/plotix.xml DESTINATION share/mime/packages)
install(FILES ${dist}/plotix.svg DESTINATION share/icons/hicolor/scalable/apps)
# The terms of the program and of the font data in it, and the package's change log.
install(FILES ${dist}/copyright ${dist_out}/changelog.Debian.gz DESTINATION share/doc/plotix)

# cpack -G DEB: the package's runtime dependencies come from the libraries the program is
# linked with (dpkg-shlibdeps). The font packages are read only while building: their
# glyphs are compiled into the program and into the .ZUL files.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plotix)
set(CPACK_PACKAGE_VENDOR "plotix")
set(CPACK_PACKAGE_CONTACT "plotix developers <plotix@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "network schedule by the critical path method")
set(CPACK_PACKAGE_DESCRIPTION "plotix computes the time parameters of an activity-on-arrow project
network by the critical path method, shows them as a table, draws the
schedule chart over a workforce histogram, and prints or saves the table.
It runs in a window emulating a 16-colour EGA/VGA screen with a Russian
interface, or headless and in batch mode for scripts.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The Debian revision: the package's version is that of the newest entry of changelog.Debian.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL 2 is loaded when a window opens, not linked, so the scan above does not see it: named
# here, at the version whose functions the window uses (SDL_GetTicks64 came with 2.0.18).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0 (>= 2.0.18)")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client")
set(CPACK_STRIP_FILES ON)
include(CPack)
