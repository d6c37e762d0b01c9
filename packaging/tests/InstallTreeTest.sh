#!/bin/sh
# `make install` and `make uninstall` through install-tree, on a real build:
# uninstalling leaves the tree as it was before the installation, the user's
# own files and data included, and refuses another DESTDIR or PREFIX.
#   InstallTreeTest.sh INSTALL_TREE BUILD
set -eu
umask 022
install_tree=$1
build=$2

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zorvik-install-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
check() { # check DESCRIPTION COMMAND...
  description=$1
  shift
  if "$@"; then :; else
    printf 'FAILED: %s\n' "$description" >&2
    failures=$((failures + 1))
  fi
}
listing() {
  (cd "$1" && find . -printf '%p %y %m %l\n' | sort)
}

# A home with a ~/.local of its own: a tool in bin/ and Zorvik's data files.
home=$scratch/home
mkdir -p "$home/.local/bin" "$home/.local/share/zorvik"
echo mine > "$home/.local/bin/my-tool"
echo data > "$home/.local/share/zorvik/Zorv.xml"
before=$(listing "$home")
"$install_tree" install "$build" "" "$home/.local" >/dev/null
for file in bin/zorvik bin/zorv-eval lib/zorvik/Zorv share/doc/zorvik/Zorv.Pdf; do
  check "$file installed" test -e "$home/.local/$file"
done
status=0
"$install_tree" uninstall "$build" "" "$scratch/elsewhere" 2>/dev/null || status=$?
check "another prefix is refused" test "$status" -ne 0
check "nothing removed for another prefix" test -x "$home/.local/bin/zorvik"
"$install_tree" uninstall "$build" "" "$home/.local" >/dev/null
check "the home is as before the installation" test "$(listing "$home")" = "$before"

# Installed twice (a rebuild, then `make install` again): the second
# installation finds its directories made already, and the uninstallation
# still removes them.
"$install_tree" install "$build" "" "$home/.local" >/dev/null
"$install_tree" install "$build" "" "$home/.local" >/dev/null
"$install_tree" uninstall "$build" "" "$home/.local" >/dev/null
check "the home is as before two installations" test "$(listing "$home")" = "$before"

# Staged below DESTDIR, where every directory is new; a file added to an
# installed directory keeps that directory and its parents.
stage=$scratch/stage
"$install_tree" install "$build" "$stage" /usr >/dev/null
check "staged below DESTDIR" test -x "$stage/usr/bin/zorvik"
echo notes > "$stage/usr/share/doc/zorvik/notes"
"$install_tree" uninstall "$build" "$stage" /usr >/dev/null
check "only the added file and its directories remain" \
  test "$(cd "$scratch" && find stage | sort | tr '\n' ' ')" = \
  "stage stage/usr stage/usr/share stage/usr/share/doc stage/usr/share/doc/zorvik stage/usr/share/doc/zorvik/notes "
status=0
"$install_tree" uninstall "$build" "$stage" /usr 2>/dev/null || status=$?
check "a second uninstall finds no record" test "$status" -ne 0

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "install-tree: all checks passed"
