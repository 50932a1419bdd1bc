#!/bin/sh
# Builds Moravel Player and starts it.
set -eu
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release --parallel "$(nproc)" --target moravel-player
exec ./build/release/moravel-player "$@"
