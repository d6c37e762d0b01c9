#!/bin/sh
# The launcher among several users (run as root; skipped otherwise): nobody
# starts it with a data directory that another user could change, root with a
# data directory that is a link into a user's directory. Each is refused, no
# file is written outside the starting user's own directory and no program
# runs. The stand-in program and a planted one log every start to one file.
#   LauncherUsersTest.sh LAUNCHER BINDIR PROGRAMDIR DOCDIR
set -eu
launcher=$1
bindir=$2
to_programs=$3
to_manual=$4
skip=77
[ "$(id -u)" -eq 0 ] || { echo "launcher users: skipped, needs root"; exit "$skip"; }
command -v runuser >/dev/null || { echo "launcher users: skipped, no runuser"; exit "$skip"; }
victim=nobody
third=daemon
id "$victim" >/dev/null 2>&1 && id "$third" >/dev/null 2>&1 ||
  { echo "launcher users: skipped, no users $victim and $third"; exit "$skip"; }
umask 022

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zorvik-users.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
chmod 0755 "$scratch"
failures=0
check() { # check DESCRIPTION COMMAND...
  description=$1
  shift
  if "$@"; then :; else
    printf 'FAILED: %s\n' "$description" >&2
    failures=$((failures + 1))
  fi
}

runs=$scratch/runs
: > "$runs"
chmod 0666 "$runs"
prefix=$scratch/prefix
mkdir -p "$prefix/$bindir" "$prefix/$to_programs" "$prefix/$to_manual"
cp "$launcher" "$prefix/$bindir/zorvik"
chmod 0755 "$prefix/$bindir/zorvik"
printf '#!/bin/sh\necho "program $(id -u) $(pwd -P)" >> %s\n' "$runs" > "$prefix/$to_programs/Zorv"
printf '#!/bin/sh\necho "planted $(id -u) $(pwd -P)" >> %s\n' "$runs" > "$scratch/planted"
chmod 0755 "$prefix/$to_programs/Zorv" "$scratch/planted"
echo manual > "$prefix/$to_manual/Zorv.Pdf"

victim_uid=$(id -u "$victim")
victim_home=$scratch/victim-home
mkdir -p "$victim_home"
chown "$victim" "$victim_home"

as_victim() { # as_victim [VAR=value]...: the launcher's exit status
  status=0
  runuser -u "$victim" -- env -i PATH=/usr/bin:/bin HOME="$victim_home" "$@" \
    "$prefix/$bindir/zorvik" 2> "$scratch/error" || status=$?
  return 0
}
as_root() { # as_root HOME
  status=0
  env -i PATH=/usr/bin:/bin HOME="$1" "$prefix/$bindir/zorvik" 2> "$scratch/error" || status=$?
  return 0
}
refused() { # refused DESCRIPTION
  check "$1: exit status 1" test "$status" -eq 1
  check "$1: says why" test -s "$scratch/error"
  check "$1: no program ran" test ! -s "$runs"
}
# listing DIRECTORY: everything below it, with owners and link targets.
listing() {
  find "$1" -printf '%P %u %m %l\n' | sort
}

# XDG_DATA_HOME in a directory of a third user that everyone may write to:
# nothing is made there, whether the data directory is missing, the victim's
# own from an earlier start, or planted by the third user with a Zorv of theirs.
shared=$scratch/shared
mkdir "$shared"
chown "$third" "$shared"
chmod 0777 "$shared"
as_victim XDG_DATA_HOME="$shared"
refused "a shared XDG_DATA_HOME"
check "nothing made in the shared directory" test -z "$(ls -A "$shared")"
mkdir -m 0700 "$shared/zorvik"
chown "$victim" "$shared/zorvik"
as_victim XDG_DATA_HOME="$shared"
refused "the victim's directory in a shared one"
check "nothing made in the victim's directory there" test -z "$(ls -A "$shared/zorvik")"
rm -rf "$shared/zorvik"
mkdir "$shared/zorvik"
ln -s "$scratch/planted" "$shared/zorvik/Zorv"
chown -R -h "$third" "$shared/zorvik"
before=$(listing "$shared")
as_victim XDG_DATA_HOME="$shared"
refused "a data directory planted by another user"
check "the planted directory is left alone" test "$(listing "$shared")" = "$before"

# XDG_DATA_HOME a directory of the third user that only they can write.
own=$scratch/third-own
mkdir -m 0755 "$own"
chown "$third" "$own"
as_victim XDG_DATA_HOME="$own"
refused "another user's XDG_DATA_HOME"
check "nothing made in another user's directory" test -z "$(ls -A "$own")"

# The data directory a link, even to a private directory of the victim's.
elsewhere=$scratch/victim-elsewhere
mkdir -m 0700 "$elsewhere"
chown "$victim" "$elsewhere"
mkdir -p "$victim_home/.local/share"
ln -s "$elsewhere" "$victim_home/.local/share/zorvik"
chown -R -h "$victim" "$victim_home/.local"
as_victim
refused "a link for the data directory"
check "nothing made through the link" test -z "$(ls -A "$elsewhere")"
rm "$victim_home/.local/share/zorvik"

# Root, whose data directory is a link into the victim's directory, or a
# directory of the victim's.
root_home=$scratch/root-home
mkdir -p -m 0700 "$root_home/.local/share"
ln -s "$elsewhere" "$root_home/.local/share/zorvik"
as_root "$root_home"
refused "root with a link into a user's directory"
check "root wrote nothing into the user's directory" test -z "$(ls -A "$elsewhere")"
rm "$root_home/.local/share/zorvik"
mkdir -m 0700 "$root_home/.local/share/zorvik"
chown "$victim" "$root_home/.local/share/zorvik"
as_root "$root_home"
refused "root with a directory of another user"
check "root wrote nothing into the other user's directory" \
  test -z "$(ls -A "$root_home/.local/share/zorvik")"

# The victim's own directory works, and the program runs there as the victim.
as_victim
check "the victim's own directory: exit status 0" test "$status" -eq 0
check "the program ran once, as the victim, in the own directory" test "$(cat "$runs")" = \
  "program $victim_uid $(cd "$victim_home/.local/share/zorvik" && pwd -P)"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "launcher users: all checks passed"
