#!/usr/bin/env bash
# Configures and builds everything into build/. With --sanitize: the programs
# and tests with AddressSanitizer and UndefinedBehaviorSanitizer, into
# build-sanitize/ (no benchmarks), leaving build/ as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
options=()
if [ "${1:-}" = --sanitize ]; then
    dir=build-sanitize
    options=(-DZOV_SANITIZE=ON -DZOV_BUILD_BENCH=OFF)
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)"
