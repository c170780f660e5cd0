#!/usr/bin/env bash
# Formats the C and C++ sources tracked by git with the house style (.clang-format);
# with --check, changes nothing and fails naming the files that differ.
set -euo pipefail
cd "$(dirname "$0")/.."
tool=clang-format-14
command -v "$tool" > /dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
mapfile -t files < <(git ls-files -- '*.c' '*.h' '*.cpp')
if [ "${1:-}" = --check ]; then
  # Each file that differs from the style (or that the tool cannot read), named once.
  bad=$(printf '%s\0' "${files[@]}" |
        xargs -0 -P "$(nproc)" -n 16 sh -c \
          '"$0" --style=file --dry-run --Werror "$@" > /dev/null 2>&1 ||
           for f; do "$0" --style=file --dry-run --Werror "$f" > /dev/null 2>&1 || echo "$f"; done' "$tool" |
        sort)
  if [ -n "$bad" ]; then
    echo "not formatted (run scripts/format.sh):" >&2
    echo "$bad" >&2
    exit 1
  fi
  echo "formatting: ${#files[@]} files as the style says"
else
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 16 "$tool" -i --style=file
fi
