# The gallery's WebAssembly program (web/), built with emscripten where it
# is installed.
#
# UMBRA_WEB: AUTO (the default) builds the program when emcmake is found and
# the build is not a sanitizer build (the program does not depend on how the
# host is checked); ON insists; OFF leaves it out, and galleries then show
# recorded animations.
set(UMBRA_WEB AUTO CACHE STRING "Build the gallery's WebAssembly program: AUTO, ON or OFF")
set_property(CACHE UMBRA_WEB PROPERTY STRINGS AUTO ON OFF)

find_program(UMBRA_EMCMAKE emcmake)
set(UMBRA_WEB_ENABLED OFF)
if(UMBRA_WEB STREQUAL "ON")
  if(NOT UMBRA_EMCMAKE)
    message(FATAL_ERROR "UMBRA_WEB=ON, but emcmake was not found: install emscripten (the Debian package emscripten)")
  endif()
  set(UMBRA_WEB_ENABLED ON)
elseif(UMBRA_WEB STREQUAL "AUTO" AND UMBRA_EMCMAKE AND NOT UMBRA_SANITIZE)
  set(UMBRA_WEB_ENABLED ON)
endif()

if(UMBRA_WEB_ENABLED)
  include(ExternalProject)
  pkg_check_modules(UMBRA_WEB_FREETYPE QUIET freetype2)
  set(freetype_headers "/usr/include/freetype2")
  foreach(dir IN LISTS UMBRA_WEB_FREETYPE_INCLUDE_DIRS)
    if(EXISTS "${dir}/ft2build.h")
      set(freetype_headers "${dir}")
    endif()
  endforeach()
  # Debian's emscripten reads its JavaScript tools (acorn) from Debian's
  # node module folder, which a node from elsewhere does not search.
  set(web_env "${CMAKE_COMMAND}" -E env "NODE_PATH=/usr/share/nodejs:$ENV{NODE_PATH}")
  ExternalProject_Add(umbra_web
    SOURCE_DIR "${PROJECT_SOURCE_DIR}/web"
    BINARY_DIR "${CMAKE_BINARY_DIR}/web-build"
    CONFIGURE_COMMAND ${web_env} "${UMBRA_EMCMAKE}" "${CMAKE_COMMAND}" -S <SOURCE_DIR> -B <BINARY_DIR>
                      -G "${CMAKE_GENERATOR}" "-DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}"
                      "-DUMBRA_WEB_OUTPUT_DIR=${UMBRA_BUILD_WEB_DIR}"
                      "-DUMBRA_FREETYPE_INCLUDE_DIR=${freetype_headers}"
    BUILD_COMMAND ${web_env} "${CMAKE_COMMAND}" --build <BINARY_DIR>
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS "${UMBRA_BUILD_WEB_DIR}/umbra-web.js" "${UMBRA_BUILD_WEB_DIR}/umbra-web.modules")
  install(FILES "${UMBRA_BUILD_WEB_DIR}/umbra-web.js" "${UMBRA_BUILD_WEB_DIR}/umbra-web.modules"
          DESTINATION "${UMBRA_INSTALL_WEB_RELDIR}")
  message(STATUS "Gallery: building the WebAssembly program with ${UMBRA_EMCMAKE}")
else()
  message(STATUS "Gallery: no WebAssembly program (UMBRA_WEB=${UMBRA_WEB}); galleries show recorded animations")
endif()
