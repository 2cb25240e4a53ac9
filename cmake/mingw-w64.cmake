# mingw-w64.cmake: the toolchain for the Windows build: Debian's MinGW-w64 (POSIX threads), 64-bit, linked statically.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(FLAMECUBE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${FLAMECUBE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FLAMECUBE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${FLAMECUBE_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${FLAMECUBE_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${FLAMECUBE_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")
set(CMAKE_STRIP ${FLAMECUBE_MINGW_TRIPLE}-strip CACHE FILEPATH "")

# Libraries and headers from the MinGW sysroot and the cross-built libraries' prefixes, which
# scripts/windows-libs.sh lists in FLAMECUBE_WINDOWS_LIBS/prefixes (the folder from the environment
# on first use); programs from the build machine.
if(NOT FLAMECUBE_WINDOWS_LIBS AND DEFINED ENV{FLAMECUBE_WINDOWS_LIBS})
  set(FLAMECUBE_WINDOWS_LIBS "$ENV{FLAMECUBE_WINDOWS_LIBS}")
endif()
set(FLAMECUBE_WINDOWS_LIBS "${FLAMECUBE_WINDOWS_LIBS}" CACHE PATH "what scripts/windows-libs.sh wrote: prefixes, versions, licences")
# The compiler checks' projects read this file again: they get the same folder.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES FLAMECUBE_WINDOWS_LIBS)
set(FLAMECUBE_WINDOWS_PREFIXES "")
if(EXISTS "${FLAMECUBE_WINDOWS_LIBS}/prefixes")
  file(STRINGS "${FLAMECUBE_WINDOWS_LIBS}/prefixes" FLAMECUBE_WINDOWS_PREFIXES)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${FLAMECUBE_MINGW_TRIPLE} ${FLAMECUBE_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives only: the program is one file that needs no DLL but Windows' own.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(ZLIB_USE_STATIC_LIBS ON)
set(PKG_CONFIG_ARGN --static)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(pkgconfig_dirs /usr/${FLAMECUBE_MINGW_TRIPLE}/lib/pkgconfig)
foreach(prefix IN LISTS FLAMECUBE_WINDOWS_PREFIXES)
  list(APPEND pkgconfig_dirs ${prefix}/lib/pkgconfig)
endforeach()
string(REPLACE ";" ":" pkgconfig_dirs "${pkgconfig_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${pkgconfig_dirs}")
set(ENV{PKG_CONFIG_PATH} "")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests and tools built for Windows run under Wine (gtest_discover_tests asks it for the test list).
find_program(FLAMECUBE_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(FLAMECUBE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${FLAMECUBE_WINE})
endif()
