#!/usr/bin/env bash
# The full validation of every registered routine, once with one worker process and once with
# one per processor: wall times, their ratio, and the peak resident memory of the whole tree of
# processes (sampled every 0.1 s) and of the largest single worker.
#   bench/parallel-validation.sh [path/to/DizEZ]      (default: build/DizEZ)
set -eu
program=${1:-build/DizEZ}

# Runs DizEZ with the given switches; prints "seconds tree-peak-KB worker-peak-KB". One ps per
# sample, read by the shell itself: a sampler that started a process per worker every 0.1 s
# took a processor's worth of time from the parallel run it measured.
measure() {
  local start end pid tree worker peak_tree=0 peak_worker=0 sample p parent rss
  start=$(date +%s%N)
  "$program" "$@" >/dev/null &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    sample=$(ps -e -o pid=,ppid=,rss= 2>/dev/null || true)
    tree=0
    worker=0
    while read -r p parent rss; do
      if [ "$p" = "$pid" ]; then
        tree=$((tree + rss))
      elif [ "$parent" = "$pid" ]; then
        tree=$((tree + rss))
        [ "$rss" -gt "$worker" ] && worker=$rss
      fi
    done <<<"$sample"
    [ "$tree" -gt "$peak_tree" ] && peak_tree=$tree
    [ "$worker" -gt "$peak_worker" ] && peak_worker=$worker
    sleep 0.1
  done
  wait "$pid"
  end=$(date +%s%N)
  echo "$(((end - start) / 1000000)) $peak_tree $peak_worker"
}

jobs=$(nproc)
read -r single_ms single_tree single_worker < <(measure -j 1 -v -rv)
read -r parallel_ms parallel_tree parallel_worker < <(measure -j "$jobs" -v -rv)
printf 'full validation, -j 1:  %d.%03d s, tree peak %d KB, largest worker %d KB\n' \
  $((single_ms / 1000)) $((single_ms % 1000)) "$single_tree" "$single_worker"
printf 'full validation, -j %d: %d.%03d s, tree peak %d KB, largest worker %d KB\n' "$jobs" \
  $((parallel_ms / 1000)) $((parallel_ms % 1000)) "$parallel_tree" "$parallel_worker"
awk -v a="$single_ms" -v b="$parallel_ms" 'BEGIN { printf "speed-up: %.2f times\n", a / b }'
