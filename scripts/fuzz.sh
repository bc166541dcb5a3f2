#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs one of them. Installs clang when it is missing. Never part of the default build or ctest.
#   scripts/fuzz.sh [target] [seconds] [build folder]
# e.g. scripts/fuzz.sh fuzz_expr 600
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
TARGET="${1:-fuzz_expr}"
SECONDS_TO_RUN="${2:-600}"
BUILD="${3:-$ROOT/build-fuzz}"

if ! command -v clang++ >/dev/null 2>&1; then
  SUDO=; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends clang
fi

cmake -S "$ROOT" -B "$BUILD" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVX_SANITIZE=address,undefined,fuzzer-no-link \
  -DCMAKE_CXX_FLAGS="-fno-sanitize-recover=all" \
  -DVX_BUILD_FUZZ=ON -DVX_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" --target "$TARGET"

CORPUS="$BUILD/corpus-$TARGET"
mkdir -p "$CORPUS"
# Seeds: a few rules of every kind of operator.
seed() { printf '%s' "$2" > "$CORPUS/seed-$1"; }
seed 1 'a * 1.5 + b / 3'
seed 2 'c | " " | d'
seed 3 '(a > b) and logic(b < 50) or   (c = "Jones")'
seed 4 'b in [1, 2, 3, 5] | c like "Sm%"'
seed 5 'x := a div 7 + b mod 5; y := x * 2; join(y, textjoin(1, 2))'
seed 6 'catch(nosuch) < "b"; eval("[1 + 2]"); five(1, 2, 3, 4, 5)'
seed 7 'sumall(1, 2, 3, 4, 5, 6, 7) ^ 2 ^ (3)'
seed 8 '-a^2 + (-2)^2 - _PI; "q""uote"; [br acket] ; a ingroup [G1]'

ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  "$BUILD/fuzz/$TARGET" -max_total_time="$SECONDS_TO_RUN" -timeout=10 -rss_limit_mb=2048 \
  -max_len=512 -print_final_stats=1 -artifact_prefix="$BUILD/" "$CORPUS"
