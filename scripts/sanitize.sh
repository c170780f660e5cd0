#!/usr/bin/env bash
# Builds the engines (everything without Qt) with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs their tests.
set -euo pipefail
cd "$(dirname "$0")/.."
export KYP_BUILD_DIR=build-asan
scripts/build.sh -DKYP_ENGINES_ONLY=ON -DKYP_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)"
