# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build (cross-compiled with cmake/mingw-w64.cmake): the POSIX
# subset the portable sources use, UTF-8 as the programs' code page, and
# every library linked statically, so that the programs need no DLL of ours.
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
  target_sources(fadeview PRIVATE ${CMAKE_SOURCE_DIR}/fadeview/player.cpp
    ${CMAKE_SOURCE_DIR}/platform/frontends/win32/linked_player.cpp)
  target_link_libraries(fadeview PRIVATE mv_window_parts)
endfunction()
cmake_language(DEFER CALL mv_windows_link_window)
