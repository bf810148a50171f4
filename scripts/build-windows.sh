#!/usr/bin/env bash
# Cross-builds the Windows build in build-windows/ (Release, Ninja) with MinGW-w64, installing
# the compiler and Wine (which runs its tests) first where they are missing; the given targets,
# or everything. All output goes to standard error.
set -eu
exec 1>&2
cd "$(dirname "$0")/.."
scripts/setup.sh --only g++-mingw-w64-x86-64 wine wine64 googletest cmake ninja-build
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" >/dev/null
if [ $# -gt 0 ]; then
  targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build build-windows -j"$(nproc)" "${targets[@]}"
else
  cmake --build build-windows -j"$(nproc)"
fi
