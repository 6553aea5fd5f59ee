#!/usr/bin/env bash
# The benchmarks in one command: installs what they need, builds the launcher and the
# bench helpers into build-bench/, runs everything on a private Xvfb with openbox, prints
# one table and writes it to build-bench/bench.csv.
#   bash bench/run.sh           full run (a few minutes)
#   bash bench/run.sh --short   a quick pass for CI (no thresholds)
set -euo pipefail
cd "$(dirname "$0")/.."

mode=()
for arg in "$@"; do
  case "$arg" in
    --short) mode=(--short) ;;
    *) echo "usage: bash bench/run.sh [--short]" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh bench
timeout 900 cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORL_BUILD_BENCH=ON \
  -DVORL_BUILD_TESTS=OFF >/dev/null
timeout 900 cmake --build build-bench -j"$(nproc)"
# The bench needs only Python's standard library.
timeout 900 python3 bench/bench.py --build build-bench --csv build-bench/bench.csv "${mode[@]}"
