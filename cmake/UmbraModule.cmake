# umbra_add_module(Name source...)
#
# Builds the module's code once as a static library Name_code (tests link it
# to reach the module's class) and the plug-in Name.so from it, which exports
# instantiate_screen_saver and nothing else.
set(UMBRA_EXPORTS_MAP "${CMAKE_CURRENT_LIST_DIR}/plugin.map")
# The framework a plug-in links: this tree's own, or the installed kit's
# (UmbraConfig.cmake sets it to Umbra::framework).
if(NOT UMBRA_FRAMEWORK_TARGET)
  set(UMBRA_FRAMEWORK_TARGET umbra_framework)
endif()
# The module folder below the install prefix (UmbraConfig.cmake sets the
# installed Umbra's own).
if(NOT UMBRA_MODULE_INSTALL_DIR)
  set(UMBRA_MODULE_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/umbra/modules")
endif()
# The description of the settings every module inherits: beside this file in
# the installed kit, in framework/ in this tree.
if(EXISTS "${CMAKE_CURRENT_LIST_DIR}/Umbra.settings")
  set(UMBRA_FRAMEWORK_SETTINGS "${CMAKE_CURRENT_LIST_DIR}/Umbra.settings")
else()
  set(UMBRA_FRAMEWORK_SETTINGS "${CMAKE_CURRENT_LIST_DIR}/../framework/Umbra.settings")
endif()

function(umbra_add_module name)
  add_library(${name}_code STATIC ${ARGN})
  set_target_properties(${name}_code PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name}_code PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name}_code PUBLIC ${UMBRA_FRAMEWORK_TARGET})

  # A plug-in has no sources of its own, but CMake wants at least one.
  set(empty_source "${CMAKE_BINARY_DIR}/umbra_module_empty.cpp")
  if(NOT EXISTS "${empty_source}")
    file(WRITE "${empty_source}" "// A plug-in's code comes whole from its _code library.\n")
  endif()
  add_library(${name} MODULE "${empty_source}")
  target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}_code>")
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY "${UMBRA_BUILD_MODULE_DIR}"
    CXX_VISIBILITY_PRESET hidden
    LINK_DEPENDS "${UMBRA_EXPORTS_MAP}"
    # No search path: the host that loads a plug-in has libumbra_platform
    # loaded already. A build path CMake rewrites at installation would be
    # padded with an empty entry, which means the current folder.
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "")
  target_link_options(${name} PRIVATE "-Wl,--version-script=${UMBRA_EXPORTS_MAP}" "-Wl,--no-undefined")
  install(TARGETS ${name} LIBRARY DESTINATION "${UMBRA_MODULE_INSTALL_DIR}")

  # The description of the module's settings, Name.settings in its folder,
  # goes beside the plug-in with the framework's keys appended, so that one
  # file names every key the module saves.
  set(description "${CMAKE_CURRENT_SOURCE_DIR}/${name}.settings")
  if(EXISTS "${description}")
    file(READ "${description}" own_keys)
    file(READ "${UMBRA_FRAMEWORK_SETTINGS}" framework_keys)
    file(GENERATE OUTPUT "${UMBRA_BUILD_MODULE_DIR}/${name}.settings" CONTENT "${own_keys}\n${framework_keys}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${description}" "${UMBRA_FRAMEWORK_SETTINGS}")
    install(FILES "${UMBRA_BUILD_MODULE_DIR}/${name}.settings" DESTINATION "${UMBRA_MODULE_INSTALL_DIR}")
  endif()
  set_property(GLOBAL APPEND PROPERTY UMBRA_MODULES ${name})
endfunction()
