# Run by CTest: the manual builder, run twice with the same
# SOURCE_DATE_EPOCH and different time zones, writes identical PDFs whose
# creation date is that time.
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
set(epoch 1797897600)  # 2026-12-22 00:00:00 UTC
foreach(run first second)
  if(run STREQUAL second)
    set(zone "America/New_York")
  else()
    set(zone "Europe/Berlin")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen SOURCE_DATE_EPOCH=${epoch}
            TZ=${zone} ${BUILDER} ${SOURCE} ${SCRATCH}/${run}.pdf
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the manual builder failed (${status})")
  endif()
endforeach()
file(SHA256 "${SCRATCH}/first.pdf" first)
file(SHA256 "${SCRATCH}/second.pdf" second)
if(NOT first STREQUAL second)
  message(FATAL_ERROR "two builds of the manual differ")
endif()
file(STRINGS "${SCRATCH}/first.pdf" dates REGEX "/CreationDate")
if(NOT dates MATCHES "/CreationDate \\(D:20261222000000Z\\)")
  message(FATAL_ERROR "the manual is not dated by SOURCE_DATE_EPOCH: ${dates}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
