#!/usr/bin/env bash
# Builds the strings.xml fuzz target with clang (libFuzzer, ASan, UBSan) in
# build-fuzz/ and runs it on a private X server for FUZZ_SECONDS (60) seconds,
# starting from the seed corpus in fuzz/corpus. Prints the number of
# executions; fails if the fuzzer finds a crash, a leak or a hang.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh ci
BUILD_DIR=${BUILD_DIR:-build-fuzz}
SECONDS_TO_RUN=${FUZZ_SECONDS:-60}
root=$(pwd)

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DVORL_SANITIZE=ON -DVORL_BUILD_FUZZ=ON -DVORL_BUILD_TESTS=OFF
cmake --build "$BUILD_DIR" -j"$(nproc)" --target strings_fuzzer

# The run's corpus grows in the build folder; the seeds in the repo (the format's
# corners, the sample folders' files and the bad-data fixtures of the e2e tests)
# stay as they are.
work="$BUILD_DIR/fuzz-run"
mkdir -p "$work/corpus" "$work/artifacts"
cp -n fuzz/corpus/* tests/e2e/fixtures/robust/strings_* "$work/corpus/"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export VORL_SAMPLE_DATA="$root/launcher_data"

status=0
timeout $((SECONDS_TO_RUN + 120)) tests/with_xvfb.sh "$BUILD_DIR/fuzz/strings_fuzzer" \
  -max_total_time="$SECONDS_TO_RUN" -timeout=30 -rss_limit_mb=4096 -max_len=65536 \
  -dict=fuzz/strings.dict -artifact_prefix="$work/artifacts/" -print_final_stats=1 \
  "$work/corpus" >"$work/log.txt" 2>&1 || status=$?
tail -n 30 "$work/log.txt"
runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$work/log.txt" | tail -n 1)
echo "fuzz: ${runs:-0} executions in about ${SECONDS_TO_RUN} s (status $status)"
if [ "$status" -ne 0 ] || [ -z "$runs" ]; then
  echo "fuzz: failed; inputs that went wrong are in $work/artifacts" >&2
  ls -l "$work/artifacts" >&2 || true
  exit 1
fi
