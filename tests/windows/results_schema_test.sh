#!/usr/bin/env bash
# The results file of DizEZ.exe under Wine holds to the same schema as the Linux build's:
# validation, benchmarks, ranking and an extended validation of a candidate DLL written with -rj
# and checked against docs/results-schema.json.
#   tests/windows/results_schema_test.sh DizEZ.exe val_long_example.dll
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$root/scripts/wine-run.sh" "$1" -l "$2" -v TZentakChallengeValLong -b TZentakChallengeValLong \
  -b TZentakChallengeValLong -b TZentakChallengeValLong -b TZentakChallengeValLong \
  -n 5000 -vx TZentakChallengeValLong -rj "Z:${work//\//\\}\\results.json" >"$work/out.txt" 2>&1 ||
  { cat "$work/out.txt"; exit 1; }
/usr/bin/python3 - "$work/results.json" "$root/docs/results-schema.json" <<'PY'
import json, sys, jsonschema
results = json.load(open(sys.argv[1]))
jsonschema.validate(results, json.load(open(sys.argv[2])))
assert "NT." in results["machine"]["os"], results["machine"]
functions = {f["name"]: f for c in results["challenges"] for f in c["functions"]}
example = functions["ValLong_EXA_GEN_1_a"]
assert example["validation"]["status"] == "passed", example
assert len(example["runs"]) == 4 and "rank" in example, example
assert example["extendedValidation"]["texts"] == 5000, example["extendedValidation"]
print("results file of the Windows build holds to the schema")
PY
