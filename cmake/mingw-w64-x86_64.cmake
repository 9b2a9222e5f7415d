# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (posix threads, so
# std::thread and std::timed_mutex work) and runs what it builds under Wine.
# Libraries come only from the prefix that scripts/windows-deps builds, given as
# -DDASHBOARD_WINDOWS_DEPS=DIR or in the environment variable of that name.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

if(NOT DASHBOARD_WINDOWS_DEPS)
  set(DASHBOARD_WINDOWS_DEPS "$ENV{DASHBOARD_WINDOWS_DEPS}")
endif()
if(NOT IS_DIRECTORY "${DASHBOARD_WINDOWS_DEPS}")
  message(FATAL_ERROR "DASHBOARD_WINDOWS_DEPS names no directory (\"${DASHBOARD_WINDOWS_DEPS}\"): "
                      "run scripts/windows-deps, which prints the prefix")
endif()
# try_compile projects read this file again and must see the same prefix.
set(ENV{DASHBOARD_WINDOWS_DEPS} "${DASHBOARD_WINDOWS_DEPS}")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DASHBOARD_WINDOWS_DEPS)

# Headers and libraries from the prefix and MinGW's own tree only: the host's
# /usr/include would shadow MinGW's C library headers.
set(CMAKE_FIND_ROOT_PATH "${DASHBOARD_WINDOWS_DEPS}" /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The prefix's package files know the static link order and the defines that
# static use needs (ICU's in particular); CMake's own find modules do not.
set(CMAKE_FIND_PACKAGE_PREFER_CONFIG ON)

set(ENV{PKG_CONFIG_LIBDIR} "${DASHBOARD_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Windows 10 and later, wide-character Win32 API, and in C++ no min/max
# macros (C sources of the libraries, libzip's among them, use them).
set(WINDOWS_DEFINES "-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00 -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN")
string(APPEND CMAKE_C_FLAGS_INIT " ${WINDOWS_DEFINES}")
string(APPEND CMAKE_CXX_FLAGS_INIT " ${WINDOWS_DEFINES} -DNOMINMAX")
# Executables carry the C and C++ runtimes and winpthreads, so they need no DLL beside them.
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -static -static-libgcc -static-libstdc++")
string(APPEND CMAKE_SHARED_LINKER_FLAGS_INIT " -static-libgcc -static-libstdc++")

# CTest and gtest_discover_tests run the test programs through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-env")
