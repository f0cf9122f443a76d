# The layers of the `umbra` program are static libraries, one a folder of
# host/. Included by host/ and by web/, whose program links some of the same
# layers, so that both build them from the folders' own CMakeLists.txt.
get_filename_component(UMBRA_HOST_DIR "${CMAKE_CURRENT_LIST_DIR}/../host" ABSOLUTE)

# A layer's library: every .cpp of its folder (not its subfolders), with
# headers included by folder ("settings/SettingsStore.h") from host/.
function(umbra_host_library name dir)
  file(GLOB sources CONFIGURE_DEPENDS "${UMBRA_HOST_DIR}/${dir}/*.cpp")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${UMBRA_HOST_DIR}")
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()
