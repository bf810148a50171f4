#!/usr/bin/env bash
# Runs the x86-64 build (build/) and the 32-bit x86 build (build-i686/) with the same switches and
# compares what they print and save: the validation lines and report (-v -rv), the extended
# validation's findings (-vx), both -rj files, and the exit codes; every example library is
# loaded (-l), so its lines come after the compiled-in ones'. The lines and fields that describe
# the machine, the build and the moment are left out; so is the one difference the examples
# have on purpose: each build loads the assembly example of its own processor, whose name and
# category are read as the x86-64 one's.
#
# With "--windows" first, the two Windows builds instead (build-windows/, build-windows-i686/,
# under Wine), with the DLL examples they have. With "--ia32" first, the two 32-bit builds
# (build-i686/ and build-windows-i686/) with the assembly example alone, the one source for both
# 32-bit systems: its challenge's validation and extended validation.
#
# Usage: scripts/compare-i686.sh [--windows | --ia32] [texts]   (the -vx count; default: the
# program's own). Both builds must be there (scripts/build.sh, scripts/build-i686.sh, or
# scripts/build-windows.sh with and without --i686). Exit code 1 when the builds differ, with the
# differences on standard error.
set -eu
cd "$(dirname "$0")/.."
mode=linux
case "${1:-}" in
--windows) mode=windows && shift ;;
--ia32) mode=ia32 && shift ;;
esac
texts=()
if [ $# -gt 0 ]; then
  # Both builds refusing a bad count alike would read as the same answers.
  [[ "$1" =~ ^[0-9]+$ ]] || { echo "compare-i686: the texts count must be a whole number, not \"$1\"" >&2; exit 2; }
  texts=(-n "$1")
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The examples' libraries of a build, the assembly one being the processor's own.
examples() {
  if [ "$mode" = ia32 ]; then
    case $1 in
    build-windows*) printf -- '-l\n%s\n' "$1/val_int64_ia32_example.dll" ;;
    *) printf -- '-l\n%s\n' "$1/examples/candidates/val_int64_ia32_example.so" ;;
    esac
    return
  fi
  if [ "$mode" = windows ]; then
    printf -- '-l\n%s\n' "$1/val_long_example.dll" "$1/val_ext_example.dll" "$1/val_long_faulty.dll"
    return
  fi
  local dir=$1/examples/candidates asm=val_int64_example
  [ -f "$dir/$asm.so" ] || asm=val_int64_ia32_example
  printf -- '-l\n%s\n' "$dir/val_long_example.so" "$dir/$asm.so" "$dir/val_ext_example.so" "$dir/val_long_faulty.so"
}

run() {
  local build=$1 name=$2
  shift 2
  local libraries
  mapfile -t libraries < <(examples "$build")
  local program=("$build/DizEZ") json=$work/$name.json
  if [ -f "$build/DizEZ.exe" ]; then
    program=(scripts/wine-run.sh "$build/DizEZ.exe")
    json="Z:${json//\//\\}"
  fi
  # The noise probe's figures belong to the machine.
  DIZEZ_NO_NOISE_PROBE=1 "${program[@]}" "${libraries[@]}" "$@" -rj "$json" >"$work/$name.out" 2>"$work/$name.err" &&
    echo 0 >"$work/$name.code" || echo $? >"$work/$name.code"
}

builds=(build build-i686)
[ "$mode" = windows ] && builds=(build-windows build-windows-i686)
[ "$mode" = ia32 ] && builds=(build-i686 build-windows-i686)
for build in "${builds[@]}"; do
  [ -f "$build/DizEZ" ] || [ -f "$build/DizEZ.exe" ] || { echo "compare-i686: $build/DizEZ is missing; build it first" >&2; exit 1; }
done
run_both() {
  local name=$1
  shift
  echo "compare-i686: $name: DizEZ -l (the examples) $*" >&2
  run "${builds[0]}" "$name.first" "$@"
  run "${builds[1]}" "$name.second" "$@"
}
if [ "$mode" = ia32 ]; then
  run_both validation -v TZentakChallengeValInt64 -rv
  run_both extended "${texts[@]}" -vx TZentakChallengeValInt64
else
  run_both validation -v -rv
  run_both extended "${texts[@]}" -vx
fi

python3 - "$work" "${builds[@]}" <<'EOF'
import difflib, json, re, sys

work, first, second = sys.argv[1:4]
# The report heading's lines of the machine, the build and the moment; the others are padded to
# the widest of them.
machine_lines = (b"Compile flags:", b"Compiler:", b"CPU:", b"Generated on:", b"Windows:")
heading_lines = (b"Version:",)
renames = [(b"ValInt64_EXA_IA32_1_a", b"ValInt64_EXA_X64_1_a")]


def table_cells(line, starts):
    bounds = starts[1:] + [len(line)]
    return b" | ".join(line[a:b].strip() for a, b in zip(starts, bounds))


def text(name):
    """The lines, report tables as their cells: a renamed example makes a column narrower."""
    with open(f"{work}/{name}", "rb") as f:
        data = f.read()
    lines, starts = [], None
    for line in data.split(b"\n"):
        bare = line.rstrip(b"\r")
        if line.startswith(machine_lines):
            continue
        if line.startswith(heading_lines):
            line = bare.rstrip()
        if re.fullmatch(rb"(-+ +)+", bare):
            starts = [m.start() for m in re.finditer(rb"-+", bare)]
            lines[-1] = table_cells(lines[-1], starts)
        elif starts is not None and bare.strip() == b"":
            starts = None
        if starts is not None:
            line = table_cells(bare, starts)
        lines.append(line)
    for old, new in renames:
        lines = [line.replace(old, new) for line in lines]
    return lines


def results(name):
    with open(f"{work}/{name}", "rb") as f:
        report = json.load(f)
    del report["generated"], report["machine"]
    for challenge in report["challenges"]:
        for function in challenge["functions"]:
            if function["name"] == "ValInt64_EXA_IA32_1_a":
                function["name"], function["category"] = "ValInt64_EXA_X64_1_a", "x86-64"
    return [line.encode() for line in json.dumps(report, indent=1, sort_keys=True).split("\n")]


differences = 0
for case in ("validation", "extended"):
    for part, read in ((".code", text), (".out", text), (".err", text), (".json", results)):
        a, b = read(case + ".first" + part), read(case + ".second" + part)
        if a != b:
            differences += 1
            sys.stderr.buffer.writelines(
                line + b"\n" for line in difflib.diff_bytes(difflib.unified_diff, a, b, f"{first} {case}{part}".encode(),
                                                             f"{second} {case}{part}".encode(), lineterm=b""))
        else:
            lines = sum(1 for line in a if line.strip())
            print(f"compare-i686: {case}{part}: the same ({lines} lines)", file=sys.stderr)
if differences:
    print(f"compare-i686: {differences} output(s) differ", file=sys.stderr)
    sys.exit(1)
print(f"compare-i686: {second} gives the same answers as {first}", file=sys.stderr)
EOF
