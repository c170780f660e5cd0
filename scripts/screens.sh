#!/usr/bin/env bash
# Renders the screenshots of pages and dialogs into build/screens/ for a person to look at (the
# tests named Screenshots*, which the suite leaves out). Build first (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${KYP_BUILD_DIR:-build}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
for t in "$dir"/tests/*_tests; do
  "$t" --gtest_filter='*.Screenshots*' --gtest_brief=1
done
echo "screens: $dir/screens/"
