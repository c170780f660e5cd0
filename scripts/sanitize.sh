#!/usr/bin/env bash
# Builds the engines (everything without Qt) with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs their tests. `scripts/sanitize.sh thread` builds them with ThreadSanitizer instead and
# runs the tests of the work on worker threads.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ "${1:-}" == thread ]]; then
  export KYP_BUILD_DIR=build-tsan
  scripts/build.sh -DKYP_ENGINES_ONLY=ON -DKYP_TSAN=ON -DCMAKE_BUILD_TYPE=Debug
  export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
  build-tsan/tests/common_tests --gtest_filter='CompressPool.*:Compress.*:CompressAhead.*'
  build-tsan/tests/build_tests --gtest_filter='BuildWorkers.*'
  build-tsan/tests/patch_tests --gtest_filter='PatchWorkers.*'
  exit 0
fi
export KYP_BUILD_DIR=build-asan
scripts/build.sh -DKYP_ENGINES_ONLY=ON -DKYP_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)"
