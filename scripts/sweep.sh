#!/usr/bin/env bash
# The whole step sweep: every configuration's job, every step failed with every fault, then
# resumed (VX_SWEEP=all). Runs the configurations side by side on the throw-away PostgreSQL
# server the tests use; prints each configuration's figures and exits non-zero when one failed.
set -uo pipefail
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
bin="$BUILD_DIR/tests/server/test_JobStepSweep"
servers="$(cd "$BUILD_DIR" && pwd)/test-servers"
out="$BUILD_DIR/sweep"
mkdir -p "$out"
bash scripts/pg_test_server.sh start "$servers/pg" >/dev/null || exit 1
trap 'bash scripts/pg_test_server.sh stop "$servers/pg" >/dev/null' EXIT
export VX_SWEEP=all VX_TEST_SERVERS="$servers"
start=$(date +%s)
"$bin" --gtest_list_tests --gtest_filter='Configurations/StepSweep.*' | sed -n 's/^  \([^ ]*\).*/\1/p' |
  xargs -P "$JOBS" -I{} sh -c 'c=${2##*/}; "$1" --gtest_filter="Configurations/StepSweep.$2" > "$3/$c.log" 2>&1; echo "$c: exit $?"' _ "$bin" {} "$out"
status=0
for log in "$out"/*.log; do
  grep -h "faulted runs" "$log" || { echo "$(basename "$log" .log): no figures (see $log)"; status=1; }
  grep -q "^\[  PASSED  \] 1 test" "$log" || status=1
done
echo "whole sweep: $(( $(date +%s) - start )) s; logs in $out"
exit $status
