# Cross-building for 64-bit Windows with Debian's mingw-w64, posix thread
# model (std::thread and std::mutex need it with GCC 12).
#
# SAMEFOLD_WINDOWS_DEPS_PREFIX names the prefix scripts/windows-deps.sh built
# the static wxWidgets, wxSQLite3, SQLite and GoogleTest into. It travels in
# the environment too, because CMake reads this file again for each
# try_compile, where cache variables are not set.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SAMEFOLD_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SAMEFOLD_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SAMEFOLD_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${SAMEFOLD_MINGW}-windres)

if(SAMEFOLD_WINDOWS_DEPS_PREFIX)
  set(ENV{SAMEFOLD_WINDOWS_DEPS_PREFIX} "${SAMEFOLD_WINDOWS_DEPS_PREFIX}")
else()
  set(SAMEFOLD_WINDOWS_DEPS_PREFIX "$ENV{SAMEFOLD_WINDOWS_DEPS_PREFIX}")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${SAMEFOLD_MINGW} ${SAMEFOLD_WINDOWS_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(SAMEFOLD_WINDOWS_DEPS_PREFIX AND NOT wxWidgets_CONFIG_EXECUTABLE)
  set(wxWidgets_CONFIG_EXECUTABLE ${SAMEFOLD_WINDOWS_DEPS_PREFIX}/bin/wx-config)
endif()
