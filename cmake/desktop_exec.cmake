# SPDX-License-Identifier: GPL-3.0-or-later
# A program's path as the first word of a desktop entry's Exec line: as it
# is when no character of it is reserved there, so that every launcher reads
# it alike (xdg-open's generic mode takes quotes as part of the name); else
# quoted, with '"', '`', '$' and '\' escaped inside the quotes and every '\'
# doubled again for the entry's string escapes.
function(mv_desktop_exec path out)
  if(NOT path MATCHES "[] \t\n\"'\\\\><~|&;$*?#()`[]")
    set(${out} "${path}" PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "\\" "\\\\" q "${path}")
  string(REPLACE "\"" "\\\"" q "${q}")
  string(REPLACE "`" "\\`" q "${q}")
  string(REPLACE "$" "\\$" q "${q}")
  string(REPLACE "\\" "\\\\" q "${q}")
  set(${out} "\"${q}\"" PARENT_SCOPE)
endfunction()
