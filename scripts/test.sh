#!/usr/bin/env bash
# Set-up, the layer and format checks, build, then every test (the full validation included);
# then the 32-bit x86 build with its quick tests (the slow ones would take some 14 minutes more
# on two processors) and the comparison of its answers with the x86-64 build's; then the
# Windows build, cross-built, with its tests under Wine where Wine can start; then the 32-bit
# Windows build with its tests under 32-bit Wine and the comparisons of its answers.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/check-layers.sh
scripts/check-platform-headers.sh
scripts/check-format.sh
scripts/build.sh
(cd build && ctest --output-on-failure -j"$(nproc)" "$@")
# A machine whose package sources cannot give the i386 libraries (or only by removing an amd64
# package) skips the 32-bit part, said as such; a build or test failure there still fails.
i386=0
if scripts/setup.sh --i686; then
  i386=1
  scripts/build-i686.sh
  (cd build-i686 && ctest --output-on-failure -j"$(nproc)" -LE slow)
  scripts/compare-i686.sh 100000
else
  echo "32-bit x86 tests SKIPPED: the i386 packages cannot be installed here (see above)" >&2
fi
scripts/build-windows.sh
# Wine's first start in a new prefix takes some seconds; one that cannot start at all skips the
# Windows tests, said as such, instead of failing or passing them.
if ! started=$(timeout 300 scripts/wine-run.sh cmd.exe /c ver 2>&1); then
  echo "Windows tests SKIPPED: Wine cannot start here: $(printf '%s' "$started" | tail -n 3)" >&2
  exit 0
fi
(cd build-windows && ctest --output-on-failure -j"$(nproc)")
# The 32-bit Windows build and its tests under 32-bit Wine (which needs the i386 architecture
# above), skipped likewise where it cannot start.
if [ "$i386" -eq 0 ]; then
  echo "Windows i686 tests SKIPPED: 32-bit Wine needs the i386 packages (see above)" >&2
  exit 0
fi
scripts/build-windows.sh --i686
if ! started=$(timeout 300 scripts/wine-run.sh --i686 cmd.exe /c ver 2>&1); then
  echo "Windows i686 tests SKIPPED: 32-bit Wine cannot start here: $(printf '%s' "$started" | tail -n 3)" >&2
  exit 0
fi
(cd build-windows-i686 && ctest --output-on-failure -j"$(nproc)")
# The same answers as the x86-64 Windows build, and the assembly example's as on Linux i686.
scripts/compare-i686.sh --windows 100000
scripts/compare-i686.sh --ia32 100000
