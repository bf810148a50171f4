#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the benchmarks need. Everything it
# prints goes to standard error, so `scripts/run.sh -r > report.txt` holds the report alone.
# clang-format is Debian's (version 14 on Debian 12): scripts/check-format.sh holds the sources
# to its layout, and another version lays some of them out differently. chromium, its driver and
# selenium are for the results page's browser test, which ctest runs with /usr/bin/python3.
# With "--only PACKAGE...", installs those instead, without the packages they recommend (the
# Windows build's, whose Wine would bring much). With "--i686", the 32-bit x86 build's: the
# i386 architecture is added to dpkg, and gcc's 32-bit mode with the i386 libraries installed
# beside the amd64 ones; a set that would remove any installed package is refused, so the
# 64-bit build keeps working.
set -eu
exec 1>&2
options=()
i686=0
if [ "${1:-}" = "--only" ]; then
  shift
  packages=("$@")
  options=(--no-install-recommends)
elif [ "${1:-}" = "--i686" ]; then
  i686=1
  packages=(g++ g++-multilib cmake ninja-build nlohmann-json3-dev libkainjow-mustache-dev libfast-float-dev
    libmpfr-dev:i386 libgmp-dev:i386 libgtest-dev:i386 qt6-base-dev:i386 qt6-charts-dev:i386 qt6-svg-dev:i386)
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
  [ "$i686" -eq 1 ] && echo "Run: sudo dpkg --add-architecture i386"
  echo "Run: sudo apt-get update && sudo apt-get install -y ${options[*]} ${missing[*]}"
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if [ "$i686" -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update -qq
if [ "$i686" -eq 1 ]; then
  # The i386 libraries must match their amd64 twins' versions, so apt may upgrade some of the
  # amd64 ones; removing one would break the 64-bit build.
  removed=$(apt-get install -s "${options[@]}" "${missing[@]}" | sed -n 's/^Remv \([^ ]*\).*/\1/p')
  if [ -n "$removed" ]; then
    echo "Refused: installing ${missing[*]} would remove: $(echo $removed)"
    exit 1
  fi
fi
apt-get install -y -qq "${options[@]}" "${missing[@]}"
