#!/bin/sh
# Tests of the launcher: an installation tree with a stand-in program that
# records where it was started, run the way a user runs it.
#   LauncherTest.sh LAUNCHER BINDIR PROGRAMDIR   (the last two below the prefix)
set -eu
launcher=$1
bindir=$2
to_programs=$3

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zorvik-launcher.XXXXXX")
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

# install PREFIX: a launcher, a program that writes its directory and
# arguments to started-in, and a manual.
install_tree() {
  mkdir -p "$1/$bindir" "$1/$to_programs"
  cp "$launcher" "$1/$bindir/zorvik"
  chmod +x "$1/$bindir/zorvik"
  printf '#!/bin/sh\npwd -P > started-in\necho "$#" >> started-in\n' > "$1/$to_programs/Zorv"
  chmod +x "$1/$to_programs/Zorv"
  echo manual > "$1/$to_programs/Zorv.Pdf"
}

run_launcher() { # run_launcher PREFIX [VAR=value]...
  prefix=$1
  shift
  env -u XDG_DATA_HOME HOME="$scratch/home" "$@" "$prefix/$bindir/zorvik" extra argument
}

mkdir -p "$scratch/home"
install_tree "$scratch/first"
first=$(cd "$scratch/first/$to_programs" && pwd -P)
user_dir=$scratch/home/.local/share/zorvik

# First start: the directory is made private, the links point at the
# installed files, and the program starts in it without the arguments.
run_launcher "$scratch/first"
check "directory created" test -d "$user_dir"
check "directory is private" test "$(stat -c %a "$user_dir")" = 700
check "program linked" test "$(readlink "$user_dir/Zorv")" = "$first/Zorv"
check "manual linked" test "$(readlink "$user_dir/Zorv.Pdf")" = "$first/Zorv.Pdf"
check "started in the user's directory" test "$(sed -n 1p "$user_dir/started-in")" = \
  "$(cd "$user_dir" && pwd -P)"
check "no arguments passed on" test "$(sed -n 2p "$user_dir/started-in")" = 0

# The data files survive a later start, and the installation moving makes the
# links follow it.
for data in Zorv.xml Zorv.ini Formulas.ktb category.ktb; do
  echo "user data $data" > "$user_dir/$data"
done
mv "$scratch/first" "$scratch/moved"
moved=$(cd "$scratch/moved/$to_programs" && pwd -P)
run_launcher "$scratch/moved"
check "program relinked after a move" test "$(readlink "$user_dir/Zorv")" = "$moved/Zorv"
check "manual relinked after a move" test "$(readlink "$user_dir/Zorv.Pdf")" = "$moved/Zorv.Pdf"
for data in Zorv.xml Zorv.ini Formulas.ktb category.ktb; do
  check "$data untouched" test "$(cat "$user_dir/$data")" = "user data $data"
done
check "no temporary link left" test ! -e "$user_dir/.Zorv.new"

# Started through a link to the launcher, with XDG_DATA_HOME set.
mkdir -p "$scratch/home/$bindir"
ln -s "$scratch/moved/$bindir/zorvik" "$scratch/home/$bindir/zorvik"
run_launcher "$scratch/home" XDG_DATA_HOME="$scratch/data"
check "XDG_DATA_HOME is used" test "$(readlink "$scratch/data/zorvik/Zorv")" = "$moved/Zorv"

# A relative XDG_DATA_HOME is ignored, as the XDG rules say.
rm -rf "$user_dir"
(cd "$scratch" && run_launcher "$scratch/moved" XDG_DATA_HOME=relative)
check "relative XDG_DATA_HOME ignored" test -L "$user_dir/Zorv"
check "no relative directory made" test ! -e "$scratch/relative"

# Without the program the launcher fails with a message and creates nothing.
rm -rf "$user_dir"
rm "$scratch/moved/$to_programs/Zorv"
if run_launcher "$scratch/moved" 2> "$scratch/error"; then
  check "missing program fails" false
fi
check "missing program is named" grep -q "Zorv is missing" "$scratch/error"
check "nothing created without the program" test ! -e "$user_dir"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "launcher: all checks passed"
