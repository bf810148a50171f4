#!/usr/bin/env bash
# Builds the 32-bit x86 Linux build in build-i686/ (Release, Ninja): the host's gcc in 32-bit
# mode with Debian's i386 libraries (cmake/linux-i686.cmake), installing them first where they
# are missing; the given targets, or everything. Its programs run here as they are. All output
# goes to standard error.
set -eu
exec 1>&2
cd "$(dirname "$0")/.."
scripts/setup.sh --i686
cmake -S . -B build-i686 -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/linux-i686.cmake" >/dev/null
if [ $# -gt 0 ]; then
  targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build build-i686 -j"$(nproc)" "${targets[@]}"
else
  cmake --build build-i686 -j"$(nproc)"
fi
