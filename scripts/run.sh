#!/usr/bin/env bash
# Set-up, Release build, then DizEZ with the given switches.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh >&2
exec build/DizEZ "$@"
