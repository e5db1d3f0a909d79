#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Applies the written format to the tracked sources: .clang-format to C and C++, tabs for the
# indentation of Python (scripts/tab_indent.py), as .editorconfig says. Only white space changes.
# Usage: scripts/format.sh [--check]   (--check names the files it would change, and fails if any)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh clang-format > /dev/null

mapfile -t cpp < <(git ls-files '*.cpp' '*.h' '*.c')
mapfile -t py < <(git ls-files '*.py')
if [ "${1:-}" = --check ]; then
  status=0
  for f in "${cpp[@]}"; do
    clang-format "$f" | cmp -s - "$f" || { echo "$f"; status=1; }
  done
  /usr/bin/python3 scripts/tab_indent.py --check "${py[@]}" || status=1
  exit $status
fi
clang-format -i "${cpp[@]}"
/usr/bin/python3 scripts/tab_indent.py --quoted-in README.md "${py[@]}"
