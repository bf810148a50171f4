#!/usr/bin/env bash
# Fails when a C or C++ source differs from what clang-format makes of it (.clang-format at the
# top of the tree). scripts/check-format.sh --fix rewrites the files instead.
set -eu
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "check-format: clang-format is not installed (Debian package clang-format)" >&2
  exit 1
fi
mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'include/*.h' \
  'examples/*.c' 'examples/*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
clang-format --dry-run --Werror "${files[@]}"
echo "check-format: ${#files[@]} files as clang-format lays them out" >&2
