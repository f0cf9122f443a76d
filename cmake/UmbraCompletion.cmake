# Shell completion for bash, zsh and fish, installed where each shell looks
# for the completions of packages.
set(UMBRA_COMPLETION_DIR "${PROJECT_SOURCE_DIR}/data/completion")
install(FILES "${UMBRA_COMPLETION_DIR}/umbra.bash" RENAME umbra
        DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions")
# Debian's zsh reads the vendor folder under /usr, site-functions elsewhere.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(umbra_zsh_dir "${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions")
else()
  set(umbra_zsh_dir "${CMAKE_INSTALL_DATADIR}/zsh/site-functions")
endif()
install(FILES "${UMBRA_COMPLETION_DIR}/_umbra" DESTINATION "${umbra_zsh_dir}")
install(FILES "${UMBRA_COMPLETION_DIR}/umbra.fish" DESTINATION "${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d")
