#!/usr/bin/env bash
# Every program of Tessaril reads its command line as command-line programs do:
#   check-command-line.sh PROGRAM_FILE NAME
# --help prints the usage (exit 0), --version "NAME 2.1.0" (exit 0), and an unknown option is
# refused with one line naming it, then the usage (exit 2). None of them needs a display.
set -uo pipefail
program=$1
name=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Nothing of the user's is touched, whatever the program would otherwise open.
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
status=0
fail() {
  echo "$name $1" >&2
  status=1
}
run() {
  timeout 60 "$program" "$@" >"$work/out" 2>"$work/err"
}

run --help
code=$?
[ $code -eq 0 ] || fail "--help: exit $code"
head -n1 "$work/out" | grep -q "^usage: $name " || fail "--help: no usage line: $(head -c 300 "$work/out")"

run --version
code=$?
[ $code -eq 0 ] || fail "--version: exit $code"
[ "$(cat "$work/out")" = "$name 2.1.0" ] || fail "--version printed: $(head -c 300 "$work/out")"

run --no-such-option
code=$?
[ $code -eq 2 ] || fail "--no-such-option: exit $code"
[ "$(head -n1 "$work/err")" = "$name: unknown option --no-such-option" ] ||
  fail "--no-such-option: $(head -c 300 "$work/err")"
sed -n 2p "$work/err" | grep -q "^usage: $name " || fail "--no-such-option: no usage after the refusal"
[ ! -s "$work/out" ] || fail "--no-such-option: wrote on standard output"

# Nothing was created: no store, no player folder.
[ -z "$(ls -A "$work" | grep -vx 'out\|err')" ] || fail "left files behind: $(ls -A "$work")"
exit $status
