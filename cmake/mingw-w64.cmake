# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-compiling for x86_64 Windows with Debian's MinGW-w64 (the -posix
# compilers: the win32 thread model has no std::thread). MV_DEPS_PREFIX
# names the folder the static dependencies were installed into; programs
# built here run under Wine for the tests.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MV_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MV_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MV_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${MV_MINGW}-windres)
set(CMAKE_AR ${MV_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${MV_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MV_DEPS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${MV_MINGW})
if(MV_DEPS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${MV_DEPS_PREFIX})
  set(ENV{PKG_CONFIG_LIBDIR} "${MV_DEPS_PREFIX}/lib/pkgconfig:/usr/${MV_MINGW}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives first, so that no program needs a DLL of ours.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a .lib)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
