# The Debian packages, made by CPack from what `cmake --install` installs
# (scripts/package drives it): `umbra`, everything installed without a
# component of its own (the program, its library, the plug-ins, the manual
# page, the completions, the gallery's files, the saver's session files),
# and `umbra-dev`, the kit for modules built outside this tree.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME umbra)
set(CPACK_PACKAGE_VENDOR "The Umbra developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL umbra dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Umbra developers <umbra@example.org>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://umbra.invalid/")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are those of the binaries, found by dpkg-shlibdeps;
# libumbra_platform is the package's own, looked for in its folder below the
# prefix cpack is given (cmake/UmbraCPackOptions.cmake.in).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
configure_file("${PROJECT_SOURCE_DIR}/cmake/UmbraCPackOptions.cmake.in"
               "${PROJECT_BINARY_DIR}/UmbraCPackOptions.cmake" @ONLY)
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_BINARY_DIR}/UmbraCPackOptions.cmake")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

set(CPACK_DEBIAN_UMBRA_PACKAGE_NAME umbra)
set(CPACK_DEBIAN_UMBRA_PACKAGE_SECTION graphics)
# Video output pipes to the ffmpeg program, which no binary links.
set(CPACK_DEBIAN_UMBRA_PACKAGE_RECOMMENDS "ffmpeg")
# What the package puts in /etc is the administrator's to edit: dpkg keeps
# their changes on upgrade.
if(IS_ABSOLUTE "${UMBRA_AUTOSTART_DIR}")
  file(WRITE "${PROJECT_BINARY_DIR}/conffiles" "${UMBRA_AUTOSTART_DIR}/umbra-saver.desktop\n")
  set(CPACK_DEBIAN_UMBRA_PACKAGE_CONTROL_EXTRA "${PROJECT_BINARY_DIR}/conffiles")
endif()
set(CPACK_COMPONENT_UMBRA_DESCRIPTION
  "animated screen-saver modules and the program that shows them
Ten animated screen-saver modules (Tendril, Turnworm, Inkblot, Peaks,
Chaosgame, Wavetrail, Fringe, Panels, Fireworks and Melt), each a plug-in,
with the umbra program, which shows them on screen (as a screen saver, in a
window, or inside another program's window), draws them into pictures,
animations and video clips, or traces every drawing call they make.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME umbra-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "umbra (= ${PROJECT_VERSION}), cmake, g++")
set(CPACK_COMPONENT_DEV_DESCRIPTION
  "kit for writing Umbra screen-saver modules
The platform and framework headers, the framework library and the CMake
package Umbra (find_package(Umbra) and umbra_add_module), to build modules
outside Umbra's own tree; cmake --install puts them where umbra finds
them.")

# Debian's copyright file and changelog, one of each per package.
set(umbra_changelog "${PROJECT_BINARY_DIR}/changelog.gz")
add_custom_command(OUTPUT "${umbra_changelog}"
  COMMAND gzip -9nc "${PROJECT_SOURCE_DIR}/docs/changelog" > "${umbra_changelog}"
  DEPENDS "${PROJECT_SOURCE_DIR}/docs/changelog" VERBATIM)
add_custom_target(umbra_changelog ALL DEPENDS "${umbra_changelog}")
foreach(component IN ITEMS umbra dev)
  set(package umbra)
  if(component STREQUAL dev)
    set(package umbra-dev)
  endif()
  install(FILES "${PROJECT_SOURCE_DIR}/docs/copyright" "${umbra_changelog}"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${package}" COMPONENT ${component})
endforeach()

include(CPack)
