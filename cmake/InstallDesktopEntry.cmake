# Runs when the build is installed: writes the desktop entry, whose program, icon and working folder
# are absolute paths into the install prefix, as given to `cmake --install --prefix` (a DESTDIR stages
# the file without entering its text). Set by the caller: YJX_DESKTOP_TEMPLATE (the configured
# packaging/youjixing.desktop.in), YJX_DESKTOP_FILE (the entry's file name), YJX_PROGRAM and YJX_ICON
# (file names in the prefix).

set(prefix "${CMAKE_INSTALL_PREFIX}")
if(prefix STREQUAL "")
  set(prefix "/")  # what `--prefix /` leaves
endif()
# A relative prefix is taken from the folder cmake --install runs in, as the files' destination is.
cmake_path(ABSOLUTE_PATH prefix BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" NORMALIZE)
string(REGEX REPLACE "(.)/$" "\\1" prefix "${prefix}")
if(prefix MATCHES "[\n\r\t]")
  message(FATAL_ERROR "A desktop entry cannot hold a path with a line break or a tab: ${prefix}")
endif()
if(prefix STREQUAL "/")
  set(prefix "")
endif()

# A desktop entry's string values write a backslash as two.
function(yjx_desktop_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Exec ("The Exec key"): an argument with a reserved character is put in double quotes, inside which
# ", `, $ and \ take a backslash; a literal % is written %%. The string escaping above comes on top.
# (GLib 2.74 looks for the program before it reads %%, and so refuses an entry whose folder name has
# a percent sign in it.)
function(yjx_desktop_exec_argument out value)
  string(REPLACE "%" "%%" value "${value}")
  if(value MATCHES "[ \"'\\\\><~|&;$*?#()`]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" value "${value}")
    set(value "\"${value}\"")
  endif()
  yjx_desktop_string(value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

yjx_desktop_exec_argument(YJX_EXEC_VALUE "${prefix}/${YJX_PROGRAM}")
yjx_desktop_string(YJX_TRY_EXEC_VALUE "${prefix}/${YJX_PROGRAM}")
yjx_desktop_string(YJX_ICON_VALUE "${prefix}/${YJX_ICON}")
if(prefix STREQUAL "")
  set(YJX_PATH_VALUE "/")
else()
  yjx_desktop_string(YJX_PATH_VALUE "${prefix}")
endif()

set(entry "$ENV{DESTDIR}${prefix}/${YJX_DESKTOP_FILE}")
message(STATUS "Installing: ${entry}")
file(READ "${YJX_DESKTOP_TEMPLATE}" text)
string(CONFIGURE "${text}" text)
file(WRITE "${entry}" "${text}")
# File managers run a desktop entry from a folder only when it is executable (and may ask first
# whether to trust it).
file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
