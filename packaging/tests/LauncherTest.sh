#!/bin/sh
# Tests of the launcher: an installation tree with a stand-in program that
# records where it was started, run the way a user runs it.
#   LauncherTest.sh LAUNCHER BINDIR PROGRAMDIR DOCDIR   (the last three below the prefix)
set -eu
umask 022
launcher=$1
bindir=$2
to_programs=$3
to_manual=$4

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

# install PREFIX: a launcher, a program that writes its directory, its
# number of arguments and the name it was started by to started-in, and a
# manual.
install_tree() {
  mkdir -p "$1/$bindir" "$1/$to_programs" "$1/$to_manual"
  cp "$launcher" "$1/$bindir/zorvik"
  chmod +x "$1/$bindir/zorvik"
  printf '#!/bin/sh\npwd -P > started-in\necho "$#" >> started-in\necho "$0" >> started-in\n' \
    > "$1/$to_programs/Zorv"
  chmod +x "$1/$to_programs/Zorv"
  echo manual > "$1/$to_manual/Zorv.Pdf"
}

run_launcher() { # run_launcher PREFIX [VAR=value]...
  prefix=$1
  shift
  env -u XDG_DATA_HOME HOME="$scratch/home" "$@" "$prefix/$bindir/zorvik" extra argument
}

mkdir -p "$scratch/home"
install_tree "$scratch/first"
first=$(cd "$scratch/first/$to_programs" && pwd -P)
first_manual=$(cd "$scratch/first/$to_manual" && pwd -P)
user_dir=$scratch/home/.local/share/zorvik

# First start: the directory is made private, the links point at the
# installed files, and the program starts in it without the arguments.
run_launcher "$scratch/first"
check "directory created" test -d "$user_dir"
check "directory is private" test "$(stat -c %a "$user_dir")" = 700
check "program linked" test "$(readlink "$user_dir/Zorv")" = "$first/Zorv"
check "manual linked" test "$(readlink "$user_dir/Zorv.Pdf")" = "$first_manual/Zorv.Pdf"
check "started in the user's directory" test "$(sed -n 1p "$user_dir/started-in")" = \
  "$(cd "$user_dir" && pwd -P)"
check "no arguments passed on" test "$(sed -n 2p "$user_dir/started-in")" = 0
check "started by its installed path" test "$(sed -n 3p "$user_dir/started-in")" = "$first/Zorv"

# A Zorv in the directory that is not the installed program is replaced, and
# never run.
printf '#!/bin/sh\necho planted > planted-ran\n' > "$scratch/planted"
chmod +x "$scratch/planted"
ln -sfn "$scratch/planted" "$user_dir/Zorv"
run_launcher "$scratch/first"
check "planted program not run" test ! -e "$user_dir/planted-ran"
check "planted link replaced" test "$(readlink "$user_dir/Zorv")" = "$first/Zorv"

# The data files survive a later start, and the installation moving makes the
# links follow it.
for data in Zorv.xml Zorv.ini Formulas.ktb category.ktb; do
  echo "user data $data" > "$user_dir/$data"
done
mv "$scratch/first" "$scratch/moved"
moved=$(cd "$scratch/moved/$to_programs" && pwd -P)
moved_manual=$(cd "$scratch/moved/$to_manual" && pwd -P)
run_launcher "$scratch/moved"
check "program relinked after a move" test "$(readlink "$user_dir/Zorv")" = "$moved/Zorv"
check "manual relinked after a move" test "$(readlink "$user_dir/Zorv.Pdf")" = \
  "$moved_manual/Zorv.Pdf"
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

# The directory must be the user's own: not a link, not writable by others,
# and below directories that nobody else can change. Each is refused with a
# message and exit status 1, and the program does not start.
refused() { # refused DESCRIPTION MESSAGE [VAR=value]...
  case_name=$1
  message=$2
  shift 2
  status=0
  run_launcher "$scratch/moved" "$@" 2> "$scratch/error" || status=$?
  check "$case_name: exit status 1" test "$status" -eq 1
  check "$case_name: says why" grep -q "$message" "$scratch/error"
}
rm -f "$user_dir/started-in"
mkdir -p "$scratch/elsewhere"
chmod 0700 "$scratch/elsewhere"
rm -rf "$user_dir"
ln -s "$scratch/elsewhere" "$user_dir"
refused "a link for the directory" "symbolic link"
check "nothing started through the link" test ! -e "$scratch/elsewhere/started-in"
check "nothing linked through the link" test ! -e "$scratch/elsewhere/Zorv"
rm "$user_dir"
mkdir -m 0777 "$user_dir"
chmod 0777 "$user_dir"
refused "a directory others can write" "other users can write to $user_dir"
check "nothing started in a shared directory" test ! -e "$user_dir/started-in"
rmdir "$user_dir"
mkdir -m 0777 "$scratch/open"
chmod 0777 "$scratch/open"
refused "a parent others can write" "other users can write to" XDG_DATA_HOME="$scratch/open"
check "nothing made in a shared parent" test ! -e "$scratch/open/zorvik"
mkdir -m 0700 "$scratch/open/zorvik"
refused "an own directory in a parent others can write" "other users can write to" \
  XDG_DATA_HOME="$scratch/open"
check "nothing started below a shared parent" test ! -e "$scratch/open/zorvik/started-in"
run_launcher "$scratch/moved"
check "a fresh own directory is accepted" test -e "$user_dir/started-in"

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
