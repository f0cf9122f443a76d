# Run as a CMake script by CTest; see CMakeLists.txt beside it.
#
# The installation is staged with DESTDIR under a prefix that does not exist
# on the machine, so that anything found through an absolute path of the
# prefix (an RPATH, a module folder) would be missing: the staged umbra has
# to find its library and its plug-ins relative to itself.
cmake_minimum_required(VERSION 3.20)

set(prefix "/opt/umbra-kit-test")
set(stage "${WORK_DIR}/stage")
set(root "${stage}${prefix}")
set(umbra "${root}/${BINDIR}/umbra")
set(modules_dir "${root}/${LIBDIR}/umbra/modules")
set(platform_file "${LIBDIR}/umbra/libumbra_platform.so.${INTERFACE}")
set(modules Chaosgame Fireworks Fringe Inkblot Melt Panels Peaks Tendril Turnworm Wavetrail)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

# Runs a command with no UMBRA_MODULE_PATH; fails the test unless it exits 0.
# The standard output lands in the variable named by OUT.
function(run what)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUT" "COMMAND")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=UMBRA_MODULE_PATH ${arg_COMMAND}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
  endif()
  if(arg_OUT)
    set(${arg_OUT} "${out}" PARENT_SCOPE)
  endif()
endfunction()

function(expect_line text line what)
  string(FIND "\n${text}" "\n${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${what}: no line \"${line}\" in:\n${text}")
  endif()
endfunction()

# 1. The staged installation.
run("cmake --install"
  COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${stage}"
          "${CMAKE_COMMAND}" --install "${UMBRA_BUILD_DIR}" --prefix "${prefix}")
foreach(file
    "${BINDIR}/umbra"
    "${platform_file}"
    "${LIBDIR}/libumbra_framework.a"
    "${MANDIR}/man1/umbra.1.gz"
    "${INCLUDEDIR}/umbra/Umbra.h"
    "${INCLUDEDIR}/umbra/ScreenSaver.h"
    "${INCLUDEDIR}/umbra/View.h"
    "${INCLUDEDIR}/umbra/colors.h"
    "${INCLUDEDIR}/umbra/erase.h"
    "${LIBDIR}/cmake/Umbra/UmbraConfig.cmake"
    "${LIBDIR}/cmake/Umbra/UmbraConfigVersion.cmake"
    "${LIBDIR}/cmake/Umbra/UmbraModule.cmake"
    "${LIBDIR}/cmake/Umbra/plugin.map")
  if(NOT EXISTS "${root}/${file}")
    message(FATAL_ERROR "the installation has no ${file}")
  endif()
endforeach()
# The platform library is known by its interface's number alone.
if(EXISTS "${root}/${LIBDIR}/umbra/libumbra_platform.so")
  message(FATAL_ERROR "the installation has a libumbra_platform.so without the interface's number")
endif()

# 2. The staged umbra runs with its own library and finds its own plug-ins,
# with no environment variable.
run("ldd umbra" COMMAND ldd "${umbra}" OUT linked)
string(REGEX MATCH "libumbra_platform[^\n]*=>[ \t\n]*([^ \t\n]*)" found "${linked}")
set(loaded "${CMAKE_MATCH_1}")
if(loaded)
  file(REAL_PATH "${loaded}" loaded)
endif()
file(REAL_PATH "${root}/${platform_file}" expected)
if(NOT loaded STREQUAL expected)
  message(FATAL_ERROR "the staged umbra loads the platform library from '${loaded}', not ${expected}")
endif()
# No installed file searches the current folder (an empty entry) or the
# build tree.
foreach(file "${umbra}" "${root}/${platform_file}" "${modules_dir}/Melt.so")
  run("readelf -d ${file}" COMMAND readelf -d "${file}" OUT dynamic)
  string(REGEX MATCHALL "\\((RUNPATH|RPATH)\\)[^\n]*\\[[^]\n]*\\]" paths "${dynamic}")
  foreach(path IN LISTS paths)
    string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" path "${path}")
    if(path MATCHES "^:|::|:$|^$" OR path MATCHES "${UMBRA_BUILD_DIR}")
      message(FATAL_ERROR "${file} searches \"${path}\"")
    endif()
  endforeach()
endforeach()
run("umbra list" COMMAND "${umbra}" list OUT listed)
foreach(module IN LISTS modules)
  string(FIND "${listed}" "${modules_dir}/${module}.so" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "umbra list does not show ${module} from ${modules_dir}:\n${listed}")
  endif()
endforeach()
run("umbra trace Fringe" COMMAND "${umbra}" trace Fringe --size 32x24 --frames 1 --seed 1 OUT traced)
expect_line("${traced}" "construct Fringe" "staged trace of Fringe")

# 3. A module written outside the tree, built against the staged kit. To
# the Umbra's own prefix (as a distribution's package of a module is), it
# installs into that Umbra's module folder.
set(template_build "${WORK_DIR}/template-build")
run("configuring the template"
  COMMAND "${CMAKE_COMMAND}" -S "${UMBRA_SOURCE_DIR}/examples/Template" -B "${template_build}"
          -G "${GENERATOR}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}"
          "-DCMAKE_PREFIX_PATH=${root}" "-DCMAKE_INSTALL_PREFIX=${root}"
          "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Wpedantic -Werror")
# With no prefix and no build type of its own, a module is a Release build
# that installs below /usr/local, into the folder every umbra searches there.
set(template_default "${WORK_DIR}/template-default")
run("configuring the template with no prefix"
  COMMAND "${CMAKE_COMMAND}" -S "${UMBRA_SOURCE_DIR}/examples/Template" -B "${template_default}"
          -G "${GENERATOR}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DCMAKE_PREFIX_PATH=${root}")
file(STRINGS "${template_default}/CMakeCache.txt" cached REGEX "^CMAKE_(INSTALL_PREFIX|BUILD_TYPE):")
if(NOT cached STREQUAL "CMAKE_BUILD_TYPE:STRING=Release;CMAKE_INSTALL_PREFIX:PATH=/usr/local")
  message(FATAL_ERROR "the template's defaults are not a Release build for /usr/local: ${cached}")
endif()
run("building the template with no prefix" COMMAND "${CMAKE_COMMAND}" --build "${template_default}")
run("installing the template with no prefix"
  COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${WORK_DIR}/destdir" "${CMAKE_COMMAND}" --install "${template_default}")
if(NOT EXISTS "${WORK_DIR}/destdir/usr/local/lib/umbra/modules/Template.so")
  message(FATAL_ERROR "with no prefix the template does not install to /usr/local/lib/umbra/modules")
endif()
# The package is found by its plug-in interface's version, not another.
math(EXPR other_interface "${INTERFACE} + 1")
set(other_source "${WORK_DIR}/other-interface")
file(WRITE "${other_source}/CMakeLists.txt"
  "cmake_minimum_required(VERSION 3.20)\nproject(Other LANGUAGES CXX)\nfind_package(Umbra ${other_interface} REQUIRED)\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${other_source}" -B "${other_source}/build" -G "${GENERATOR}"
                        "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DCMAKE_PREFIX_PATH=${root}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0 OR NOT err MATCHES "version: ${INTERFACE}")
  message(FATAL_ERROR "a project asking for plug-in interface ${other_interface} found this kit (${status}):\n${err}")
endif()
run("building the template" COMMAND "${CMAKE_COMMAND}" --build "${template_build}")
set(plugin "${template_build}/modules/Template.so")
if(NOT EXISTS "${plugin}")
  message(FATAL_ERROR "the template's build made no ${plugin}")
endif()
# The plug-in exports its factory and nothing else.
run("nm" COMMAND nm -D --defined-only "${plugin}" OUT symbols)
string(REGEX REPLACE "[0-9a-f]+ [A-Za-z] " "" symbols "${symbols}")
string(STRIP "${symbols}" symbols)
if(NOT symbols STREQUAL "instantiate_screen_saver")
  message(FATAL_ERROR "Template.so exports more than its factory:\n${symbols}")
endif()

# 4. The staged umbra runs it, by path and, once installed, by name.
set(trace_args trace "${plugin}" --frames 2 --seed 1 --size 64x48 --save)
run("umbra trace Template.so" COMMAND "${umbra}" ${trace_args} OUT by_path)
foreach(line
    "construct Template" "tick 100000" "seed 1" "start 64 48 0" "draw 0" "draw 1" "stop"
    "field eraseMode int32 -1" "field eraseSpeed int32 400" "field delay int32 100000"
    "field count int32 12" "field clearEvery int32 150" "field ncolors int32 32"
    "field colormapKind int32 -1" "field sizeRatio double 0.080000000000000002" "field outline bool true"
    "field outlineColor color 255 255 255 255" "info randomizable bool true")
  expect_line("${by_path}" "${line}" "trace of the template")
endforeach()
string(REGEX MATCHALL "\nfillellipse " ellipses "\n${by_path}")
list(LENGTH ellipses ellipse_count)
if(NOT ellipse_count EQUAL 24)
  message(FATAL_ERROR "two frames of the template should fill 24 discs, not ${ellipse_count}:\n${by_path}")
endif()

# One user's own: below ~/.local, found by that user's umbra.
run("installing the template for one user"
  COMMAND "${CMAKE_COMMAND}" --install "${template_default}" --prefix "${WORK_DIR}/home/.local")
run("umbra list" COMMAND "${CMAKE_COMMAND}" -E env "HOME=${WORK_DIR}/home" "${umbra}" list OUT listed)
string(FIND "${listed}" "${WORK_DIR}/home/.local/lib/umbra/modules/Template.so" at)
if(at EQUAL -1)
  message(FATAL_ERROR "umbra list does not show the template in ~/.local/lib/umbra/modules:\n${listed}")
endif()

run("installing the template" COMMAND "${CMAKE_COMMAND}" --install "${template_build}")
if(NOT EXISTS "${modules_dir}/Template.so")
  message(FATAL_ERROR "installing the template put no Template.so into ${modules_dir}")
endif()
run("umbra list" COMMAND "${umbra}" list OUT listed)
string(FIND "${listed}" "${modules_dir}/Template.so" at)
if(at EQUAL -1)
  message(FATAL_ERROR "umbra list does not show the installed template:\n${listed}")
endif()
set(trace_args trace Template --frames 2 --seed 1 --size 64x48 --save)
run("umbra trace Template" COMMAND "${umbra}" ${trace_args} OUT by_name)
if(NOT by_name STREQUAL by_path)
  message(FATAL_ERROR "the installed template traces differently:\n${by_name}\n---\n${by_path}")
endif()
run("umbra settings Template" COMMAND "${umbra}" settings Template OUT settings)
expect_line("${settings}" "outline bool true" "settings of the template")
run("umbra render Template" COMMAND "${umbra}" render Template --size 64x48 --frames 3 --seed 1
    -o "${WORK_DIR}/template.png")
if(NOT EXISTS "${WORK_DIR}/template.png")
  message(FATAL_ERROR "umbra render Template wrote no picture")
endif()
message(STATUS "kit: staged at ${root}; the template built, installed and traced")
