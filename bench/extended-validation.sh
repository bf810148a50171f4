#!/usr/bin/env bash
# Extended validation speed: texts judged per second per processor for each challenge's
# compiled-in routines, once with one worker process and once with one per processor. A text
# judged for three routines counts three times. Wall time, so run it on a quiet machine.
#   bench/extended-validation.sh [path/to/DizEZ] [texts]   (default: build/DizEZ, 100000)
set -eu
program=${1:-build/DizEZ}
texts=${2:-100000}
jobs=$(nproc)

# The challenges' class names and how many routines each has, from -i.
mapfile -t challenges < <("$program" -i | tr -d '\r' | awk -F'\t' '
  /^Challenge / { if (name != "") print name, count; name = $3; count = 0; next }
  NF > 0 && name != "" { count++ }
  END { if (name != "") print name, count }')

seconds() {
  local start end
  start=$(date +%s%N)
  "$program" "$@" >/dev/null
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }'
}

printf '%-26s %9s %8s %14s %8s %14s\n' challenge routines "-j 1 s" "texts/s/proc" "-j $jobs s" "texts/s/proc"
for line in "${challenges[@]}"; do
  read -r class count <<<"$line"
  single=$(seconds -j 1 -n "$texts" -vx "$class")
  parallel=$(seconds -j "$jobs" -n $((texts * jobs)) -vx "$class")
  awk -v c="$class" -v f="$count" -v n="$texts" -v j="$jobs" -v s="$single" -v p="$parallel" 'BEGIN {
    printf "%-26s %9d %8.2f %14.0f %8.2f %14.0f\n", c, f, s, n * f / s, p, n * j * f / p / j }'
done
