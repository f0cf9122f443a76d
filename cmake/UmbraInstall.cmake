# What `cmake --install` adds beyond the program and the plug-ins (whose
# rules stand with their targets): the manual page, and the kit for modules
# built outside this tree — the platform and framework headers in
# include/umbra, the framework as a static position-independent archive, and
# the CMake package Umbra (lib/cmake/Umbra) with umbra_add_module.
include(CMakePackageConfigHelpers)

set(UMBRA_INSTALL_INCLUDE_DIR "${CMAKE_INSTALL_INCLUDEDIR}/umbra")
set(UMBRA_INSTALL_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/Umbra")

# The manual page gets its section per module at build time, from the built
# plug-ins and their descriptions through the host's own reader of them, so
# that the descriptions are its one source (docs/umbra.1 holds a marker line
# where the sections go). The generator runs the plug-ins' constructors for
# their defaults; under the sanitizers their process-long allocations are no
# leak worth failing the build on.
add_executable(umbra_manual_page "${PROJECT_SOURCE_DIR}/docs/ManualPage.cpp")
target_link_libraries(umbra_manual_page PRIVATE umbra_host_plugin umbra_host_settings)
set_target_properties(umbra_manual_page PROPERTIES BUILD_RPATH "${CMAKE_BINARY_DIR}/lib")
get_property(umbra_manual_modules GLOBAL PROPERTY UMBRA_MODULES)
list(SORT umbra_manual_modules)
set(umbra_manual_plugins "")
set(umbra_manual_descriptions "")
foreach(module IN LISTS umbra_manual_modules)
  list(APPEND umbra_manual_plugins "${UMBRA_BUILD_MODULE_DIR}/${module}${CMAKE_SHARED_MODULE_SUFFIX}")
  list(APPEND umbra_manual_descriptions "${UMBRA_BUILD_MODULE_DIR}/${module}.settings")
endforeach()
set(UMBRA_MAN_PAGE_TEXT "${PROJECT_BINARY_DIR}/umbra.1")
add_custom_command(OUTPUT "${UMBRA_MAN_PAGE_TEXT}"
  COMMAND "${CMAKE_COMMAND}" -E env ASAN_OPTIONS=detect_leaks=0
          "$<TARGET_FILE:umbra_manual_page>" "${PROJECT_SOURCE_DIR}/docs/umbra.1" "${UMBRA_MAN_PAGE_TEXT}"
          ${umbra_manual_plugins}
  DEPENDS umbra_manual_page "${PROJECT_SOURCE_DIR}/docs/umbra.1" ${umbra_manual_modules} ${umbra_manual_descriptions}
  COMMENT "Writing the manual page with every module's settings" VERBATIM)

# Compressed, as Debian installs manual pages; -n keeps the build reproducible.
set(UMBRA_MAN_PAGE "${PROJECT_BINARY_DIR}/umbra.1.gz")
add_custom_command(OUTPUT "${UMBRA_MAN_PAGE}"
  COMMAND gzip -9nc "${UMBRA_MAN_PAGE_TEXT}" > "${UMBRA_MAN_PAGE}"
  DEPENDS "${UMBRA_MAN_PAGE_TEXT}" VERBATIM)
add_custom_target(umbra_man_page ALL DEPENDS "${UMBRA_MAN_PAGE}")
install(FILES "${UMBRA_MAN_PAGE}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

# platform/private/ holds what only the host calls, CanvasCore.h what only
# the canvas's own files share; a module author gets none of it.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/platform/" "${PROJECT_SOURCE_DIR}/framework/"
        DESTINATION "${UMBRA_INSTALL_INCLUDE_DIR}" COMPONENT dev FILES_MATCHING PATTERN "*.h" PATTERN "private" EXCLUDE
        PATTERN "CanvasCore.h" EXCLUDE)
install(TARGETS umbra_framework ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT dev)

set(UMBRA_PLATFORM_FILE
    "${CMAKE_SHARED_LIBRARY_PREFIX}umbra_platform${CMAKE_SHARED_LIBRARY_SUFFIX}.${UMBRA_PLUGIN_INTERFACE_VERSION}")
set(UMBRA_FRAMEWORK_FILE "${CMAKE_STATIC_LIBRARY_PREFIX}umbra_framework${CMAKE_STATIC_LIBRARY_SUFFIX}")
set(UMBRA_SANITIZE_FLAGS "")
if(UMBRA_SANITIZE)
  set(UMBRA_SANITIZE_FLAGS "-fsanitize=address,undefined")
endif()
configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/UmbraConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/UmbraConfig.cmake"
  INSTALL_DESTINATION "${UMBRA_INSTALL_CMAKE_DIR}"
  PATH_VARS UMBRA_INSTALL_INCLUDE_DIR CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_BINDIR)
# The package's version is the plug-in interface's: find_package(Umbra 3)
# asks for a kit whose plug-ins this Umbra loads, whatever its release.
write_basic_package_version_file("${PROJECT_BINARY_DIR}/UmbraConfigVersion.cmake"
  VERSION "${UMBRA_PLUGIN_INTERFACE_VERSION}" COMPATIBILITY SameMajorVersion)
install(FILES
  "${PROJECT_BINARY_DIR}/UmbraConfig.cmake"
  "${PROJECT_BINARY_DIR}/UmbraConfigVersion.cmake"
  "${PROJECT_SOURCE_DIR}/cmake/UmbraModule.cmake"
  "${PROJECT_SOURCE_DIR}/cmake/plugin.map"
  "${PROJECT_SOURCE_DIR}/framework/Umbra.settings"
  DESTINATION "${UMBRA_INSTALL_CMAKE_DIR}" COMPONENT dev)

# `umbra saver` for the session: a systemd user unit and an XDG autostart
# entry, hidden, for desktops that start programs that way. Neither starts
# anything until a user runs `umbra saver --enable`. Both name the
# installed program by its full path.
set(UMBRA_SAVER_PROGRAM "${CMAKE_INSTALL_FULL_BINDIR}/umbra")
configure_file("${PROJECT_SOURCE_DIR}/data/umbra-saver.service.in" "${PROJECT_BINARY_DIR}/umbra-saver.service" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/data/umbra-saver.desktop.in" "${PROJECT_BINARY_DIR}/umbra-saver.desktop" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/umbra-saver.service" DESTINATION "lib/systemd/user")
# Desktops read autostart entries from /etc/xdg (XDG_CONFIG_DIRS), for
# programs in /usr and /usr/local alike; an installation elsewhere keeps the
# entry below its own prefix.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr" OR CMAKE_INSTALL_PREFIX STREQUAL "/usr/local")
  set(UMBRA_AUTOSTART_DIR "/etc/xdg/autostart")
else()
  set(UMBRA_AUTOSTART_DIR "${CMAKE_INSTALL_SYSCONFDIR}/xdg/autostart")
endif()
install(FILES "${PROJECT_BINARY_DIR}/umbra-saver.desktop" DESTINATION "${UMBRA_AUTOSTART_DIR}")
