# Run by CPack once the package's files are staged: gives every file and
# directory the build's one time, so the archive does not record when they
# were made.
if(NOT CPACK_ZORV_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "CPACK_ZORV_SOURCE_DATE_EPOCH is not set")
endif()
execute_process(
  COMMAND find ${CPACK_TEMPORARY_INSTALL_DIRECTORY} -exec
          touch -h -d @${CPACK_ZORV_SOURCE_DATE_EPOCH} {} +
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot set the file times below ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
