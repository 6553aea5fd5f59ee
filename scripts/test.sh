#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (each on an X server of its own).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
BUILD_DIR=${BUILD_DIR:-build}
# The tests on, even in a folder once configured without them.
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORL_BUILD_TESTS=ON "$@"
cmake --build "$BUILD_DIR" -j"$(nproc)"
cd "$BUILD_DIR"
# A build without tests fails here instead of passing with none run.
ctest --output-on-failure --no-tests=error -j"$(nproc)"
