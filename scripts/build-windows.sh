#!/usr/bin/env bash
# Cross-builds the Windows build (Release, Ninja) with MinGW-w64, installing the compiler and
# Wine (which runs its tests) first where they are missing: x86-64 in build-windows/, or with
# "--i686" first the 32-bit x86 width in build-windows-i686/ (32-bit Wine runs its tests); the
# given targets, or everything. All output goes to standard error.
set -eu
exec 1>&2
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--i686" ]; then
  shift
  scripts/setup.sh --only g++-mingw-w64-i686-posix wine wine32:i386 googletest cmake ninja-build
  tree=build-windows-i686
  toolchain=cmake/mingw-w64-i686.cmake
else
  scripts/setup.sh --only g++-mingw-w64-x86-64 wine wine64 googletest cmake ninja-build
  tree=build-windows
  toolchain=cmake/mingw-w64-x86_64.cmake
fi
cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/$toolchain" >/dev/null
if [ $# -gt 0 ]; then
  targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build "$tree" -j"$(nproc)" "${targets[@]}"
else
  cmake --build "$tree" -j"$(nproc)"
fi
