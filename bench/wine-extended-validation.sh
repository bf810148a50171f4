#!/usr/bin/env bash
# Extended validation under Wine against Linux: the Linux build and the Windows build run the
# same commands on the same processors (one taskset list for both, so the default -j is the
# same), interleaved run by run so that a change in the machine's load falls on both; prints the
# median wall times and the ratio Wine / Linux. The first row is the program's start alone
# (`-h`), which Wine pays once per run before any worker starts. The Windows build has no exact
# model of ValExt, so its ValExt row does less work than the Linux one.
#   bench/wine-extended-validation.sh [linux DizEZ] [DizEZ.exe] [runs]
#     (defaults: build/DizEZ, build-windows/DizEZ.exe, 11)
#   CPUS=0-3 sets the processors (default: this shell's affinity list); TEXTS=N the texts per
#   function (default 20000).
set -eu
cd "$(dirname "$0")/.."
linux=${1:-build/DizEZ}
windows=${2:-build-windows/DizEZ.exe}
runs=${3:-11}
texts=${TEXTS:-20000}
cpus=${CPUS:-$(taskset -cp $$ | sed 's/.*: //')}

export WINEPREFIX=${WINEPREFIX:-$PWD/build-windows/wine-prefix}
export WINEDEBUG=${WINEDEBUG:--all}
# A Windows machine's system is running before the program starts: the Wine server stays up
# for the whole bench (on the same processors) instead of starting again for some runs. One
# that runs already for the prefix is used as it is and left running.
if taskset -c "$cpus" wineserver -p 2>/dev/null; then
  trap 'wineserver -k 2>/dev/null || true' EXIT
fi
scripts/wine-run.sh "$windows" -h >/dev/null

cases=(
  "start alone|-h"
  "ValLong -j 1|-j 1 -n $texts -vx TZentakChallengeValLong"
  "ValInt64 -j 1|-j 1 -n $texts -vx TZentakChallengeValInt64"
  "ValExt -j 1|-j 1 -n $texts -vx TZentakChallengeValExt"
  "ValLong default -j|-n $texts -vx TZentakChallengeValLong"
)

# Wall time of one run in microseconds.
microseconds() {
  local start end
  start=$(date +%s%N)
  taskset -c "$cpus" "$@" >/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

median() {
  printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "processors $cpus, $texts texts per function, median of $runs interleaved runs"
printf '%-22s %10s %10s %7s\n' case "Linux ms" "Wine ms" ratio
for entry in "${cases[@]}"; do
  name=${entry%%|*}
  read -r -a switches <<<"${entry#*|}"
  native=()
  wine=()
  for ((i = 0; i < runs; ++i)); do
    native+=("$(microseconds "$linux" "${switches[@]}")")
    wine+=("$(microseconds scripts/wine-run.sh "$windows" "${switches[@]}")")
  done
  awk -v n="$name" -v l="$(median "${native[@]}")" -v w="$(median "${wine[@]}")" 'BEGIN {
    printf "%-22s %10.1f %10.1f %7.2f\n", n, l / 1000, w / 1000, (l > 0 ? w / l : 0) }'
done
