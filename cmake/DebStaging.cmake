# Run by CPack on the staged files before it builds a package. In a Debian package the
# programs move from usr/bin to usr/games, and lose the compiler's .comment and .note sections,
# which the stripped programs still carry and Debian's own stripping removes.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
file(GLOB programs ${root}/bin/*)
file(MAKE_DIRECTORY ${root}/games)
foreach(program IN LISTS programs)
  get_filename_component(name ${program} NAME)
  file(RENAME ${program} ${root}/games/${name})
  execute_process(
    COMMAND ${CPACK_PLUMWICK_OBJCOPY} --remove-section=.comment --remove-section=.note
            ${root}/games/${name}
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(REMOVE_RECURSE ${root}/bin)
