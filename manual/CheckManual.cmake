# Run by CTest: the staged manual exists and is a complete PDF document.
if(NOT EXISTS "${PDF}")
  message(FATAL_ERROR "${PDF} is missing")
endif()
file(READ "${PDF}" head LIMIT 5 HEX)
if(NOT head STREQUAL "255044462d")  # "%PDF-"
  message(FATAL_ERROR "${PDF} is not a PDF document")
endif()
file(STRINGS "${PDF}" ends REGEX "%%EOF")
if(NOT ends)
  message(FATAL_ERROR "${PDF} is cut short (no end marker)")
endif()
