#!/bin/sh
# Checks that every C and C++ file git tracks is laid out as .clang-format says: prints each
# file that is not and exits 1 on any. With --fix lays them out in place (`make format`).
#   tools/format-check.sh [--fix]
# All the C and C++ files are the project's own; none is generated or third-party.
set -eu
cd "$(dirname "$0")/.."
# One version: another clang-format lays out some lines differently.
format=${CLANG_FORMAT:-clang-format-14}
command -v "$format" > /dev/null || { echo "format-check: $format is missing (tools/install-deps.sh)" >&2; exit 2; }

files=$(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
if [ "${1:-}" = "--fix" ]; then
    echo "$files" | xargs "$format" -i
    exit 0
fi
# One run over all files; each file's first difference names it.
report=$(echo "$files" | xargs "$format" --dry-run -Werror --ferror-limit=1 2>&1) && exit 0
echo "format-check: not laid out as .clang-format says (make format lays them out):" >&2
echo "$report" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/    \1/p' | sort -u >&2
echo "$report" | grep -v 'code should be clang-formatted' | grep ': error:' >&2 || true
exit 1
