#!/usr/bin/env bash
# Installs what is missing, builds, and starts the launcher on the sample data
# folder (copied beside the executable) on the current DISPLAY.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
exec ./build/vorl_launcher "$@"
