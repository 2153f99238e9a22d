#!/bin/sh
# Runs one of the game's DOS programs in DOSBox, for NITEJOB.
#
# Install one copy as ./cplayer.exe and one as ./host.exe in the game's
# working directory, and keep the DOS programs there as dos/CPLAYER.EXE and
# dos/HOST.EXE. NITEJOB starts "./cplayer.exe GAME1 /38ab" and
# "./host.exe GAME1" and waits for each; this script runs dos\CPLAYER.EXE or
# dos\HOST.EXE, after the name it was started under, with the same arguments
# and the working directory as drive C:, and returns when it has ended.
set -eu

case "$(basename "$0" | tr '[:upper:]' '[:lower:]')" in
  cplayer.exe) program='dos\CPLAYER.EXE' ;;
  host.exe) program='dos\HOST.EXE' ;;
  *) echo "$0: install this script as cplayer.exe or host.exe" >&2; exit 2 ;;
esac

# NITEJOB passes a game directory and an empire list: letters, digits and a
# slash. Anything else is refused rather than put on a DOS command line.
for argument in "$@"; do
  case "$argument" in
    '' | *[!A-Za-z0-9/]*) echo "$0: unexpected argument: $argument" >&2; exit 2 ;;
  esac
done

# No window and no sound: DOSBox runs the program and quits.
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy exec dosbox \
  -c "mount c \"$(pwd)\"" -c "c:" -c "$program $*" -c "exit" >/dev/null
