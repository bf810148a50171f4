#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/ and runs the
# quick suite there (everything but the slow tests). The window is left out: Qt's own libraries
# are not instrumented and keep memory to the end, which the leak checker would report. Run it
# before committing.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Release -DZENTAK_SANITIZE=ON -DZENTAK_BUILD_UI=OFF -DZENTAK_BUILD_BENCH=OFF >/dev/null
cmake --build build-sanitize -j"$(nproc)" >&2
cd build-sanitize
ctest --output-on-failure -j"$(nproc)" -LE slow "$@"
