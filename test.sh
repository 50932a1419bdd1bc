#!/bin/sh
# Builds Moravel Player and runs every test, in two builds:
#   release   optimised, with line tables
#   sanitize  debug, with AddressSanitizer and UndefinedBehaviorSanitizer (the benchmarks and
#             the programs for looking at views by hand are left to the optimised build: in
#             this one each takes hundreds of megabytes of disk), then the fuzz targets (built
#             with clang) for half a minute each
# ./test.sh runs both; ./test.sh --release or ./test.sh --sanitize runs one.
#
# Most tests wait on timers and other processes more than they compute, so each build's tests
# run beside the next piece of work: the release tests beside the sanitizer build, the
# sanitizer tests beside the fuzz targets. The tests that play in real time run alone before
# the rest of their build's.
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

# Runs the tests of build $1 while build $2 is made (and, for the fuzz targets, run); its
# output follows theirs. Fails when either does.
tests_beside() {
  log="build/$2.log"
  if [ "$2" = fuzz ]; then
    (build fuzz && other_tests fuzz) > "$log" 2>&1 &
  else
    build "$2" > "$log" 2>&1 &
  fi
  beside=$!
  tested=0
  other_tests "$1" || tested=$?
  made=0
  wait "$beside" || made=$?
  echo "--- $2 ($log)"
  cat "$log"
  [ "$tested" -eq 0 ] && [ "$made" -eq 0 ]
}

previous=""
for leg in $legs; do
  if [ -z "$previous" ]; then
    build "$leg"
  else
    tests_beside "$previous" "$leg"
  fi
  realtime_tests "$leg"
  previous=$leg
done
if [ "$previous" = sanitize ]; then
  tests_beside sanitize fuzz
else
  other_tests "$previous"
fi
