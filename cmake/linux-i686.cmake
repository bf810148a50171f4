# Building 32-bit x86 Linux programs with the host's gcc and Debian's i386 libraries (multiarch).
# double arithmetic goes through SSE2 as on x86-64: with the x87 unit alone doubles would be
# evaluated in extended precision (FLT_EVAL_METHOD 2), and statistics would differ in their last
# digits. long double stays the x87 80-bit type.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(ZENTAK_I686_FLAGS "-m32 -march=i686 -msse2 -mfpmath=sse")
set(CMAKE_C_FLAGS_INIT "${ZENTAK_I686_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${ZENTAK_I686_FLAGS}")
set(CMAKE_ASM_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
# Libraries and packages from the i386 folders only; programs (Qt's moc) are the host's.
set(CMAKE_FIND_ROOT_PATH /)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /usr/lib/x86_64-linux-gnu/cmake)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
