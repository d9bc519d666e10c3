#!/usr/bin/env bash
# Checks the C++ sources against the layout in .clang-format: names each file that clang-format
# would change and exits with status 1 if there is any. With --fix it formats those files in
# place instead. The files are those git tracks, so run it in a checkout; CLANG_FORMAT names
# another clang-format than the one on the PATH.
#
#   scripts/check_format.sh [--fix]
set -euo pipefail

cd "$(dirname "$0")/.."
fix=false
case "${1:-}" in
  "") ;;
  --fix) fix=true ;;
  *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac

format=${CLANG_FORMAT:-clang-format}
command -v "$format" >/dev/null ||
  { echo "check_format: no $format (scripts/setup.sh installs it)" >&2; exit 2; }
# Each version of clang-format lays some code out its own way: the layout is that of 14.
version=$("$format" --version | sed -n 's/.*version \([0-9]*\)\..*/\1/p')
[ "$version" = 14 ] ||
  echo "check_format: $format is version ${version:-unknown}, the layout is that of 14" >&2

differ=()
while IFS= read -r -d '' file; do
  if ! "$format" --style=file "$file" | cmp -s - "$file"; then differ+=("$file"); fi
done < <(git ls-files -z -- '*.cpp' '*.h')

[ ${#differ[@]} -eq 0 ] && exit 0
if $fix; then
  "$format" --style=file -i "${differ[@]}"
  printf 'formatted %s\n' "${differ[@]}"
  exit 0
fi
printf '%s\n' "${differ[@]}"
echo "check_format: ${#differ[@]} files differ from .clang-format; scripts/check_format.sh --fix formats them" >&2
exit 1
