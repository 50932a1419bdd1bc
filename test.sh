#!/bin/sh
# Builds Moravel Player and runs every test, in two builds:
#   release   optimised, with line tables
#   sanitize  debug, with AddressSanitizer and UndefinedBehaviorSanitizer (the benchmarks and
#             the programs for looking at views by hand are left to the optimised build: in
#             this one each takes hundreds of megabytes of disk), then the fuzz targets (built
#             with clang) for half a minute each
# ./test.sh runs both; ./test.sh --release or ./test.sh --sanitize runs one.
#
# The tests that play in real time run alone before the rest of their build's. The sanitizer
# build's tests wait on timers and other processes more than they compute, and the fuzz
# targets build and run beside them. (The release tests beside the sanitizer build slowed both
# more than they saved.)
set -eu
cd "$(dirname "$0")"

legs="release sanitize"
for arg in "$@"; do
  case "$arg" in
    --release) legs=release ;;
    --sanitize) legs=sanitize ;;
    *) echo "unknown option: $arg" >&2; exit 2 ;;
  esac
done

./scripts/install-deps.sh
jobs=$(nproc)
mkdir -p build

build() {
  case "$1" in
    release) args="-DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORAVEL_WERROR=ON" ;;
    sanitize) args="-DCMAKE_BUILD_TYPE=Debug -DMORAVEL_SANITIZE=ON -DMORAVEL_WERROR=ON -DMORAVEL_BENCH=OFF -DMORAVEL_SHOWCASES=OFF" ;;
    fuzz) cmake -S fuzz -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ &&
            cmake --build build/fuzz --parallel "$jobs"
          return ;;
  esac
  # shellcheck disable=SC2086
  cmake -S . -B "build/$1" -G Ninja $args && cmake --build "build/$1" --parallel "$jobs"
}

# A build that registered no tests is a failure, not a pass.
realtime_tests() {
  ctest --test-dir "build/$1" --output-on-failure --no-tests=error -L realtime
}
other_tests() {
  if [ "$1" = fuzz ]; then
    ctest --test-dir build/fuzz --output-on-failure --parallel "$jobs"
  else
    ctest --test-dir "build/$1" --output-on-failure --no-tests=error --parallel "$jobs" -LE realtime
  fi
}

# The sanitizer build's tests while the fuzz targets are built and run; their output follows.
# Fails when either does.
sanitize_tests_beside_fuzz() {
  log=build/fuzz.log
  (build fuzz && other_tests fuzz) > "$log" 2>&1 &
  fuzz=$!
  tested=0
  other_tests sanitize || tested=$?
  fuzzed=0
  wait "$fuzz" || fuzzed=$?
  echo "--- fuzz targets ($log)"
  cat "$log"
  [ "$tested" -eq 0 ] && [ "$fuzzed" -eq 0 ]
}

for leg in $legs; do
  build "$leg"
  realtime_tests "$leg"
  if [ "$leg" = sanitize ]; then
    sanitize_tests_beside_fuzz
  else
    other_tests "$leg"
  fi
done
