#!/usr/bin/env bash
# How far the ranking holds on a busy machine: a candidate library with one ValLong routine and
# one that does the same work twice, two invocations of five -b TZentakChallengeValLong each,
# first on a quiet machine and then with other processes spinning on all
# processors but one ("busy"). For each invocation: every function's rank, mean, interval and
# spread, the warning lines, and the mean busy processors of its runs; then the checks:
#   - the twice routine ranks strictly below the once routine in every invocation,
#   - no two functions are significantly in opposite orders in the two invocations of a case
#     (two-sided permutation test of the run totals at p < 0.05),
#   - the warning appears in the busy invocations and not in the quiet ones.
# A quiet invocation begins when other programs keep less than one processor busy and counts
# only when no second of it had more than 2.5 processors busy, its own included (five tries);
# a machine that never stays that quiet is reported, and the quiet case's no-warning check is
# then not made.
#   bench/noisy-ranking.sh [path/to/DizEZ] [spinning processes]   (defaults: build/DizEZ, nproc - 1)
# Exit status 1 when a check fails. Needs cc and python3.
set -eu
program=$(realpath "${1:-build/DizEZ}")
spinners=${2:-$(($(nproc) - 1))}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
spinning=()
cleanup() {
  for pid in "${spinning[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# The once routine is the example candidate; the twice routine parses the text a second time
# from a pointer the compiler cannot see through, so neither pass can be dropped.
cat >"$work/twice.c" <<EOF
#define zentak_candidates example_candidates
#define zentak_candidate_abi example_candidate_abi
#include "$root/examples/candidates/val_long_example.c"
#undef zentak_candidates
#undef zentak_candidate_abi

static int32_t val_long_twice(const char* s, int32_t* code)
{
    const char* again = s;
    volatile int32_t first = val_long(s, code);
    (void)first;
    __asm__ volatile("" : "+r"(again));
    return val_long(again, code);
}

static const zentak_candidate bench_candidates[] = {
    {"ValLong", "ValLong_BNC_GEN_1_a", "one pass", (void (*)(void))val_long, "Generic", "Bench Author"},
    {"ValLong", "ValLong_BNC_GEN_2_a", "the same work twice", (void (*)(void))val_long_twice, "Generic",
     "Bench Author"},
};

int zentak_candidate_abi(void)
{
    return ZENTAK_CANDIDATE_ABI;
}

const zentak_candidate* zentak_candidates(int* count)
{
    (void)example_candidates;
    (void)example_candidate_abi;
    *count = 2;
    return bench_candidates;
}
EOF
cc -O2 -shared -fPIC -Wall -I "$root/include" -o "$work/twice.so" "$work/twice.c"

# One invocation: five benchmark commands, the results file and the warnings.
invoke() {
  local name=$1
  local arguments=(-l "$work/twice.so")
  for _ in 1 2 3 4 5; do
    arguments+=(-b TZentakChallengeValLong)
  done
  "$program" "${arguments[@]}" -rj "$work/$name.json" >/dev/null 2>"$work/$name.err"
}

# Processors kept busy, from /proc/stat (this program's own benchmark processor included):
# "now" over the next two seconds; "watch FILE" the most in any second until FILE appears.
processors_busy() {
  python3 - "$@" <<'PY'
import os
import sys
import time


def sample():
    busy = total = count = 0
    for line in open("/proc/stat"):
        fields = line.split()
        if fields[0].startswith("cpu") and fields[0] != "cpu":
            v = (list(map(int, fields[1:9])) + [0] * 8)[:8]
            busy += v[0] + v[1] + v[2] + v[5] + v[6]
            total += sum(v)
            count += 1
    return busy, total, count


def busy_between(first, second):
    (b0, t0, n), (b1, t1, _) = first, second
    return (b1 - b0) / ((t1 - t0) / n) if t1 > t0 else 0.0


if sys.argv[1] == "now":
    first = sample()
    time.sleep(2)
    print(f"{busy_between(first, sample()):.1f}")
else:
    most = 0.0
    last = sample()
    while not os.path.exists(sys.argv[2]):
        time.sleep(1)
        now = sample()
        most = max(most, busy_between(last, now))
        last = now
    print(f"{most:.1f}")
PY
}

# A quiet invocation: begun when other programs kept less than one processor busy, and kept
# only when no second of it saw more than 2.5 processors busy (the benchmark's own one and
# less than 1.5 of others', the warning's threshold); up to five tries.
quiet=yes
quiet_invoke() {
  local name=$1 before most
  for _ in 1 2 3 4 5; do
    for _ in $(seq 1 30); do
      before=$(processors_busy now)
      awk -v x="$before" 'BEGIN { exit !(x < 1.0) }' && break
    done
    rm -f "$work/stop"
    processors_busy watch "$work/stop" >"$work/most" &
    local watcher=$!
    invoke "$name"
    touch "$work/stop"
    wait "$watcher"
    most=$(cat "$work/most")
    echo "$name: other programs kept $before processors busy before it; at most $most busy in a second of it, its own included" >>"$work/quiet.txt"
    if awk -v a="$before" -v b="$most" 'BEGIN { exit !(a < 1.0 && b <= 2.5) }'; then
      return
    fi
  done
  quiet=no
}

: >"$work/quiet.txt"
quiet_invoke quiet-1
quiet_invoke quiet-2
for ((i = 0; i < spinners; ++i)); do
  bash -c 'while :; do :; done' &
  spinning+=($!)
done
sleep 1
invoke busy-1
invoke busy-2
for pid in "${spinning[@]}"; do
  kill "$pid" 2>/dev/null || true
done
spinning=()

cat "$work/quiet.txt"
python3 - "$work" "$spinners" "$quiet" <<'EOF'
import itertools
import json
import sys

work, spinners, quiet = sys.argv[1], sys.argv[2], sys.argv[3] == "yes"


def totals(function):
    return [r["total"] for r in function["runs"] if not r["failed"]]


def p_value(a, b):
    """Two-sided permutation p of the difference of rank sums (midranks for ties)."""
    pooled = sorted(a + b)
    rank = {}
    for v in set(pooled):
        first = pooled.index(v)
        last = len(pooled) - 1 - pooled[::-1].index(v)
        rank[v] = (first + last) / 2 + 1
    values = a + b
    mean = len(a) * (len(values) + 1) / 2
    observed = abs(sum(rank[v] for v in a) - mean)
    extreme = total = 0
    for chosen in itertools.combinations(range(len(values)), len(a)):
        total += 1
        if abs(sum(rank[values[i]] for i in chosen) - mean) >= observed - 1e-9:
            extreme += 1
    return extreme / total


def load(name):
    with open(f"{work}/{name}.json") as f:
        results = json.load(f)
    with open(f"{work}/{name}.err") as f:
        warnings = [line.strip() for line in f if line.startswith("Warning:")]
    functions = results["challenges"][0]["functions"]
    busy = [r["busyProcessors"] for f in functions for r in f["runs"] if "busyProcessors" in r]
    return functions, warnings, sum(busy) / len(busy) if busy else float("nan"), results["machine"]


failures = []
faster = {}
for case in ("quiet", "busy"):
    for n in (1, 2):
        name = f"{case}-{n}"
        functions, warnings, busy, machine = load(name)
        print(f"== {name} ({spinners if case == 'busy' else 0} spinning processes; "
              f"benchmark processor {machine.get('benchmarkProcessor', 'not pinned')}; "
              f"mean busy processors of other programs {busy:.1f})")
        by_name = {}
        for f in sorted(functions, key=lambda f: (int(f.get("rank", "999").lstrip("=")), f["name"])):
            t = totals(f)
            if not t:
                continue
            by_name[f["name"]] = t
            mean = sum(t) / len(t)
            spread = max(abs(x - mean) for x in t) / mean
            interval = f.get("interval", {})
            print(f"  {f.get('rank', '-'):>3}  {f['name']:<22} mean {mean:8.2f}  interval "
                  f"{interval.get('low', float('nan')):8.2f} .. {interval.get('high', float('nan')):8.2f}  "
                  f"spread {100 * spread:5.1f} %  ratio {f.get('ratioToReference', float('nan')):.3f}")
        for w in warnings:
            print(f"  {w}")
        if not warnings:
            print("  (no warning)")
        rank = {f["name"]: int(f["rank"].lstrip("=")) for f in functions if "rank" in f}
        once, twice = rank.get("ValLong_BNC_GEN_1_a"), rank.get("ValLong_BNC_GEN_2_a")
        if once is None or twice is None or not twice > once:
            failures.append(f"{name}: the twice routine ranks {twice}, the once routine {once}")
        if case == "busy" and not warnings:
            failures.append(f"{name}: no warning with {spinners} spinning processes")
        if case == "quiet" and warnings and quiet:
            failures.append(f"{name}: a warning on the quiet machine")
        if case == "quiet" and not quiet:
            print("  (the machine was not quiet: the no-warning check is not made)")
        for a, b in itertools.permutations(by_name, 2):
            ta, tb = by_name[a], by_name[b]
            if sum(ta) / len(ta) < sum(tb) / len(tb) and p_value(ta, tb) < 0.05:
                faster.setdefault(case, {}).setdefault(n, set()).add((a, b))
    one, two = faster.get(case, {}).get(1, set()), faster.get(case, {}).get(2, set())
    opposite = [(a, b) for a, b in one if (b, a) in two]
    print(f"== {case}: {len(one)} and {len(two)} significant orders, {len(opposite)} opposite")
    for a, b in opposite:
        failures.append(f"{case}: {a} faster than {b} in one invocation, slower in the other")

for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
EOF
