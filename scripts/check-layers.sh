#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own (or of a sibling layer),
# unless CMakeLists.txt lists that include among the declared upward uses.
# Layer order: platform -> reports, sysinfo -> framework -> engine -> challenges -> candidates
#              -> console -> ui
set -eu
cd "$(dirname "$0")/.."
rank() {
  case "$1" in
    platform) echo 0 ;; reports | sysinfo) echo 1 ;; framework) echo 2 ;; engine) echo 3 ;;
    challenges) echo 4 ;; candidates) echo 5 ;; console) echo 6 ;; ui) echo 7 ;; *) echo "" ;;
  esac
}
# The declared upward uses: quoted "<file> <header>" lines of ZENTAK_UPWARD_INCLUDES.
declared=$(sed -n '/^set(ZENTAK_UPWARD_INCLUDES/,/^)/p' CMakeLists.txt | grep -o '"[^"]*"' | tr -d '"')
failures=0
while IFS= read -r file; do
  layer=$(echo "$file" | cut -d/ -f2)
  own=$(rank "$layer")
  [ -n "$own" ] || { echo "check-layers: $file is in no known layer" >&2; failures=$((failures + 1)); continue; }
  while IFS= read -r header; do
    used=${header%%/*}
    other=$(rank "$used")
    [ -n "$other" ] || continue   # a header outside the layers (the public include/, system)
    if [ "$used" = "$layer" ] || [ "$other" -lt "$own" ]; then
      continue
    fi
    if printf '%s\n' "$declared" | grep -qxF "$file $header"; then
      continue
    fi
    echo "check-layers: $file includes $header, a layer that is not below $layer" >&2
    failures=$((failures + 1))
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find src -name '*.h' -o -name '*.cpp' | sort)
if [ "$failures" -ne 0 ]; then
  echo "check-layers: $failures include(s) against the layer order" >&2
  exit 1
fi
echo "check-layers: every include points down the layer order" >&2
