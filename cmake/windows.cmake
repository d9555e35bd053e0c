# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build (cross-compiled with cmake/mingw-w64.cmake): the POSIX
# subset the portable sources use, UTF-8 as the programs' code page, every
# library linked statically, so that the programs need no DLL of ours, the
# hardening MinGW-w64 has, and each program's icon and version information.
set(MV_COMPAT ${CMAKE_SOURCE_DIR}/platform/compat/win32)
include_directories(BEFORE SYSTEM ${MV_COMPAT})
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${MV_COMPAT}/posix_compat.h>")
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 SDL_MAIN_HANDLED)
set(MV_HOST_SOURCES ${MV_COMPAT}/posix_compat.cpp ${MV_COMPAT}/console_streams.cpp platform/win32/wide.cpp)

# Console programs (SDL's flags ask for a GUI one), with the manifest that makes UTF-8 the code page of
# the narrow calls, so names reach the disk as UTF-16 without loss.
set(MV_MANIFEST_OBJ ${CMAKE_BINARY_DIR}/utf8_manifest.o)
execute_process(COMMAND ${CMAKE_RC_COMPILER} -I ${MV_COMPAT} ${MV_COMPAT}/utf8_manifest.rc -O coff -o ${MV_MANIFEST_OBJ}
  RESULT_VARIABLE mv_rc_result)
if(NOT mv_rc_result EQUAL 0)
  message(FATAL_ERROR "windres could not compile the manifest")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MV_COMPAT}/utf8.manifest ${MV_COMPAT}/utf8_manifest.rc)
add_link_options(-static -static-libgcc -static-libstdc++ -mconsole ${MV_MANIFEST_OBJ})

# Hardening as on Linux where MinGW-w64 has it: the stack protector and the
# fortified string and stdio functions, both from libssp, which
# -fstack-protector-strong at the link brings in statically (always: the
# libraries of windows/deps.sh are built with them). ASLR with high-entropy
# addresses and DEP are the linker's defaults; they are named so that they stay.
# _FORTIFY_VA_ARG=0 leaves out the runtime's checked variadic wrappers: the one
# of open() would inline the runtime's _open in place of posix_compat's open
# (whose handles share deletion); the string and buffer checks stay.
if(MORVENTA_HARDENING AND NOT MORVENTA_SANITIZE AND NOT MORVENTA_FUZZ)
  add_compile_options(-fstack-protector-strong "$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2;-D_FORTIFY_VA_ARG=0>"
    -Wformat -Werror=format-security)
  set(MV_HARDENED ON)
endif()
add_link_options(-fstack-protector-strong -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat)
# No link time in the headers: the same sources give the same programs.
add_link_options(-Wl,--no-insert-timestamp)

# FreeType and libpng were built with zlib; CMake's finders do not say so.
set(ZLIB_LIBRARY_RELEASE /usr/x86_64-w64-mingw32/lib/libz.a CACHE FILEPATH "zlib, static" FORCE)
set(ZLIB_LIBRARY /usr/x86_64-w64-mingw32/lib/libz.a CACHE FILEPATH "zlib, static" FORCE)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(Freetype REQUIRED)
set_property(TARGET Freetype::Freetype APPEND PROPERTY INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)

# The windows are linked into the programs that open one (the frontend into
# morventa and zq.exe, the player into fadeview): a DLL could not take the
# machine's functions from whichever program loaded it.
function(mv_windows_link_window)
  foreach(program morventa zq)
    target_sources(${program} PRIVATE ${CMAKE_SOURCE_DIR}/platform/frontends/window/window_module.cpp
      ${CMAKE_SOURCE_DIR}/platform/frontends/win32/linked_window.cpp)
    target_link_libraries(${program} PRIVATE mv_window)
  endforeach()
  target_sources(fadeview PRIVATE ${CMAKE_SOURCE_DIR}/fadeview/player.cpp ${CMAKE_SOURCE_DIR}/fadeview/win32/watch.cpp
    ${CMAKE_SOURCE_DIR}/platform/frontends/win32/linked_player.cpp)
  target_link_libraries(fadeview PRIVATE mv_window_parts)
  # The manifest comes in through a link option, which names no dependency:
  # a changed manifest relinks every program.
  foreach(program morventa morventa_open zq zqconv fadeview)
    set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${MV_MANIFEST_OBJ})
  endforeach()
endfunction()
cmake_language(DEFER CALL mv_windows_link_window)

# Each program's icon and version information: windows/resources/program.rc.in
# configured for it and compiled by windres into an object it links (beside
# the manifest's). The icons are drawn by make_icons, run under the emulator;
# morventa-open.exe also carries the picture type's, as icon 2, for the .zq
# files it opens.
function(mv_windows_resources)
  set(dir ${CMAKE_BINARY_DIR}/resources)
  set(ico ${dir}/morventa.ico)
  set(type_ico ${dir}/morventa-zq.ico)
  add_custom_command(OUTPUT ${ico} ${type_ico} COMMAND make_icons --ico ${ico} --type-ico ${type_ico}
    DEPENDS make_icons VERBATIM)
  string(REGEX MATCH "^([0-9]+)\\.([0-9]+)" mv_version "${PROJECT_VERSION}")
  math(EXPR minor "${CMAKE_MATCH_2}")
  set(MV_RC_VERSION_COMMAS "${CMAKE_MATCH_1},${minor},0,0")
  set(MV_RC_ICON ${ico})
  set(programs
    "morventa|morventa.exe|morventa palette editor"
    "morventa_open|morventa-open.exe|morventa"
    "zq|zq.exe|morventa picture displayer"
    "zqconv|zqconv.exe|morventa picture and palette converter"
    "fadeview|fadeview.exe|fadeview, the fades of a morventa script")
  foreach(entry ${programs})
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 target)
    list(GET entry 1 MV_RC_FILE)
    list(GET entry 2 MV_RC_DESCRIPTION)
    string(REGEX REPLACE "\\.exe$" "" MV_RC_INTERNAL ${MV_RC_FILE})
    set(MV_RC_MORE_ICONS "")
    if(target STREQUAL morventa_open)
      set(MV_RC_MORE_ICONS "2 ICON \"${type_ico}\"")
    endif()
    configure_file(${CMAKE_SOURCE_DIR}/windows/resources/program.rc.in ${dir}/${target}.rc @ONLY)
    set(obj ${dir}/${target}_rc.o)
    add_custom_command(OUTPUT ${obj}
      COMMAND ${CMAKE_RC_COMPILER} ${dir}/${target}.rc -O coff -o ${obj}
      DEPENDS ${dir}/${target}.rc ${ico} ${type_ico} VERBATIM)
    set_source_files_properties(${obj} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
    target_sources(${target} PRIVATE ${obj})
  endforeach()
endfunction()
cmake_language(DEFER CALL mv_windows_resources)
