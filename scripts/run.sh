#!/usr/bin/env bash
# Installs what is missing, builds, and starts the launcher on the sample data
# folder (copied beside the executable) on the current DISPLAY.
#
# The build folder is build-run/, of its own and without the tests, so that
# running needs none of the test packages and the test build (build/) is left
# as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORL_BUILD_TESTS=OFF
cmake --build build-run -j"$(nproc)"
exec ./build-run/vorl_launcher "$@"
