#!/bin/sh
# Runs one of the game's DOS programs in DOSBox, for NITEJOB.
#
# Install one copy as ./cplayer.exe and one as ./host.exe in the game's
# working directory, and keep the DOS programs there as dos/CPLAYER.EXE and
# dos/HOST.EXE. NITEJOB starts "./cplayer.exe GAME1 /38ab" and
# "./host.exe GAME1" and waits for each; this script runs dos\CPLAYER.EXE or
# dos\HOST.EXE, after the name it was started under, with the same arguments
# and the working directory as drive C:, and returns when it has ended.
#
# Its exit status is the DOS program's exit code (ERRORLEVEL), so NITEJOB
# names a DOS program that failed. 127: the DOS program is missing; 125:
# DOSBox did not run it (what DOSBox said goes to standard error); 2: the
# script was installed or called wrongly.
#
# DOSBox runs without a window and without sound or MIDI. To see the DOS
# program's screen, run it by hand with --show first:
#     ./host.exe --show GAME1
# DOSBox then opens its window (the board's desktop, or ssh -X), runs the
# program there and stays open at the C:\ prompt when it has ended: read its
# screen, answer it if it asks, then type EXIT.
set -eu

me=$(basename "$0")
show=no
if [ "${1:-}" = --show ]; then
  show=yes
  shift
fi

case "$(printf '%s' "$me" | tr '[:upper:]' '[:lower:]')" in
  cplayer.exe) program='dos\CPLAYER.EXE' ;;
  host.exe) program='dos\HOST.EXE' ;;
  *) echo "$me: install this script as cplayer.exe or host.exe" >&2; exit 2 ;;
esac

# NITEJOB passes a game directory and an empire list: letters, digits and a
# slash. Anything else is refused rather than put on a DOS command line.
for argument in "$@"; do
  case "$argument" in
    '' | *[!A-Za-z0-9/]*) echo "$me: unexpected argument: $argument" >&2; exit 2 ;;
  esac
done

board=$(pwd)
case "$board" in
  *'"'*) echo "$me: DOSBox cannot mount a directory whose name holds a double quote: $board" >&2; exit 2 ;;
esac
if [ "$show" = yes ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "$me: --show needs a display for the DOSBox window (the board's desktop, or ssh -X)" >&2
  exit 2
fi

# Drive D: is a scratch directory for the batch file and the exit code.
work=$(mktemp -d "${TMPDIR:-/tmp}/dos-wrapper.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 143' TERM HUP INT

# No sound card, no MIDI (no ALSA lines in the night's log), no PC speaker.
cat >"$work/dosbox.conf" <<EOF
[mixer]
nosound=true
[midi]
mpu401=none
mididevice=none
[sblaster]
sbtype=none
oplmode=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[autoexec]
mount c "$board"
mount d "$work"
c:
d:\\RUN.BAT
EOF

# DOSBox 0.74 has no %ERRORLEVEL%, and it redirects the output of an "if"
# line whether the test holds or not: "if errorlevel N" holds for N and
# below, so the tests go from 255 down and jump to the line that writes N.
{
  printf '@echo off\r\n'
  printf 'if not exist %s goto missing\r\n' "$program"
  printf '%s %s\r\n' "$program" "$*"
  n=255
  while [ "$n" -ge 1 ]; do
    printf 'if errorlevel %d goto e%d\r\n' "$n" "$n"
    n=$((n - 1))
  done
  n=0
  while [ "$n" -le 255 ]; do
    printf ':e%d\r\necho %d >d:\\ERRLEVEL.TXT\r\ngoto end\r\n' "$n" "$n"
    n=$((n + 1))
  done
  printf ':missing\r\necho missing >d:\\ERRLEVEL.TXT\r\n:end\r\n'
  if [ "$show" = yes ]; then
    printf 'echo.\r\necho %s has ended. Type EXIT to close DOSBox.\r\n' "$program"
  else
    printf 'exit\r\n'
  fi
} >"$work/RUN.BAT"

# NITEJOB ends DOSBox with this script when it stops the program, and
# when NITEJOB itself is killed.
dosbox_status=0
if [ "$show" = yes ]; then
  SDL_AUDIODRIVER=dummy dosbox -conf "$work/dosbox.conf" >"$work/dosbox.log" 2>&1 || dosbox_status=$?
else
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy dosbox -conf "$work/dosbox.conf" \
    >"$work/dosbox.log" 2>&1 </dev/null || dosbox_status=$?
fi

result=$(find "$work" -maxdepth 1 -iname ERRLEVEL.TXT -exec cat {} \; | tr -d ' \r\n')
case "$result" in
  missing)
    echo "$me: the DOS program $program is missing" >&2
    exit 127
    ;;
  '' | *[!0-9]*)
    echo "$me: DOSBox did not run $program (DOSBox exit status $dosbox_status):" >&2
    cat "$work/dosbox.log" >&2
    exit 125
    ;;
esac
exit "$result"
