#!/usr/bin/env bash
# usage: shared_data_test.sh SCRATCH BINARY=GTEST_FILTER...
# Runs each filter's tests with ZW_SHARED_DATA naming a folder that does not exist:
# every test must skip and name that folder; with ZW_REQUIRE_SHARED_DATA=1 every
# test must fail instead.
set -euo pipefail
scratch=$1
shift
rm -rf "$scratch"
mkdir -p "$scratch"
absent=$scratch/no-such-place/shared/data
export HOME=$scratch ZW_REGISTRY_DIR=$scratch/config XDG_CONFIG_HOME=$scratch/config \
  XDG_DATA_HOME=$scratch/data XDG_DOCUMENTS_DIR=$scratch/documents
faults=0
fault() { echo "FAULT: $*" >&2; faults=$((faults + 1)); }

for c in "$@"; do
  binary=${c%%=*}
  filter=${c#*=}
  name=$(basename "$binary")
  out=$scratch/$name.out
  ZW_REQUIRE_SHARED_DATA= ZW_SHARED_DATA=$absent "$binary" --gtest_filter="$filter" >"$out" 2>&1 ||
    fault "$name $filter failed without the data"
  ran=$(grep -c '^\[ RUN      \]' "$out" || true)
  skipped=$(grep -c '^\[  SKIPPED \] .*(' "$out" || true)
  named=$(grep -c "no shared data in $absent" "$out" || true)
  [ "$ran" -gt 0 ] || fault "$name: no test matches $filter"
  [ "$skipped" -eq "$ran" ] || fault "$name: $skipped of $ran tests skipped without the data"
  [ "$named" -ge "$ran" ] || fault "$name: the skips do not name $absent"
  echo "$name: $skipped of $ran tests skip without the data"

  if ZW_REQUIRE_SHARED_DATA=1 ZW_SHARED_DATA=$absent "$binary" --gtest_filter="$filter" \
    >"$out.required" 2>&1; then
    fault "$name $filter passed without the data although it was required"
  fi
  failed=$(grep -c '^\[  FAILED  \] .*(' "$out.required" || true)
  [ "$failed" -eq "$ran" ] || fault "$name: $failed of $ran tests failed when the data was required"
done
if [ "$faults" -gt 0 ]; then
  cat "$scratch"/*.out >&2
  exit 1
fi
rm -rf "$scratch"
