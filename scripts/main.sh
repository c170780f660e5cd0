#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: a batch build of the example project,
# then the independent reader's check of the installer it wrote and of its wizard pages; then a batch
# build of the example patch, applied by the independent reader to a copy of each old version.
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

# The example patch: settings made by code, built without a person, applied to each old version.
work="$dir/example/patch"
patch="$dir/example/patch-2.0.exe"
rm -rf "$work" "$patch"
mkdir -p "$work"
"$dir/tools/kyp_fnsmake" "$work/example.fns" --new examples/patch/v2.0 \
  --old examples/patch/v1.0 --old examples/patch/v1.1 --output "$patch" --title "Demo"
"$dir/bin/Fennick" /B "$work/example.fns"
for old in v1.0 v1.1; do
  cp -r "examples/patch/$old" "$work/$old"
  python3 tests/readers/patch.py apply "$patch" "$work/$old" examples/patch/v2.0 > /dev/null
  echo "patch applied to $old: same as v2.0"
done
echo "patch written: $patch"
