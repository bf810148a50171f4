#!/usr/bin/env bash
# Set-up, Release build of the program alone (with its window module), then DizEZ with the
# given switches. Only DizEZ writes to standard output.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh DizEZ
exec build/DizEZ "$@"
