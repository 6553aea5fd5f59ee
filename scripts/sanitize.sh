#!/usr/bin/env bash
# Builds the program and the tests with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ and runs the whole suite there.
# Any sanitizer report fails the test it happens in (tests/CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh ci
BUILD_DIR=${BUILD_DIR:-build-asan}

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORL_SANITIZE=ON "$@"
cmake --build "$BUILD_DIR" -j"$(nproc)"

# The sanitizer options, and VORL_TEST_TIME_SCALE for the slower program, are
# set on every test by tests/CMakeLists.txt, so ctest in $BUILD_DIR runs the same.
cd "$BUILD_DIR"
ctest --output-on-failure --no-tests=error -j"$(nproc)"
