#!/bin/sh
# Every option that zorv-eval --help lists is described in its manual page.
#   ManPageTest.sh ZORV_EVAL MAN_PAGE
set -eu
options=$("$1" --help | sed -n 's/^  \(--[a-z][a-z-]*\).*/\1/p')
[ -n "$options" ] || { echo "FAILED: --help lists no options" >&2; exit 1; }
failures=0
for option in $options; do
  escaped=$(printf '%s' "$option" | sed 's/-/\\\\-/g')
  if ! grep -q "^\.B $escaped\( \|$\)" "$2"; then
    echo "FAILED: $option is not described in $2" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "man page: all $(echo $options | wc -w) options described"
