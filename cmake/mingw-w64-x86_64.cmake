# Cross-building Windows x86-64 programs with Debian's MinGW-w64. The "posix" variant of the
# compiler is taken because the other one's thread model has no std::mutex or std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZENTAK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZENTAK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZENTAK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZENTAK_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZENTAK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Programs and test programs run under Wine here; the script keeps Wine's own prefix and noise
# out of the way.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
