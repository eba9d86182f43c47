# What `cmake --install` puts under the prefix, made at build time where it is not a source file
# (manual pages from their sources and the README, the application icon drawn as an icon file
# and turned into PNG by pixomat-convert, the package's changelog), and the Debian package.
include(GNUInstallDirs)

set(PIXOMAT_MAINTAINER "The Pixomat authors <pixomat@example.org>"
  CACHE STRING "The maintainer named in the Debian package and its changelog")
set(PIXOMAT_ICON ${PROJECT_SOURCE_DIR}/data/pixomat.ico)
set(PIXOMAT_ICON_SIZES 16 32 48 64 128)
set(PIXOMAT_GENERATED ${PROJECT_BINARY_DIR}/share)

set(PIXOMAT_PROGRAMS pixomat)
if(TARGET pixomat-convert)
  list(APPEND PIXOMAT_PROGRAMS pixomat-convert)
endif()
install(TARGETS ${PIXOMAT_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages, compressed as Debian installs them (man reads them so under any prefix).
set(PIXOMAT_MADE "")
foreach(program IN LISTS PIXOMAT_PROGRAMS)
  set(page ${PIXOMAT_GENERATED}/man/${program}.1)
  add_custom_command(OUTPUT ${page} ${page}.gz
    COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md
      -DSOURCE=${PROJECT_SOURCE_DIR}/man/${program}.1.in -DOUTPUT=${page}
      -DVERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/manpage.cmake
    COMMAND gzip -9nkf ${page}
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${program}.1.in ${PROJECT_SOURCE_DIR}/README.md
      ${PROJECT_SOURCE_DIR}/cmake/manpage.cmake
    COMMENT "Manual page ${program}.1" VERBATIM)
  list(APPEND PIXOMAT_MADE ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# The application icon: the icon file enlarged by whole pixels to each size of the theme, so it
# must be square and its side must divide every size. The converter just built makes them; a
# cross build runs it through its emulator, and without one leaves the pictures out.
set(PIXOMAT_ICON_PICTURES OFF)
if(TARGET pixomat-convert)
  if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(STATUS "Cross-compiling without CMAKE_CROSSCOMPILING_EMULATOR: the application icon's "
      "PNG pictures are not made and not installed")
  else()
    set(PIXOMAT_ICON_PICTURES ON)
  endif()
endif()
if(PIXOMAT_ICON_PICTURES)
  file(READ ${PIXOMAT_ICON} header LIMIT 4 HEX)
  string(SUBSTRING "${header}" 0 2 low)
  string(SUBSTRING "${header}" 2 2 high)
  math(EXPR side "0x${high}${low} + 1")
  string(SUBSTRING "${header}" 4 2 low)
  string(SUBSTRING "${header}" 6 2 high)
  math(EXPR height "0x${high}${low} + 1")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PIXOMAT_ICON})
  foreach(size IN LISTS PIXOMAT_ICON_SIZES)
    math(EXPR scale "${size} / ${side}")
    math(EXPR rest "${size} % ${side}")
    if(NOT side EQUAL height OR NOT rest EQUAL 0)
      message(FATAL_ERROR "${PIXOMAT_ICON} is ${side} x ${height}: the application icon must "
        "be square, with a side that divides ${PIXOMAT_ICON_SIZES}")
    endif()
    set(png ${PIXOMAT_GENERATED}/icons/hicolor/${size}x${size}/apps/pixomat.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PIXOMAT_GENERATED}/icons/hicolor/${size}x${size}/apps
      COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:pixomat-convert> --force --scale ${scale}
        ${PIXOMAT_ICON} ${png}
      DEPENDS pixomat-convert ${PIXOMAT_ICON}
      COMMENT "Application icon ${size} x ${size}" VERBATIM)
    list(APPEND PIXOMAT_MADE ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()
if(TARGET pixomat-convert)
  install(FILES data/pixomat.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES data/org.pixomat.pixomat.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  # The icon files' own type, which the desktop entry names; the package's trigger of the MIME
  # database takes it in.
  install(FILES data/pixomat-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
    RENAME pixomat.xml)
endif()

# The documentation that a Debian package carries.
set(docdir ${CMAKE_INSTALL_DATADIR}/doc/pixomat)
configure_file(data/changelog.in ${PIXOMAT_GENERATED}/doc/changelog @ONLY)
add_custom_command(OUTPUT ${PIXOMAT_GENERATED}/doc/changelog.gz
  COMMAND gzip -9nkf ${PIXOMAT_GENERATED}/doc/changelog
  DEPENDS ${PIXOMAT_GENERATED}/doc/changelog VERBATIM)
list(APPEND PIXOMAT_MADE ${PIXOMAT_GENERATED}/doc/changelog.gz)
install(FILES data/copyright ${PIXOMAT_GENERATED}/doc/changelog.gz DESTINATION ${docdir})

add_custom_target(pixomatinstallfiles ALL DEPENDS ${PIXOMAT_MADE})

# The Debian package: `cpack -G DEB` in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pixomat)
set(CPACK_PACKAGE_VENDOR "The Pixomat authors")
set(CPACK_PACKAGE_CONTACT "${PIXOMAT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for small 16-colour icons")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Pixomat edits icons of up to 192 x 174 pixels in the 16 colours of the EGA\n"
  "palette, on a grid of enlarged cells beside a preview at actual size, with the\n"
  "mouse or the keyboard in seven drawing modes. Icons are stored as raw planar\n"
  "EGA image buffers. The editor also runs headless from an event script, and\n"
  "pixomat-convert turns icons into PNG, C source and a text form, and back.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
