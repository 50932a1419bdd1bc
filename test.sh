#!/bin/sh
# Builds Moravel Player and runs every test.
#   ./test.sh             optimised build with debug info
#   ./test.sh --sanitize  debug build with AddressSanitizer and UndefinedBehaviorSanitizer
#                         (the benchmarks and the programs for looking at views by hand are
#                         left to the optimised build: in this one each takes hundreds of
#                         megabytes of disk), and the fuzz targets (built with clang) for half
#                         a minute each
set -eu
cd "$(dirname "$0")"
./scripts/install-deps.sh

mode=release
cmake_args="-DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORAVEL_WERROR=ON"
for arg in "$@"; do
  case "$arg" in
    --sanitize) mode=sanitize; cmake_args="-DCMAKE_BUILD_TYPE=Debug -DMORAVEL_SANITIZE=ON -DMORAVEL_WERROR=ON -DMORAVEL_BENCH=OFF -DMORAVEL_SHOWCASES=OFF" ;;
    *) echo "unknown option: $arg" >&2; exit 2 ;;
  esac
done

jobs=$(nproc)
# shellcheck disable=SC2086
cmake -S . -B "build/$mode" -G Ninja $cmake_args
cmake --build "build/$mode" --parallel "$jobs"

# The tests that play in real time run first, alone; then the rest. A build that registered
# no tests is a failure, not a pass.
ctest --test-dir "build/$mode" --output-on-failure --no-tests=error -L realtime
if [ "$mode" = release ]; then
  ctest --test-dir "build/$mode" --output-on-failure --no-tests=error --parallel "$jobs" -LE realtime
  exit 0
fi

# The fuzz targets need clang's libFuzzer: a small build of their own, run for a bounded time.
# It builds and runs beside the tests, most of which wait on timers and other processes.
fuzz_log=build/fuzz.log
mkdir -p build
(
  cmake -S fuzz -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ &&
    cmake --build build/fuzz --parallel "$jobs" &&
    ctest --test-dir build/fuzz --output-on-failure --parallel "$jobs"
) > "$fuzz_log" 2>&1 &
fuzz=$!
tests=0
ctest --test-dir "build/$mode" --output-on-failure --no-tests=error --parallel "$jobs" -LE realtime || tests=$?
fuzzed=0
wait "$fuzz" || fuzzed=$?
echo "--- fuzz targets (build/fuzz.log)"
cat "$fuzz_log"
if [ "$tests" -ne 0 ] || [ "$fuzzed" -ne 0 ]; then
  exit 1
fi
