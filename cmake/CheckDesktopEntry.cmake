# A test: writes the desktop entry as installing under CMAKE_INSTALL_PREFIX
# writes it, then has the desktop's own validator read it. Any error it
# reports fails the test; its hints do not.
#
# In: ORVANE_DESKTOP_TEMPLATE, ORVANE_DESKTOP_OUTPUT, CMAKE_INSTALL_PREFIX,
# ORVANE_DESKTOP_FILE_VALIDATE.

include(${CMAKE_CURRENT_LIST_DIR}/ConfigureDesktopFile.cmake)
execute_process(
  COMMAND "${ORVANE_DESKTOP_FILE_VALIDATE}" "${ORVANE_DESKTOP_OUTPUT}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE report
  ERROR_VARIABLE report)
if(NOT status EQUAL 0 OR report MATCHES "error:")
  message(FATAL_ERROR "desktop-file-validate refuses ${ORVANE_DESKTOP_OUTPUT}:\n${report}")
endif()
message(STATUS "desktop-file-validate accepts ${ORVANE_DESKTOP_OUTPUT}\n${report}")
