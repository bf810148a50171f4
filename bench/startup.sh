#!/usr/bin/env bash
# Start-up cost of a console run: wall time of `DizEZ -i` (median and fastest of N runs), its
# peak resident memory, and the shared libraries it loads.
#   bench/startup.sh [path/to/DizEZ] [runs]      (defaults: build/DizEZ, 50)
# Needs /usr/bin/time (Debian package "time") for the peak memory.
set -eu
program=${1:-build/DizEZ}
runs=${2:-50}
times=()
for ((i = 0; i < runs; ++i)); do
  start=$(date +%s%N)
  "$program" -i >/dev/null
  end=$(date +%s%N)
  times+=($(((end - start) / 1000)))
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
median=${sorted[$((runs / 2))]}
fastest=${sorted[0]}
printf 'DizEZ -i wall time: median %d.%03d ms, fastest %d.%03d ms over %d runs\n' \
  $((median / 1000)) $((median % 1000)) $((fastest / 1000)) $((fastest % 1000)) "$runs"
if [ -x /usr/bin/time ]; then
  peak=$(/usr/bin/time -f '%M' "$program" -i 2>&1 >/dev/null | tail -1)
  echo "DizEZ -i peak resident memory: ${peak} KB"
fi
libraries=$(LD_TRACE_LOADED_OBJECTS=1 "$program" | grep -c '=>\|ld-linux' || true)
echo "shared libraries loaded: ${libraries}"
