# Read by cpack before it builds the package: unless the caller set
# SOURCE_DATE_EPOCH, the build's time goes into the archive for every file
# time, so that two builds of one commit give the same bytes.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_ZORV_SOURCE_DATE_EPOCH}")
endif()
