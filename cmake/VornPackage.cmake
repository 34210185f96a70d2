# The Debian package, by CPack's DEB generator: in a Release build, `cpack -G DEB` (or the
# target `package`) makes vorn_VERSION_ARCH.deb of everything `cmake --install` installs,
# under /usr: the programs, the pictures in /usr/share/vorn (where an installed vorn finds
# them), the manual pages, the licences and the development files. dpkg-shlibdeps finds the
# dependencies.
#
# The package's own documents (packaging/) are installed by every install: the licences in
# Debian's format as share/doc/vorn/copyright, the changes as changelog.gz.

# copyright: the template's fields and texts from LICENSE and LICENSE.fonts, each text line
# indented by a space and an empty line written " .".
function(vorn_copyright_text out text)
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REPLACE "\n" "\n " text " ${text}")
  string(REGEX REPLACE "\n +\n" "\n .\n" text "${text}")
  string(REGEX REPLACE "\n +\n" "\n .\n" text "${text}")  # the second of two empty lines
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
# LICENSE: the MIT licence's copyright line and its text, from "Permission" to the end of
# the warranty's "SOFTWARE.".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE vorn_licence)
if(NOT vorn_licence MATCHES "Copyright \\(c\\) ([^\n]+)")
  message(FATAL_ERROR "LICENSE: no copyright line")
endif()
set(VORN_COPYRIGHT "${CMAKE_MATCH_1}")
if(NOT vorn_licence MATCHES "(Permission is hereby granted.*OTHER DEALINGS IN THE[ \n]SOFTWARE\\.)")
  message(FATAL_ERROR "LICENSE: no permission notice")
endif()
vorn_copyright_text(VORN_EXPAT_TEXT "${CMAKE_MATCH_1}")
file(READ ${PROJECT_SOURCE_DIR}/LICENSE.fonts vorn_fonts_licence)
vorn_copyright_text(VORN_FONTS_TEXT "${vorn_fonts_licence}")
set(vorn_package_docs ${CMAKE_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${vorn_package_docs}/copyright @ONLY)

# changelog.gz, compressed without a name or time in it, made again when the changelog
# changes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog)
execute_process(COMMAND gzip -9 --no-name --stdout
  INPUT_FILE ${PROJECT_SOURCE_DIR}/packaging/changelog
  OUTPUT_FILE ${vorn_package_docs}/changelog.gz RESULT_VARIABLE vorn_gzip_status)
if(NOT vorn_gzip_status EQUAL 0)
  message(FATAL_ERROR "gzip of packaging/changelog: ${vorn_gzip_status}")
endif()
install(FILES ${vorn_package_docs}/copyright ${vorn_package_docs}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(VORN_PACKAGE_MAINTAINER "The VORN kit authors <vorn@example.org>" CACHE STRING
  "The Maintainer field of the Debian package: Name <address>")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorn)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The VORN kit authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "game-rating kit: questionnaire, presentation and graphics library")
set(CPACK_PACKAGE_DESCRIPTION "VORN is a small kit for rating games, brought from DOS to a modern machine.
vorntst asks the author of a game five yes/no questions in the terminal and
gives one of four ratings; vorn presents the four ratings in a window, a
picture per rating; vorn-render draws BMP, ICO, CUR, PCX and GIF pictures
into PNG files with the kit's own readers.

The package also holds the kit's graphics library (VESA modes, drawing, a
mouse cursor, image readers, over an emulated PC) as static libraries with
their headers, a CMake package and pkg-config files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VORN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
