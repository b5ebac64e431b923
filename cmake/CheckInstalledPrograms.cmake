# A test: installs the build into a staging directory (DESTDIR, prefix /usr)
# as a package build does, then checks that each installed program carries
# no debug sections.
#
# In: ORVANE_BUILD_DIR, ORVANE_STAGE, ORVANE_PROGRAMS (a list),
# ORVANE_INSTALL_DIR (under the prefix), ORVANE_READELF.

file(REMOVE_RECURSE "${ORVANE_STAGE}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${ORVANE_STAGE}"
          "${CMAKE_COMMAND}" --install "${ORVANE_BUILD_DIR}" --prefix /usr
  RESULT_VARIABLE status
  OUTPUT_QUIET
  ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the staged install failed:\n${errors}")
endif()

set(faults "")
foreach(program IN LISTS ORVANE_PROGRAMS)
  set(file "${ORVANE_STAGE}/usr/${ORVANE_INSTALL_DIR}/${program}")
  if(NOT EXISTS "${file}")
    string(APPEND faults "${program} is not installed at ${file}\n")
    continue()
  endif()
  execute_process(
    COMMAND "${ORVANE_READELF}" --section-headers --wide "${file}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE sections
    ERROR_VARIABLE errors)
  file(SIZE "${file}" size)
  if(NOT status EQUAL 0)
    string(APPEND faults "readelf cannot read ${file}: ${errors}\n")
  elseif(sections MATCHES "\\.debug_[a-z_]+")
    string(APPEND faults "${program} is installed with debug sections (${CMAKE_MATCH_0} …), ${size} bytes\n")
  else()
    message(STATUS "${program}: ${size} bytes, no debug sections")
  endif()
endforeach()
file(REMOVE_RECURSE "${ORVANE_STAGE}")
if(faults)
  message(FATAL_ERROR "${faults}")
endif()
