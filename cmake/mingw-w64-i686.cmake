# Cross-building 32-bit Windows programs with Debian's MinGW-w64 (the "posix" variant, for
# std::mutex and std::thread). double arithmetic goes through SSE2, as in the 32-bit Linux
# build: the x87 unit alone would keep doubles in extended precision between steps. This
# compiler unwinds with DWARF tables, not with the system's SEH.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZENTAK_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${ZENTAK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZENTAK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZENTAK_MINGW_PREFIX}-windres)
set(ZENTAK_I686_FLAGS "-march=i686 -msse2 -mfpmath=sse")
set(CMAKE_C_FLAGS_INIT "${ZENTAK_I686_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${ZENTAK_I686_FLAGS}")
set(CMAKE_FIND_ROOT_PATH /usr/${ZENTAK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Programs and test programs run under 32-bit Wine, in a prefix of their own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
