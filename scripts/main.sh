#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: a batch build of the example project,
# then the independent reader's check of the installer it wrote and of its wizard pages.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
dir=${KYP_BUILD_DIR:-build}
out="$dir/example/sample-setup.exe"
mkdir -p "$(dirname "$out")"
rm -f "$out"
"$dir/bin/kyp" /B examples/sample/sample.kpj /O "$out"
# Every file rebuilt and compared, and every wizard page the installer shows has its page record.
python3 tests/readers/installer.py --quiet --pages "$out" --source 0=examples/sample/files --source 1=examples/sample/files
echo "installer written: $out"
