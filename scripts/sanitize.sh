#!/usr/bin/env bash
# Builds the program and the tests with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ and runs the whole suite there.
# Any sanitizer report fails the test it happens in: the program exits with
# status 86 (ASan/LSan) or 87 (UBSan), which no test expects, and the e2e
# harness also fails a test whose program printed a sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build-asan}
root=$(pwd)

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORL_SANITIZE=ON "$@"
cmake --build "$BUILD_DIR" -j"$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:exitcode=86:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=87"

cd "$BUILD_DIR"
ctest --output-on-failure -j"$(nproc)"
