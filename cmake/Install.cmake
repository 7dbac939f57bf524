# What `cmake --install` puts under the prefix, and the Debian package made of the same
# files (`cpack -G DEB` in the build folder; scripts/package does both).
#
#   bin/velmor
#   share/applications/velmor.desktop
#   share/icons/hicolor/scalable/apps/velmor.svg, share/icons/hicolor/NxN/apps/velmor.png
#     (N = 16, 24, 32, 48, 64, 128, 256)
#   share/metainfo/org.velmor.Velmor.metainfo.xml
#   share/man/man1/velmor.1.gz
#   share/doc/velmor/copyright, share/doc/velmor/changelog.gz
include(GNUInstallDirs)

set(VELMOR_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/resources/desktop)
set(VELMOR_ICON_SVG ${CMAKE_SOURCE_DIR}/resources/icons/velmor.svg)

# NOTE: files and folders get fixed permissions, whatever the umask of the person who
# builds: a package whose files are group-writable is refused by Debian's checks.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Menus, docks and file managers of older desktops look only for bitmaps of fixed sizes;
# each is rendered from the same artwork at build time.
find_program(VELMOR_RSVG_CONVERT rsvg-convert)
if(NOT VELMOR_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert (Debian package librsvg2-bin) renders the program's "
                      "icons; scripts/setup installs it")
endif()
set(VELMOR_ICON_SIZES 16 24 32 48 64 128 256)
set(VELMOR_ICON_PNGS)
foreach(size IN LISTS VELMOR_ICON_SIZES)
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/velmor.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND ${VELMOR_RSVG_CONVERT} --width ${size} --height ${size} --format png
            --output ${png} ${VELMOR_ICON_SVG}
    DEPENDS ${VELMOR_ICON_SVG}
    COMMENT "Rendering the ${size} px program icon"
    VERBATIM)
  list(APPEND VELMOR_ICON_PNGS ${png})
endforeach()

# Debian wants the changelog compressed, and compressed the same way every time (-n: no
# name or time stamp inside), so that two builds give the same package.
set(VELMOR_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(
  OUTPUT ${VELMOR_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND sh -c "gzip -n -9 -c \"$1\" > \"$2\"" sh ${VELMOR_DESKTOP_DIR}/debian/changelog
          ${VELMOR_CHANGELOG_GZ}
  DEPENDS ${VELMOR_DESKTOP_DIR}/debian/changelog
  COMMENT "Compressing the package changelog"
  VERBATIM)
# The manual page, compressed the same way.
set(VELMOR_MANPAGE_GZ ${CMAKE_BINARY_DIR}/doc/velmor.1.gz)
add_custom_command(
  OUTPUT ${VELMOR_MANPAGE_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND sh -c "gzip -n -9 -c \"$1\" > \"$2\"" sh ${VELMOR_DESKTOP_DIR}/velmor.1
          ${VELMOR_MANPAGE_GZ}
  DEPENDS ${VELMOR_DESKTOP_DIR}/velmor.1
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(velmor_install_files ALL DEPENDS ${VELMOR_ICON_PNGS} ${VELMOR_CHANGELOG_GZ}
                                                   ${VELMOR_MANPAGE_GZ})

install(TARGETS velmor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${VELMOR_DESKTOP_DIR}/velmor.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VELMOR_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS VELMOR_ICON_SIZES)
  install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/velmor.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${VELMOR_DESKTOP_DIR}/org.velmor.Velmor.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${VELMOR_MANPAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${VELMOR_DESKTOP_DIR}/debian/copyright ${VELMOR_CHANGELOG_GZ}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package.
set(VELMOR_PACKAGE_MAINTAINER "The velmor developers <velmor@example.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The velmor developers")
set(CPACK_PACKAGE_CONTACT ${VELMOR_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "contact book kept in a MariaDB database")
# One line of the package's long description per element (the control file allows no
# longer lines than 80 characters).
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "velmor keeps contacts, each one a code and a name, in a table of a MariaDB"
  "server and shows them in a grid beside an index of the letters A to Z. It adds,"
  "changes, deletes and finds contacts, previews and prints a listing of them, and"
  "starts the calculator and the desktop's settings from its toolbar. Its texts"
  "are in Brazilian Portuguese.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VELMOR_PACKAGE_MAINTAINER})
# The libraries the binary needs come from the binary itself (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A server of its own is what a single desktop user most often wants, but velmor works as
# well with one on another machine.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS mariadb-server)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
