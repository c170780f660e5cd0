#!/usr/bin/env bash
# Fails, listing them, when the dialogs, the pages or their tests reach a control by its number
# instead of the name the resource headers give it: Item(1234), ItemAs<T>(1234), SetText(1234, ..),
# a test helper's (page, 1234), id == 1234, case 1234:, or a local enum { kX = 1234 } that mirrors
# a resource script. The generic dialog manager's tests build throw-away dialogs of their own and
# keep their numbers (allowed below).
#
# Usage: check-control-ids.sh [source root]
#        check-control-ids.sh --selftest <empty work folder>   (the check on a small tree of its own)
set -euo pipefail

# Folders holding dialogs and pages, and their tests.
dirs=(common/ui installer/app installer/designer patch/app tests/common/ui tests/installer/app
      tests/installer/designer tests/patch/app tests/platform/ui)
# Files whose numbers belong to a dialog they build themselves.
allowed=(
  tests/platform/ui/dialogmanager_test.cpp
)

calls='(Item|ItemAs<[^<>]*>|Has|SetText|GetText|SetCheck|GetCheck|Enable|Enabled|Show|Shown|Click|Press|Choose|Text|OnCommand|WindowById|IndexOfId)'
numeric="(^|[^A-Za-z0-9_])${calls}\(\s*([A-Za-z_][A-Za-z_0-9.>-]*(\(\))?\s*,\s*)?[0-9]{3,5}\s*[,)]"
compare='(^|[^A-Za-z0-9_])id\s*(==|!=|>=|<=)\s*[0-9]{3,5}([^0-9]|$)|(^|[^A-Za-z0-9_])case\s+[0-9]{3,5}\s*:'

check() {
  local root=$1 files=() f a skip found
  for d in "${dirs[@]}"; do
    [ -d "$root/$d" ] || continue
    while IFS= read -r f; do
      skip=
      for a in "${allowed[@]}"; do [ "$f" != "$a" ] || skip=1; done
      [ -n "$skip" ] || files+=("$f")
    done < <(cd "$root" && find "$d" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
  done
  [ ${#files[@]} -gt 0 ] || { echo "no sources under $root"; return 1; }
  found=$(cd "$root" && {
    grep -HnE "$numeric|$compare" "${files[@]}" || true
    # Members of enum blocks that take numbers of four or more digits.
    for f in "${files[@]}"; do
      awk -v F="$f" '
        /(^|[^A-Za-z0-9_])enum([^A-Za-z0-9_]|$)/ { inside = 1 }
        inside && /(^|[^A-Za-z0-9_])k[A-Z][A-Za-z0-9_]* *= *[0-9][0-9][0-9][0-9]/ { print F ":" FNR ":" $0 }
        inside && /}/ { inside = 0 }' "$f"
    done
  })
  if [ -n "$found" ]; then
    echo "Control ids by number (use the names of the resource headers):"
    echo "$found"
    return 1
  fi
  echo "No control id by number in ${#files[@]} files."
}

selftest() {
  local work=$1 out
  rm -rf "$work" && mkdir -p "$work/installer/app" "$work/tests/installer/app" "$work/tests/platform/ui"
  cat > "$work/installer/app/page.cpp" <<'CPP'
enum : int {
  kResList = 1182,
  kOther = 7,
};
void CPage::OnCommand(int id, Notify code) {
  if (id == 1037) Controls().SetText(1044, "");
  switch (id) {
    case 1045: break;
  }
  Controls().ItemAs<QComboBox>(1048)->clear();
}
CPP
  cat > "$work/tests/installer/app/page_test.cpp" <<'CPP'
  page->Controls().Item(1129)->setFocus();
  Press(page, 1130);
  EXPECT_TRUE(Enabled(page, IDC_FOPT_WIN95));
  kyptest::WriteFile(dir / "a.bin", std::string(5000, 'x'));
  prompts.popupCommands = {5003};
  dlg.Click(IDOK);
  page->Click(2);
CPP
  cp "$work/tests/installer/app/page_test.cpp" "$work/tests/platform/ui/dialogmanager_test.cpp"
  if out=$(check "$work"); then
    echo "selftest: the check passed a tree with numbered controls"; return 1
  fi
  local expected=(
    "installer/app/page.cpp:2:"     # enum member
    "installer/app/page.cpp:6:"     # id ==, SetText
    "installer/app/page.cpp:8:"     # case
    "installer/app/page.cpp:10:"    # ItemAs<T>
    "tests/installer/app/page_test.cpp:1:"
    "tests/installer/app/page_test.cpp:2:"
  )
  for e in "${expected[@]}"; do
    grep -qF -- "$e" <<<"$out" || { echo "selftest: not listed: $e"; echo "$out"; return 1; }
  done
  if [ "$(grep -c ':[0-9]*:' <<<"$out")" -ne "${#expected[@]}" ]; then
    echo "selftest: more listed than expected (names, other numbers and the allowed file are fine):"
    echo "$out"; return 1
  fi
  # The same tree with names passes.
  sed -i 's/1182/IDC_RES_LIST/; s/1037/IDC_A/; s/1044/IDC_B/; s/1045/IDC_C/; s/1048/IDC_D/' "$work/installer/app/page.cpp"
  sed -i 's/1129/IDC_E/; s/1130/IDC_F/' "$work/tests/installer/app/page_test.cpp"
  check "$work" > /dev/null || { echo "selftest: the named tree failed"; check "$work"; return 1; }
  echo "selftest passed"
}

if [ "${1:-}" = "--selftest" ]; then
  selftest "${2:?work folder}"
else
  check "${1:-$(cd "$(dirname "$0")/.." && pwd)}"
fi
