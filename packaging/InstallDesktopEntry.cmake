# SPDX-License-Identifier: EUPL-1.2
# Runs at install time: writes wortava.desktop for the folder being installed to.
get_filename_component(dir "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
if(dir MATCHES "[\n\r\t]")
  message(FATAL_ERROR "The install folder may not contain line breaks or tabs: ${dir}")
endif()

# A string value escapes the backslash; a leading blank would be dropped.
function(desktop_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REGEX REPLACE "^ " "\\\\s" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Exec takes a quoted argument, in which " ` $ \ need a backslash; the string escaping above is
# applied on top, and % is doubled for the field codes.
set(exec "${dir}/wortava")
string(REPLACE "\\" "\\\\" exec "${exec}")
foreach(c "\"" "`" "$")
  string(REPLACE "${c}" "\\${c}" exec "${exec}")
endforeach()
string(REPLACE "%" "%%" exec "${exec}")
desktop_string(exec "\"${exec}\"")
set(WORTAVA_EXEC "${exec}")
desktop_string(WORTAVA_PATH "${dir}")
desktop_string(WORTAVA_ICON "${dir}/wortava.png")

set(target "$ENV{DESTDIR}${dir}/wortava.desktop")
message(STATUS "Installing: ${target}")
configure_file("${WORTAVA_DESKTOP_IN}" "${target}" @ONLY)
