# Run by CPack once the package's files are staged and stripped: removes the
# compiler's notes from the programs, as Debian's own tools do.
foreach(program IN LISTS CPACK_ZORV_PROGRAMS)
  execute_process(
    COMMAND strip --remove-section=.comment --remove-section=.note
            ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${CPACK_PACKAGING_INSTALL_PREFIX}/${program}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot strip ${program}")
  endif()
endforeach()
