# Run at install time: writes the desktop file with the installed
# application's path in its Exec lines, so that they name the prefix it is
# installed under (`cmake --install build --prefix DIR` included).
#
# In: ORVANE_DESKTOP_TEMPLATE (the file with @ORVANE_APPLICATION@ where the
# program goes), ORVANE_DESKTOP_OUTPUT, CMAKE_INSTALL_PREFIX.

set(program "${CMAKE_INSTALL_PREFIX}/lib/orvane-ruzezuv/OrvaneRuzezuv")
set(exec "${program}")
# The desktop entry's rules for Exec: an argument with a reserved character
# is written in double quotes, with " ` $ and \ escaped by a backslash
# inside them; the value then doubles every backslash, and a literal % is %%.
if(program MATCHES "[] \t\n\"'\\\\><~|&;$*?#()`[]")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
  string(REPLACE "\\" "\\\\" exec "${exec}")
endif()
string(REPLACE "%" "%%" exec "${exec}")

file(READ "${ORVANE_DESKTOP_TEMPLATE}" content)
string(REPLACE "@ORVANE_APPLICATION@" "${exec}" content "${content}")
file(WRITE "${ORVANE_DESKTOP_OUTPUT}" "${content}")
