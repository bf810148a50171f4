#!/usr/bin/env bash
# Set-up, the layer and format checks, build, then every test (the full validation included).
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/check-layers.sh
scripts/check-platform-headers.sh
scripts/check-format.sh
scripts/build.sh
cd build
ctest --output-on-failure -j"$(nproc)" "$@"
