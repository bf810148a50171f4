#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the benchmarks need. Everything it
# prints goes to standard error, so `scripts/run.sh -r > report.txt` holds the report alone.
# clang-format is Debian's (version 14 on Debian 12): scripts/check-format.sh holds the sources
# to its layout, and another version lays some of them out differently. chromium, its driver and
# selenium are for the results page's browser test, which ctest runs with /usr/bin/python3.
# With "--only PACKAGE...", installs those instead, without the packages they recommend (the
# Windows build's, whose Wine would bring much).
set -eu
exec 1>&2
options=()
if [ "${1:-}" = "--only" ]; then
  shift
  packages=("$@")
  options=(--no-install-recommends)
else
  packages=(g++ cmake ninja-build libgtest-dev qt6-base-dev qt6-charts-dev qt6-svg-dev libfast-float-dev nlohmann-json3-dev libmpfr-dev python3-jsonschema clang-format
    libkainjow-mustache-dev chromium chromium-driver python3-selenium)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}"
  echo "Run: sudo apt-get update && sudo apt-get install -y ${options[*]} ${missing[*]}"
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${options[@]}" "${missing[@]}"
