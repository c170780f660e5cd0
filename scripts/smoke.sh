#!/usr/bin/env bash
# Smoke run of what is built so far: the engine self-checks.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${KYP_BUILD_DIR:-build}
"$dir/tests/platform_tests" --gtest_brief=1
echo "smoke run passed"
